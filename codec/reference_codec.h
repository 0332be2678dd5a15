// Numeric character references, as pure functions over 16-bit lines.
//
// Read: "&#", a number text, ";". Written: "&#x" + four upper-case
// hexadecimal digits + ";". Every code unit is handled by itself.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace refkanji {

class SafeChars;

// The value of a number text: optional blanks (U+0020), then decimal
// digits, a sign and decimal digits, or a hexadecimal prefix ("$", "x",
// "X", "0x", "0X") and hexadecimal digits; nothing after. Decimal values
// fit a signed 32-bit number, hexadecimal ones at most eight significant
// digits. Empty when the text has any other form.
std::optional<std::int64_t> ParseNumberText(std::u16string_view text);
// The same over bytes, each byte read as the code unit of its value.
std::optional<std::int64_t> ParseNumberText(std::string_view text);

// Replaces every reference with a valid number by its code unit (a value
// above FFFF up to 10FFFF by its surrogate pair); leaves the others as
// they stand. The scan goes on behind each reference's ";".
std::u16string DecodeReferences(std::u16string line);

// Writes every code unit outside `safeChars` as a reference.
std::u16string EncodeReferences(std::u16string line, const SafeChars& safeChars);

// Appends the written form of a reference to `unit`, "&#x" + four
// upper-case hexadecimal digits + ";", to a 16-bit or a byte string.
template <class String>
void AppendReference(char16_t unit, String& out) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  using Unit = typename String::value_type;
  const Unit ref[] = {Unit{'&'}, Unit{'#'}, Unit{'x'},
                      static_cast<Unit>(kHex[(unit >> 12) & 0xF]),
                      static_cast<Unit>(kHex[(unit >> 8) & 0xF]),
                      static_cast<Unit>(kHex[(unit >> 4) & 0xF]),
                      static_cast<Unit>(kHex[unit & 0xF]), Unit{';'}};
  out.append(ref, sizeof ref / sizeof ref[0]);
}

}  // namespace refkanji
