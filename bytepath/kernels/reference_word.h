// "&#xHHHH;" as one 64-bit word, so that the x86 kernels write a
// reference with one store and no branch on its digits.
#pragma once

#include "bytepath/kernels/x86_targets.h"

#if REFKANJI_X86_KERNELS

#include <immintrin.h>

#include <cstdint>

namespace refkanji {

// "&#xHHHH;" for a code unit, as the eight bytes of a word, first in the
// low byte. Marked for AVX2 (for pdep), so that the AVX-512 kernels
// inline it too.
REFKANJI_AVX2 inline std::uint64_t ReferenceWord(std::uint32_t unit) {
  // The four digits, highest first, one in each byte; then 0..9 to "0".."9"
  // and 10..15 to "A".."F".
  const std::uint32_t digits = __builtin_bswap32(_pdep_u32(unit, 0x0F0F0F0F));
  const std::uint32_t letters = ((digits + 0x06060606) >> 4) & 0x01010101;
  const std::uint32_t text = digits + 0x30303030 + letters * 7;
  return 0x3B00000000782326ull | static_cast<std::uint64_t>(text) << 24;
}

}  // namespace refkanji

#endif
