// A scan of the plain tier of the CP932 byte path: whether the next 16
// bytes are eight pairs, so that step 1 looks up eight characters with no
// test between them. As in byte_scan.h, the plain byte loop beside it
// (EightPairsPlain) is what it must equal, and the fuzz target of the
// CP932 byte path holds them equal; SSE2 on x86-64, a 64-bit word at a
// time elsewhere (EightPairsWords).
#pragma once

#include <cstdint>
#include <cstring>

#include "codec/cp932_table.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace refkanji {

// Whether each of the eight even places of the 16 bytes at p holds a lead
// byte (81..9F, E0..FC). Read from the start of a character, they are
// then eight pairs; whether each pair is defined is the table's to say.
inline bool EightPairsPlain(const unsigned char* p) {
  for (int k = 0; k < 16; k += 2)
    if (!cp932::IsLeadByte(p[k])) return false;
  return true;
}

// The same eight bytes to a 64-bit word: b ^ A0 moves the lead bytes to
// 21..5C and every other byte from 80 up or below 21, and the top bit of
// a byte of the test below is set exactly for 21..5C (Hacker's Delight's
// "has a byte between", for bytes below 80).
inline bool EightPairsWords(const unsigned char* p) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull;
  constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
  constexpr std::uint64_t kHighs = 0x8080808080808080ull;
  constexpr std::uint64_t kEvenHighs = 0x0080008000800080ull;
  for (int half = 0; half < 16; half += 8) {
    std::uint64_t w;
    std::memcpy(&w, p + half, sizeof w);
    const std::uint64_t y = w ^ (kOnes * 0xA0);
    const std::uint64_t low = y & kLow7;
    // Above 20 and below 5D, and the top bit clear.
    const std::uint64_t inside =
        (kOnes * (127 + 0x5D) - low) & ~y & (low + kOnes * (127 - 0x20)) & kHighs;
    if ((inside & kEvenHighs) != kEvenHighs) return false;
  }
  return true;
}

#if defined(__SSE2__)

inline bool EightPairs(const unsigned char* p) {
  const __m128i v = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)),
                                  _mm_set1_epi8(0x20));
  // 81..9F and E0..FC are A1..DC after the xor: within both bounds.
  const __m128i lead = _mm_and_si128(
      _mm_cmpeq_epi8(_mm_max_epu8(v, _mm_set1_epi8(static_cast<char>(0xA1))), v),
      _mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(static_cast<char>(0xDC))), v));
  return (static_cast<unsigned>(_mm_movemask_epi8(lead)) & 0x5555u) == 0x5555u;
}

#else

inline bool EightPairs(const unsigned char* p) { return EightPairsWords(p); }

#endif

}  // namespace refkanji
