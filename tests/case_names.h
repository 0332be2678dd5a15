// Readable names for the cases of a parameterised test whose cases are
// texts: the case's number, then the text's letters and digits, with a
// "_" for each run of anything else.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace refkanji::testing {

template <typename Char>
std::string CaseName(std::size_t index, std::basic_string_view<Char> text) {
  std::string name = std::to_string(index) + '_';
  for (const Char c : text) {
    const bool word = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (word)
      name += static_cast<char>(c);
    else if (name.back() != '_')
      name += '_';
  }
  if (name.back() == '_') name.pop_back();
  return name;
}

}  // namespace refkanji::testing
