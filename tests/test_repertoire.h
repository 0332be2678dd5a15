// A repertoire small enough to follow, which tests build for themselves.
#pragma once

#include <vector>

#include "codec/safe_chars.h"

namespace refkanji::testing {

// Printable ASCII and hiragana あ, and as many more members as given.
inline SafeChars AsciiAndHiraganaA(std::vector<char16_t> more = {}) {
  for (char16_t c = 0x20; c <= 0x7E; ++c) more.push_back(c);
  more.push_back(u'\u3042');
  return SafeChars(more);
}

}  // namespace refkanji::testing
