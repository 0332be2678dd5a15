// The settings reader: what any value it returns must look like, and
// changes to the file or the query that must not change the answer.
//
// Input: a byte for the buffer size, a byte choosing the section and key
// (high bit set: both are taken from the input, each ended by a NUL),
// then the file's text.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "platform/posix/profile_file.h"

namespace {

using Value = std::optional<std::string>;
using refkanji::posix::FindProfileValue;

std::string AsciiCase(std::string_view text, bool upper) {
  std::string out(text);
  for (char& c : out) {
    if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (!upper && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

bool ContainsIgnoringCase(std::string_view text, std::string_view part) {
  return AsciiCase(text, false).find(AsciiCase(part, false)) != std::string::npos;
}

std::string Replace(std::string_view text, char from, std::string_view to) {
  std::string out;
  for (char c : text) {
    if (c == from) out += to;
    else out += c;
  }
  return out;
}

// The section and key the program itself asks for, and a few odd ones.
constexpr std::string_view kQueries[][2] = {
    {"Editor", "Program"}, {"editor", "PROGRAM"}, {"", ""},  {"a b", "k"},
    {"[x]", "=y"},         {"s", " k "},          {"\xE7\xB7\xA8\xE9\x9B\x86", "\xE3\x82\xAD"},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t maxBytes = data[0] == 0xFF ? 4096 : data[0];
  std::string_view rest(reinterpret_cast<const char*>(data) + 2, size - 2);
  std::string_view section, key;
  if (data[1] & 0x80) {
    const std::size_t a = rest.find('\0');
    if (a == std::string_view::npos) return 0;
    const std::size_t b = rest.find('\0', a + 1);
    if (b == std::string_view::npos) return 0;
    section = rest.substr(0, a);
    key = rest.substr(a + 1, b - a - 1);
    rest.remove_prefix(b + 1);
  } else {
    const auto& query = kQueries[data[1] % std::size(kQueries)];
    section = query[0];
    key = query[1];
  }
  const std::string_view content = rest;

  const Value value = FindProfileValue(content, section, key, maxBytes);
  const Value whole = FindProfileValue(content, section, key, SIZE_MAX);

  // The buffer size only cuts the value, to at most maxBytes - 1 bytes.
  FUZZ_CHECK(value.has_value() == whole.has_value());
  if (value) {
    if (maxBytes > 0) FUZZ_CHECK(*value == whole->substr(0, maxBytes - 1));
    else FUZZ_CHECK(*value == *whole);
  }

  if (whole) {
    // A value is a piece of one line of the file, under a section header
    // and a key that name them.
    FUZZ_CHECK(whole->find('\n') == std::string::npos);
    FUZZ_CHECK(content.find(*whole) != std::string_view::npos);
    FUZZ_CHECK(content.find('[') != std::string_view::npos);
    FUZZ_CHECK(content.find('=') != std::string_view::npos);
    FUZZ_CHECK(ContainsIgnoringCase(content, section));
    FUZZ_CHECK(ContainsIgnoringCase(content, key));

    // The first match counts: whatever follows does not change it.
    const std::string more = std::string(content) + "\n[" + std::string(section) + "]\n" +
                             std::string(key) + "=later\n";
    FUZZ_CHECK(FindProfileValue(more, section, key, maxBytes) == value);
  }

  // Names match without regard to ASCII case.
  FUZZ_CHECK(FindProfileValue(content, AsciiCase(section, true), AsciiCase(key, false),
                              maxBytes) == value);
  FUZZ_CHECK(FindProfileValue(content, AsciiCase(section, false), AsciiCase(key, true),
                              maxBytes) == value);

  // A file saved with CR LF breaks reads as with LF ones.
  FUZZ_CHECK(FindProfileValue(Replace(content, '\n', "\r\n"), section, key, maxBytes) == value);

  // A leading byte-order mark is not part of the text.
  if (content.substr(0, 3) != "\xEF\xBB\xBF")
    FUZZ_CHECK(FindProfileValue("\xEF\xBB\xBF" + std::string(content), section, key, maxBytes) ==
               value);
  return 0;
}
