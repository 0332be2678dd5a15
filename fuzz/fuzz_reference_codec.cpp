// Decode and Encode of numeric character references, and the number
// parser under them, checked against a plain model of the documented
// rules and against each other.
//
// Input: one mode byte, then the line (see UnitsFromBytes). The mode
// widens the repertoire for this run, so that members passing unchanged
// next to references get exercised even while the real set is small:
//   bit 0: printable ASCII is safe   bit 1: units at odd positions are safe
//   bit 2: '&' is not safe           bit 3: '#' is not safe
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include "codec/reference_codec.h"
#include "codec/safe_chars.h"
#include "fuzz/fuzz_support.h"

using refkanji::fuzz::Contains;

namespace {

bool IsHex(char16_t c) {
  return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Digits with their leading zeros dropped, or nullopt when any unit is
// not a digit of the base or there is none at all.
std::optional<std::u16string_view> Significant(std::u16string_view digits, bool hex) {
  if (digits.empty()) return std::nullopt;
  for (char16_t c : digits)
    if (hex ? !IsHex(c) : !IsDigit(c)) return std::nullopt;
  const std::size_t first = digits.find_first_not_of(u'0');
  return first == std::u16string_view::npos ? std::u16string_view{} : digits.substr(first);
}

std::optional<std::int64_t> ModelParseNumber(std::u16string_view text) {
  const std::size_t start = text.find_first_not_of(u' ');
  if (start == std::u16string_view::npos) return std::nullopt;
  const std::u16string_view body = text.substr(start);

  bool hex = false, negative = false;
  std::u16string_view digits = body;
  if (body.size() >= 2 && body[0] == u'0' && (body[1] == u'x' || body[1] == u'X')) {
    hex = true, digits = body.substr(2);
  } else if (body[0] == u'$' || body[0] == u'x' || body[0] == u'X') {
    hex = true, digits = body.substr(1);
  } else if (body[0] == u'+' || body[0] == u'-') {
    negative = body[0] == u'-', digits = body.substr(1);
  }
  const auto significant = Significant(digits, hex);
  if (!significant) return std::nullopt;
  // Eight hex digits or ten decimal ones fit 64 bits with room to spare.
  if (significant->size() > (hex ? 8u : 10u)) return std::nullopt;
  std::uint64_t value = 0;
  for (char16_t c : *significant) {
    const int d = IsDigit(c) ? c - u'0' : (c | 0x20) - u'a' + 10;
    value = value * (hex ? 16 : 10) + static_cast<unsigned>(d);
  }
  if (hex) return static_cast<std::int64_t>(value);
  if (value > (negative ? 2147483648ull : 2147483647ull)) return std::nullopt;
  return negative ? -static_cast<std::int64_t>(value) : static_cast<std::int64_t>(value);
}

std::u16string ModelDecode(std::u16string_view line) {
  std::u16string out;
  std::size_t i = 0;
  while (i < line.size()) {
    if (line[i] != u'&' || i + 1 >= line.size() || line[i + 1] != u'#') {
      out.push_back(line[i++]);
      continue;
    }
    const std::size_t semicolon = line.find(u';', i + 2);
    if (semicolon == std::u16string_view::npos) {
      out.append(line.substr(i));
      break;
    }
    const auto value = ModelParseNumber(line.substr(i + 2, semicolon - i - 2));
    if (value && *value >= 0 && *value <= 0xFFFF) {
      out.push_back(static_cast<char16_t>(*value));
    } else if (value && *value >= 0x10000 && *value <= 0x10FFFF) {
      out.push_back(static_cast<char16_t>(0xD800 + ((*value - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + ((*value - 0x10000) & 0x3FF)));
    } else {
      out.append(line.substr(i, semicolon + 1 - i));
    }
    i = semicolon + 1;
  }
  return out;
}

std::u16string ModelEncode(std::u16string_view line, const refkanji::SafeChars& safeChars) {
  std::u16string out;
  for (char16_t unit : line) {
    if (safeChars.IsSafeChar(unit)) {
      out.push_back(unit);
    } else {
      char text[16];
      std::snprintf(text, sizeof text, "&#x%04X;", static_cast<unsigned>(unit));
      out.append(text, text + 8);
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const unsigned mode = data[0];
  const std::u16string line = refkanji::fuzz::UnitsFromBytes(
      std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));

  // The input's own repertoire: the program's, changed by the mode.
  std::vector<char16_t> added, removed;
  if (mode & 1)
    for (char16_t c = 0x20; c < 0x7F; ++c) added.push_back(c);
  if (mode & 2)
    for (std::size_t i = 1; i < line.size(); i += 2) added.push_back(line[i]);
  if (mode & 4) removed.push_back(u'&');
  if (mode & 8) removed.push_back(u'#');
  const refkanji::SafeChars safeChars = refkanji::fuzz::RepertoireWith(added, removed);
  auto isSafe = [&](char16_t c) { return safeChars.IsSafeChar(c); };

  // The number parser, on the whole line taken as a number text.
  FUZZ_CHECK(refkanji::ParseNumberText(line) == ModelParseNumber(line));

  // Decode: the model's result, never longer, and a no-op without "&#".
  const std::u16string decoded = refkanji::DecodeReferences(line);
  FUZZ_CHECK(decoded == ModelDecode(line));
  FUZZ_CHECK(decoded.size() <= line.size());
  if (!Contains(line, u"&#")) FUZZ_CHECK(decoded == line);

  // Encode: members as themselves, every other unit as "&#xHHHH;".
  const std::u16string encoded = refkanji::EncodeReferences(line, safeChars);
  FUZZ_CHECK(encoded == ModelEncode(line, safeChars));

  // The round trip. It holds for every line without "&#"; and for every
  // line at all when '&' or '#' is not safe, as then each "&#" that Encode
  // writes starts one of its own references.
  if (!Contains(line, u"&#") || !isSafe(u'&') || !isSafe(u'#')) {
    FUZZ_CHECK(refkanji::DecodeReferences(encoded) == line);
    FUZZ_CHECK(refkanji::EncodeReferences(refkanji::DecodeReferences(encoded), safeChars) == encoded);
  }
  // With every character of "&#xHHHH;" a member, Encode's output is all
  // members, so encoding it again changes nothing.
  bool referenceCharsSafe = true;
  for (char16_t c : std::u16string_view(u"&#x0123456789ABCDEF;"))
    referenceCharsSafe = referenceCharsSafe && isSafe(c);
  if (referenceCharsSafe) {
    bool allSafe = true;
    for (char16_t c : encoded) allSafe = allSafe && isSafe(c);
    FUZZ_CHECK(allSafe);
    FUZZ_CHECK(refkanji::EncodeReferences(encoded, safeChars) == encoded);
  }
  return 0;
}
