/*
 * Parses a reference's number text and converts references in 16-bit lines. The same templates
 * serve both ParseNumberText overloads, so 16-bit text and bytes parse alike. DecodeReferences
 * goes from each "&#" to the next ";" and replaces a valid span by its code units.
 * EncodeReferences copies runs of SafeChars members and writes each other unit with
 * AppendReference.
 */
#include "codec/reference_codec.h"

#include "codec/safe_chars.h"

namespace refkanji {

namespace {

// The signed 32-bit range: a minus sign checks its magnitude against 2147483648, so "-2147483648"
// parses and "-2147483649" is refused.
constexpr std::int64_t kMaxDecimal = 2147483647;
constexpr std::int64_t kMinDecimal = -2147483648LL;
constexpr int kMaxHexDigits = 8;

// The parser reads 16-bit text and bytes alike: every character of a
// number text is ASCII, so a byte is compared as the unit it stands for.
template <class Char>
int HexDigitValue(Char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

template <class Char>
bool IsDecimalDigit(Char c) { return c >= '0' && c <= '9'; }

template <class Char>
std::optional<std::int64_t> ParseHexDigits(std::basic_string_view<Char> digits) {
  if (digits.empty()) return std::nullopt;
  std::int64_t value = 0;
  int significant = 0;
  for (Char c : digits) {
    const int d = HexDigitValue(c);
    if (d < 0) return std::nullopt;
    // Leading zeros are not counted, so "x00000000FFFFFFFF" parses with eight significant digits
    // while a ninth is refused, keeping the value at most FFFFFFFF.
    if (significant > 0 || d != 0) ++significant;
    if (significant > kMaxHexDigits) return std::nullopt;
    value = value * 16 + d;
  }
  return value;
}

// Decimal digits, at most `limit` in magnitude.
template <class Char>
std::optional<std::int64_t> ParseDecimalDigits(std::basic_string_view<Char> digits,
                                               std::int64_t limit) {
  if (digits.empty()) return std::nullopt;
  std::int64_t value = 0;
  for (Char c : digits) {
    if (!IsDecimalDigit(c)) return std::nullopt;
    value = value * 10 + (c - '0');
    // Checked after every digit, so the value never exceeds limit * 10 + 9 and cannot overflow.
    if (value > limit) return std::nullopt;
  }
  return value;
}

// Position of the first "&#" at or after `from`, or npos.
std::size_t FindReferenceStart(std::u16string_view line, std::size_t from) {
  for (std::size_t i = from; i + 1 < line.size(); ++i)
    if (line[i] == u'&' && line[i + 1] == u'#') return i;
  return std::u16string_view::npos;
}

template <class Char>
std::optional<std::int64_t> ParseNumber(std::basic_string_view<Char> text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  const std::basic_string_view<Char> rest = text.substr(i);
  if (rest.empty()) return std::nullopt;
  switch (rest[0]) {
    case '+':
      return ParseDecimalDigits(rest.substr(1), kMaxDecimal);
    case '-': {
      const auto magnitude = ParseDecimalDigits(rest.substr(1), -kMinDecimal);
      if (!magnitude) return std::nullopt;
      return -*magnitude;
    }
    case '$':
    case 'x':
    case 'X':
      return ParseHexDigits(rest.substr(1));
    case '0':
      // A lone "0" or "012" falls through to decimal; "0x" with no digits fails in ParseHexDigits.
      if (rest.size() >= 2 && (rest[1] == 'x' || rest[1] == 'X'))
        return ParseHexDigits(rest.substr(2));
      [[fallthrough]];
    default:
      return ParseDecimalDigits(rest, kMaxDecimal);
  }
}

}  // namespace

std::optional<std::int64_t> ParseNumberText(std::u16string_view text) {
  return ParseNumber(text);
}

std::optional<std::int64_t> ParseNumberText(std::string_view text) { return ParseNumber(text); }

std::u16string DecodeReferences(std::u16string line) {
  const std::u16string_view in = line;
  std::size_t start = FindReferenceStart(in, 0);
  if (start == std::u16string_view::npos) return line;

  std::u16string out;
  out.reserve(in.size());
  std::size_t done = 0;  // everything before this index is in `out`
  while (start != std::u16string_view::npos) {
    // With no ";" left, no later "&#" can end either, so the rest of the line is copied verbatim
    // below.
    const std::size_t semicolon = in.find(u';', start + 2);
    if (semicolon == std::u16string_view::npos) break;
    out.append(in.substr(done, start - done));
    // The span may hold another "&": "&#&#65;" fails to parse and is copied whole, so the inner
    // "&#65;" stays undecoded.
    const auto value = ParseNumberText(in.substr(start + 2, semicolon - start - 2));
    if (value && *value >= 0 && *value <= 0xFFFF) {
      out.push_back(static_cast<char16_t>(*value));
    } else if (value && *value >= 0x10000 && *value <= 0x10FFFF) {
      // For 1F600, c is F600, giving D83D and then DE00.
      const std::int64_t c = *value - 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
      // Negative values and values above 10FFFF keep the reference as written.
      out.append(in.substr(start, semicolon + 1 - start));
    }
    done = semicolon + 1;
    start = FindReferenceStart(in, done);
  }
  out.append(in.substr(done));
  return out;
}

std::u16string EncodeReferences(std::u16string line, const SafeChars& safeChars) {
  std::size_t first = 0;
  while (first < line.size() && safeChars.IsSafeChar(line[first])) ++first;
  // Returns the input itself when every unit is a member, building no new string.
  if (first == line.size()) return line;

  std::u16string out;
  // Each reference turns one unit into eight, so 16 covers the growth of two.
  out.reserve(line.size() + 16);
  std::size_t run = 0;  // start of the members not yet copied
  for (std::size_t i = first; i < line.size(); ++i) {
    if (safeChars.IsSafeChar(line[i])) continue;
    out.append(line, run, i - run);
    AppendReference(line[i], out);
    run = i + 1;
  }
  out.append(line, run, line.size() - run);
  return out;
}

}  // namespace refkanji
