// Steps that the AVX-512 kernels of the byte path (utf8_decode_avx512.cpp,
// utf8_encode_avx512.cpp, cp932_encode_avx512.cpp) share: listing the
// places in a block of a line where there is work to do, copying the
// text between them, reading code units from UTF-8 64 bytes at a time
// and writing references.
#pragma once

#include "bytepath/kernels/x86_targets.h"

#if REFKANJI_X86_KERNELS

#include "bytepath/kernels/avx512/avx512_intrinsics.h"

#include <cstddef>
#include <cstdint>

#include "bytepath/kernels/reference_word.h"

namespace refkanji::avx512 {

// 0, 1, ..., 63: each byte's own place in a vector.
REFKANJI_AVX512 inline __m512i BytePlaces() {
  return _mm512_set_epi8(63, 62, 61, 60, 59, 58, 57, 56, 55, 54, 53, 52, 51, 50, 49, 48, 47, 46,
                         45, 44, 43, 42, 41, 40, 39, 38, 37, 36, 35, 34, 33, 32, 31, 30, 29, 28,
                         27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17, 16, 15, 14, 13, 12, 11, 10,
                         9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
}

// Byte b in every byte of a vector.
REFKANJI_AVX512 inline __m512i Bytes(int b) { return _mm512_set1_epi8(static_cast<char>(b)); }

// A mask of the first n bytes of a vector, all 64 from n = 64 up.
REFKANJI_AVX512 inline std::uint64_t FirstBytes(std::size_t n) {
  return n >= 64 ? ~0ull : _bzhi_u64(~0ull, static_cast<unsigned>(n));
}

// The 64 bytes at p (fewer where the line has `left` < 64, zeros past
// them), and the same one and two bytes on: a character that starts in
// the vector is read whole, its bytes past the vector too.
struct ThreeLoads {
  __m512i v0, v1, v2;
};
REFKANJI_AVX512 inline ThreeLoads LoadWithTwoBehind(const unsigned char* p, std::size_t left) {
  if (left >= 66)
    return {_mm512_loadu_si512(p), _mm512_loadu_si512(p + 1), _mm512_loadu_si512(p + 2)};
  return {_mm512_maskz_loadu_epi8(FirstBytes(left), p),
          _mm512_maskz_loadu_epi8(FirstBytes(left - 1), p + 1),
          _mm512_maskz_loadu_epi8(left >= 2 ? FirstBytes(left - 2) : 0, p + 2)};
}

// Where the two-, three- and four-byte forms of a vector start.
struct LeadBytes {
  std::uint64_t two, three, four;
};
REFKANJI_AVX512 inline LeadBytes LeadsOf(__m512i v) {
  return {_mm512_cmpeq_epi8_mask(_mm512_and_si512(v, Bytes(0xE0)), Bytes(0xC0)),
          _mm512_cmpeq_epi8_mask(_mm512_and_si512(v, Bytes(0xF0)), Bytes(0xE0)),
          _mm512_cmpge_epu8_mask(v, Bytes(0xF0))};
}

// The bytes of half `h` of a vector, one in each 16-bit word.
REFKANJI_AVX512 inline __m512i WordsOfHalf(__m512i v, int h) {
  return _mm512_cvtepu8_epi16(h == 0 ? _mm512_castsi512_si256(v) : _mm512_extracti64x4_epi64(v, 1));
}

// The code unit of the two- or three-byte form that would start at each
// byte of half `h` of a vector, as 16-bit words: a three-byte one at the
// bits of `threeByteLeads`, a two-byte one elsewhere (meaningless where
// no such form starts). `v0`, `v1`, `v2`: the vector's bytes from its
// start, one and two bytes on.
REFKANJI_AVX512 inline __m512i UnitsOfHalf(__m512i v0, __m512i v1, __m512i v2, int h,
                                           std::uint32_t threeByteLeads) {
  const __m512i b0 = WordsOfHalf(v0, h), b1 = WordsOfHalf(v1, h), b2 = WordsOfHalf(v2, h);
  const __m512i low6 = _mm512_set1_epi16(0x3F);
  const __m512i second = _mm512_and_si512(b1, low6);
  const __m512i two =
      _mm512_or_si512(_mm512_slli_epi16(_mm512_and_si512(b0, _mm512_set1_epi16(0x1F)), 6), second);
  const __m512i three = _mm512_or_si512(
      _mm512_or_si512(_mm512_slli_epi16(b0, 12), _mm512_slli_epi16(second, 6)), _mm512_and_si512(b2, low6));
  return _mm512_mask_mov_epi16(two, threeByteLeads, three);
}

using ::refkanji::ReferenceWord;  // reference_word.h

// Writes the places of the set bits of `mask`, a vector's at offset `at`
// in a block of a line, as offsets in the block at `list`, and returns
// how many there are. The entries are written sixteen at a time, so the
// list must have capacity for fifteen past them.
REFKANJI_AVX512 inline unsigned ListPlaces(std::uint64_t mask, std::uint32_t at,
                                           std::uint32_t* list) {
  const __m512i places = _mm512_maskz_compress_epi8(mask, BytePlaces());
  const __m512i base = _mm512_set1_epi32(static_cast<int>(at));
  // Written whatever the count: vectors with nothing to list are too many
  // and too scattered for a branch to pay.
  _mm512_storeu_si512(list,
                      _mm512_add_epi32(base, _mm512_cvtepu8_epi32(_mm512_castsi512_si128(places))));
  const auto count = static_cast<unsigned>(_mm_popcnt_u64(mask));
  if (count > 16) [[unlikely]] {
    _mm512_storeu_si512(
        list + 16, _mm512_add_epi32(base, _mm512_cvtepu8_epi32(_mm512_extracti32x4_epi32(places, 1))));
    if (count > 32) {
      _mm512_storeu_si512(
          list + 32, _mm512_add_epi32(base, _mm512_cvtepu8_epi32(_mm512_extracti32x4_epi32(places, 2))));
    }
    if (count > 48) {
      _mm512_storeu_si512(
          list + 48, _mm512_add_epi32(base, _mm512_cvtepu8_epi32(_mm512_extracti32x4_epi32(places, 3))));
    }
  }
  return count;
}

// Copies the n bytes of text at `from`, in a line that ends at `end`, to
// `to`, which is no further into its capacity than `from` into the line
// and has capacity for what the line gives from there. Where the line has
// 128 bytes left, 128 are copied: the bytes past n are still within the
// capacity, and are written over later or lie past what the line gives.
REFKANJI_AVX512 inline void CopyText(const unsigned char* from, std::size_t n,
                                     const unsigned char* end, char* to) {
  if (n <= 128 && end - from >= 128) [[likely]] {
    _mm512_storeu_si512(to, _mm512_loadu_si512(from));
    _mm512_storeu_si512(to + 64, _mm512_loadu_si512(from + 64));
    return;
  }
  while (n > 128) {
    _mm512_storeu_si512(to, _mm512_loadu_si512(from));
    from += 64;
    to += 64;
    n -= 64;
  }
  const __mmask64 first = _bzhi_u64(~0ull, static_cast<unsigned>(n));
  const __mmask64 second = _bzhi_u64(~0ull, static_cast<unsigned>(n > 64 ? n - 64 : 0));
  _mm512_mask_storeu_epi8(to, first, _mm512_maskz_loadu_epi8(first, from));
  _mm512_mask_storeu_epi8(to + 64, second, _mm512_maskz_loadu_epi8(second, from + 64));
}

}  // namespace refkanji::avx512

#endif
