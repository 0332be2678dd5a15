/*
 * Two shared steps of the byte path: dropping one leading UTF-8 byte-order mark, and decoding at
 * one "&" through ReadReference, which otherwise copies the "&" alone or an invalid reference's
 * whole span as text.
 */
#include "bytepath/utf8_reference_steps.h"

#include <algorithm>

namespace refkanji {

std::string_view WithoutByteOrderMark(std::string_view line) {
  if (line.substr(0, 3) == "\xEF\xBB\xBF") line.remove_prefix(3);
  return line;
}

const char* DecodeReferenceAt(const char* at, const char* end, char* lineStart, char*& out) {
  const auto* a = reinterpret_cast<const Byte*>(at);
  // Starting at `a`, plainUntil never refuses this read itself.
  const Byte* plainUntil = a;
  std::uint32_t c;
  const Byte* const after = ReadReference(a, reinterpret_cast<const Byte*>(end), plainUntil, c);
  if (after) {
    out = PutCharacter(c, lineStart, out);
    return reinterpret_cast<const char*>(after);
  }
  // No reference starts before plainUntil, or at least before the next byte.
  const auto n = std::max<std::size_t>(static_cast<std::size_t>(plainUntil - a), 1);
  std::memcpy(out, at, n);
  out += n;
  return at + n;
}

}  // namespace refkanji
