// Writing one code unit of step 3 of the CP932 byte path as the code
// page's bytes or as a reference, for the kernels of every tier: the
// plain one writes every character so, the vector ones those their fast
// path leaves.
#pragma once

#include <cstdint>

#include "bytepath/utf8_reference_steps.h"
#include "codec/cp932_table.h"
#include "codec/safe_chars.h"

namespace refkanji {

// Writes the ASCII `unit` as itself when it is a member, else as
// "&#xHHHH;".
inline char* PutAscii(std::uint32_t unit, char* out, const SafeChars& safeChars) {
  if (!safeChars.IsSafeChar(static_cast<char16_t>(unit))) return WriteReference(unit, out);
  *out = static_cast<char>(unit);
  return out + 1;
}

// Writes `unit`, 80..FFFF, as the code page's bytes when it is a member
// the code page carries, else as "&#xHHHH;".
inline char* PutWideUnit(std::uint32_t unit, char* out, const SafeChars& safeChars) {
  const std::uint32_t bytes = cp932::kUnitBytes[unit];
  if (bytes != 0 && safeChars.IsSafeChar(static_cast<char16_t>(unit))) {
    if (bytes > 0xFF) {
      out[0] = static_cast<char>(bytes >> 8);
      out[1] = static_cast<char>(bytes);
      return out + 2;
    }
    *out = static_cast<char>(bytes);
    return out + 1;
  }
  return WriteReference(unit, out);
}

// Writes the character of `length` bytes (2 to 4) beyond ASCII at p, of
// a line in the accepted UTF-8 form, as the code page's bytes or as
// references.
inline char* PutWideCharacter(const Byte* p, int length, char* out, const SafeChars& safeChars) {
  // Each length spelled out, so that UnitOf is made for it.
  if (length == 3) return PutWideUnit(UnitOf(p, 3), out, safeChars);
  if (length == 2) return PutWideUnit(UnitOf(p, 2), out, safeChars);  // 80..7FF
  // Beyond the 16 bits: both surrogate halves, which no code page
  // carries.
  std::uint32_t high, low;
  PairOf(p, high, low);
  return WriteReference(low, WriteReference(high, out));
}

}  // namespace refkanji
