// Reading the references of a line with AVX-512 (BW, VL, VBMI, VBMI2),
// shared by step 1 of both byte paths (utf8_decode_avx512.cpp,
// cp932_decode_avx512.cpp): the line is read in blocks of kBlockBytes.
// Every "&#" of a block is listed first, 64 bytes at a time; then the
// listed references are read four at a time, side by side in one vector,
// with no branch on their form; then the text between them and their
// characters are written out in order (reference_walk.h).
//
// The bench's mixed text holds one "&" in about 48 bytes in a dozen
// spellings. A parser that branches on each spelling, length and outcome
// spends most of its time on branches guessed wrong; one that reads each
// reference on its own, after the one before, waits on each in turn.
// Here the four readings share their vector steps and wait on nothing
// but the list.
//
// The worked example followed through the stages below: four references,
// one in each 16-byte lane of the vector, their texts (the 16 bytes behind
// "&#") shown up to the ";":
//   lane 0  "&#x3042;"     text "x3042;"     U+3042   E3 81 82     8 bytes read
//   lane 1  "&#65;"        text "65;"        U+0041   41           5 bytes read
//   lane 2  "&# 0x1F600;"  text " 0x1F600;"  U+1F600  F0 9F 98 80  11 bytes read
//   lane 3  "&#-1;"        text "-1;"        a minus sign: left to the general steps
//
// The block, the readings and the forms' bit operations are shared with
// the AVX2 reader (reference_reading.h).
#pragma once

#include "bytepath/kernels/x86_targets.h"

#if REFKANJI_X86_KERNELS

#include "bytepath/kernels/avx512/avx512_intrinsics.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "bytepath/kernels/avx512/utf8_avx512_steps.h"
#include "bytepath/kernels/reference_reading.h"
#include "bytepath/utf8_reference_steps.h"

namespace refkanji::avx512 {

using namespace reference_reading;

// Masks of one bit per 16-bit word and per 32-bit word of a byte mask
// (for pext), and of the first and the last 32-bit word of each lane in a
// mask of 32-bit words.
inline constexpr std::uint64_t kBitPerWord = 0x5555555555555555;
inline constexpr std::uint64_t kBitPerDword = 0x1111111111111111;
inline constexpr unsigned kFirstDwords = 0x1111;
inline constexpr unsigned kLastDwords = 0x8888;

// Lists where each "&#" of the first `length` bytes of a block starts,
// as offsets from the block, which has `rest` bytes up to the line's end.
// Returns how many there are.
REFKANJI_AVX512 inline unsigned ListReferences(const Byte* block, std::size_t rest,
                                               std::size_t length, std::uint32_t* list) {
  unsigned n = 0;
  for (std::size_t at = 0; at < length; at += 64) {
    // The bytes at `at` and the ones behind them, both kept within the line.
    const std::size_t left = rest - at;
    __m512i v, behind;
    if (left > 64) {
      v = _mm512_loadu_si512(block + at);
      behind = _mm512_loadu_si512(block + at + 1);
    } else {
      v = _mm512_maskz_loadu_epi8(_bzhi_u64(~0ull, static_cast<unsigned>(left)), block + at);
      behind = _mm512_maskz_loadu_epi8(_bzhi_u64(~0ull, static_cast<unsigned>(left - 1)),
                                       block + at + 1);
    }
    const __mmask64 starts = _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8('&')) &
                             _mm512_cmpeq_epi8_mask(behind, _mm512_set1_epi8('#'));
    n += avx512::ListPlaces(starts, static_cast<std::uint32_t>(at), list + n);
  }
  return n;
}

// Stage 1: the four number texts, one in each lane; zeros beyond the
// line's end. `block` has `rest` bytes up to the line's end.
[[gnu::always_inline]] REFKANJI_AVX512 inline __m512i LoadNumberTexts(const Byte* block,
                                                                      std::size_t rest,
                                                                      const std::uint32_t* at) {
  auto text = [&](int lane) { return block + at[lane] + 2; };
  if (at[3] + 2 + kTextBytes <= rest) {
    __m512i x = _mm512_castsi128_si512(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text(0))));
    x = _mm512_inserti32x4(x, _mm_loadu_si128(reinterpret_cast<const __m128i*>(text(1))), 1);
    x = _mm512_inserti32x4(x, _mm_loadu_si128(reinterpret_cast<const __m128i*>(text(2))), 2);
    return _mm512_inserti32x4(x, _mm_loadu_si128(reinterpret_cast<const __m128i*>(text(3))), 3);
  }
  __m128i lanes[4];
  for (int k = 0; k < 4; ++k) {
    const std::size_t left = rest - at[k] - 2;
    const auto mask = static_cast<__mmask16>(
        _bzhi_u32(0xFFFF, static_cast<unsigned>(left < kTextBytes ? left : kTextBytes)));
    lanes[k] = _mm_maskz_loadu_epi8(mask, text(k));
  }
  __m512i x = _mm512_inserti32x4(_mm512_castsi128_si512(lanes[0]), lanes[1], 1);
  x = _mm512_inserti32x4(x, lanes[2], 2);
  return _mm512_inserti32x4(x, lanes[3], 3);
}

// Stage 2: each text's form, all four at once (FormsOf). In the example
// (bytes counted from 0 in each lane):
//   lane 0  first byte 0 "x": hexadecimal; digits 1..4
//   lane 1  first byte 0 "6": decimal; digits 0..1
//   lane 2  blank 0, first byte 1 "0", byte 2 "x": hexadecimal; digits 3..7
//   lane 3  first byte 0 "-": rare
[[gnu::always_inline]] REFKANJI_AVX512 inline TextForms ReadForms(__m512i x) {
  const __m512i lower = _mm512_or_si512(x, Bytes(kLowerCaseBit));
  TextBytes b;
  b.semicolons = _mm512_cmpeq_epi8_mask(x, Bytes(';'));
  b.blanks = _mm512_cmpeq_epi8_mask(x, Bytes(' '));
  b.decimal = _mm512_cmplt_epu8_mask(_mm512_sub_epi8(x, Bytes('0')), Bytes(10));
  b.letters = _mm512_cmplt_epu8_mask(_mm512_sub_epi8(lower, Bytes('a')), Bytes(6));
  b.exes = _mm512_cmpeq_epi8_mask(lower, Bytes('x'));
  b.hexPrefixes = b.exes | _mm512_cmpeq_epi8_mask(x, Bytes('$'));
  b.pluses = _mm512_cmpeq_epi8_mask(x, Bytes('+'));
  b.zeros = _mm512_cmpeq_epi8_mask(x, Bytes('0'));
  b.minuses = _mm512_cmpeq_epi8_mask(x, Bytes('-'));
  return FormsOf(b);
}

// Stage 3: how many bytes each text has before its ";", in both 64-bit
// words of its lane. In the example: 5, 2, 8, 2.
[[gnu::always_inline]] REFKANJI_AVX512 inline __m512i CountBeforeSemicolon(const TextForms& f) {
  const __m512i halves =
      _mm512_sad_epu8(_mm512_maskz_mov_epi8(f.beforeSemicolon, Bytes(1)), _mm512_setzero_si512());
  return _mm512_add_epi64(halves, _mm512_shuffle_epi32(halves, _MM_PERM_BADC));
}

// Stage 4: each lane's digit values moved to its end, zeros before them
// (the prefix's bytes count as zeros). In the example, the lanes' last
// eight bytes, in hexadecimal:
//   lane 0  00 00 00 00 03 00 04 02
//   lane 1  00 00 00 00 00 00 06 05
//   lane 2  00 00 00 01 0F 06 00 00
[[gnu::always_inline]] REFKANJI_AVX512 inline __m512i AlignDigits(__m512i x, const TextForms& f,
                                                                  __m512i count) {
  const __m512i places = avx512::BytePlaces();
  // 0..9 from "0".."9", and 1..6 from "a".."f" and "A".."F" plus 9.
  const __m512i low = _mm512_and_si512(x, Bytes(0x0F));
  const __m512i values = _mm512_maskz_add_epi8(f.digits, low, _mm512_maskz_mov_epi8(f.letters, Bytes(9)));
  // Byte j of a lane takes byte j + count - 16, where there is one.
  const __m512i s = _mm512_shuffle_epi8(count, _mm512_setzero_si512());
  const __m512i within = _mm512_add_epi8(_mm512_and_si512(places, Bytes(kTextBytes - 1)), s);
  return _mm512_maskz_permutexvar_epi8(_mm512_cmpgt_epu8_mask(within, Bytes(kTextBytes - 1)),
                                       _mm512_add_epi8(places, _mm512_sub_epi8(s, Bytes(kTextBytes))),
                                       values);
}

// The numbers of the four lanes, in the last 32-bit word of each, and
// the lanes whose number has digits beyond the last eight.
struct Numbers {
  __m512i values;
  unsigned tooLong;
};

// Stage 5: the aligned digits joined in pairs, then fours, then one number
// of the last eight, by the weights of the lane's base; the eight bytes
// before them must be zeros. In the example:
//   lane 0  pairs 0x00 0x00 0x30 0x42, fours 0x0000 0x3042   number 0x3042
//   lane 1  pairs 00 00 00 65,         fours 0000 0065       number 65
//   lane 2  pairs 0x00 0x01 0xF6 0x00, fours 0x0001 0xF600   number 0x1F600
[[gnu::always_inline]] REFKANJI_AVX512 inline Numbers JoinDigits(__m512i aligned, std::uint64_t hex) {
  constexpr int kDecimalPair = 0x010A, kHexPair = 0x0110;          // x10 + y, x16 + y
  constexpr int kDecimalFour = 0x00010064, kHexFour = 0x00010100;  // x100 + y, x256 + y
  const auto hexWords = static_cast<__mmask32>(_pext_u64(hex, kBitPerWord));
  const auto hexLanes = static_cast<__mmask16>(_pext_u64(hex, kBitPerDword));
  const __m512i pairs = _mm512_maddubs_epi16(
      aligned, _mm512_mask_blend_epi8(hex, _mm512_set1_epi16(kDecimalPair), _mm512_set1_epi16(kHexPair)));
  const __m512i fours = _mm512_madd_epi16(
      pairs, _mm512_mask_blend_epi16(hexWords, _mm512_set1_epi32(kDecimalFour), _mm512_set1_epi32(kHexFour)));
  // In each lane: f0 f1 f2 f3; the number is f2 * 10^4 or 16^4, plus f3.
  const __m512i scaled = _mm512_mullo_epi32(
      fours, _mm512_mask_blend_epi32(
                 hexLanes, _mm512_set_epi32(1, 10000, 0, 0, 1, 10000, 0, 0, 1, 10000, 0, 0, 1, 10000, 0, 0),
                 _mm512_set_epi32(1, 65536, 0, 0, 1, 65536, 0, 0, 1, 65536, 0, 0, 1, 65536, 0, 0)));
  Numbers n;
  n.values = _mm512_add_epi32(scaled, _mm512_shuffle_epi32(scaled, _MM_PERM_CCCC));
  const unsigned leading = _mm512_test_epi32_mask(
      fours, _mm512_set_epi32(0, 0, -1, -1, 0, 0, -1, -1, 0, 0, -1, -1, 0, 0, -1, -1));
  n.tooLong = _pext_u32(leading | (leading >> 1), kFirstDwords);
  return n;
}

// Stage 6: each number's UTF-8, the first byte lowest, in the last 32-bit
// word of its lane, and its length less one (`more`): by that length,
// which bits of the number each byte takes, which of them, and the marker
// bits. In the example: E3 81 82 and 2, 41 and 0, F0 9F 98 80 and 3.
[[gnu::always_inline]] REFKANJI_AVX512 inline __m512i Utf8Of(__m512i values, __m512i& more) {
  const __m512i one = _mm512_set1_epi32(1);
  more = _mm512_maskz_mov_epi32(_mm512_cmpgt_epu32_mask(values, _mm512_set1_epi32(0x7F)), one);
  more = _mm512_mask_add_epi32(more, _mm512_cmpgt_epu32_mask(values, _mm512_set1_epi32(0x7FF)), more, one);
  more = _mm512_mask_add_epi32(more, _mm512_cmpgt_epu32_mask(values, _mm512_set1_epi32(0xFFFF)), more, one);
  // Bit offsets in the 64-bit element, whose upper half holds the number:
  // 0x20 is its bit 0. For two bytes: bits 6.. for the first, 0.. for the
  // second.
  const __m512i offsets = _mm512_setr_epi32(0x00000020, 0x00002026, 0x0020262C, 0x20262C32, 0, 0, 0,
                                            0, 0, 0, 0, 0, 0, 0, 0, 0);
  const __m512i payloads = _mm512_setr_epi32(0x0000007F, 0x00003F1F, 0x003F3F0F, 0x3F3F3F07, 0, 0, 0,
                                             0, 0, 0, 0, 0, 0, 0, 0, 0);
  const __m512i markers = _mm512_setr_epi32(0, 0x000080C0, 0x008080E0, static_cast<int>(0x808080F0),
                                            0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  const __m512i taken = _mm512_multishift_epi64_epi8(_mm512_permutexvar_epi32(more, offsets), values);
  constexpr int kAandBorC = 0xEA;  // (a & b) | c
  return _mm512_ternarylogic_epi32(taken, _mm512_permutexvar_epi32(more, payloads),
                                   _mm512_permutexvar_epi32(more, markers), kAandBorC);
}

// Reads the four references whose "&#" start at the listed offsets `at`
// from a block, which has `rest` bytes up to the line's end, into entries
// k..k+3 of the readings. The number text of each is the 16 bytes behind
// "&#", up to the first ";". The rare forms are left to the general
// steps: no ";" among the 16 bytes, a minus sign, a surrogate half (which
// may join the one before).
REFKANJI_AVX512 inline void ReadFourReferences(const Byte* block, std::size_t rest,
                                               const std::uint32_t* at, Readings& r, unsigned k) {
  const __m512i x = LoadNumberTexts(block, rest, at);
  const TextForms forms = ReadForms(x);
  const __m512i count = CountBeforeSemicolon(forms);
  const Numbers numbers = JoinDigits(AlignDigits(x, forms, count), forms.hex);
  const __m512i values = numbers.values;
  const unsigned large = _mm512_cmpgt_epu32_mask(values, _mm512_set1_epi32(kLastCharacter));
  const unsigned surrogates = _mm512_cmpeq_epi32_mask(
      _mm512_and_si512(values, _mm512_set1_epi32(~0x7FF)), _mm512_set1_epi32(0xD800));
  const unsigned valid = forms.wellFormed & ~(numbers.tooLong | _pext_u32(large, kLastDwords));
  const unsigned rare = forms.rare | (valid & _pext_u32(surrogates, kLastDwords));
  __m512i more;
  const __m512i utf8 = Utf8Of(values, more);

  // Written out: the last 32-bit word of each lane for the number's
  // results, the first for the count's. In the example: consumed 8, 5,
  // 11, 5; written 8, 5, 11, 0; length 3, 1, 4, kRare.
  const __m512i lastWords = _mm512_setr_epi32(3, 7, 11, 15, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  const __m512i firstWords = _mm512_setr_epi32(0, 4, 8, 12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  auto store = [&](std::uint32_t* to, __m128i four) {
    _mm_store_si128(reinterpret_cast<__m128i*>(to + k), four);
  };
  store(r.utf8, _mm512_castsi512_si128(_mm512_permutexvar_epi32(lastWords, utf8)));
  const __m512i consumed = _mm512_add_epi64(count, _mm512_set1_epi64(kReferenceFrame));
  const __m128i consumedFour = _mm512_castsi512_si128(_mm512_permutexvar_epi32(firstWords, consumed));
  store(r.consumed, consumedFour);
  store(r.written, _mm_maskz_mov_epi32(static_cast<__mmask8>(valid), consumedFour));
  const __m512i length = _mm512_mask_mov_epi32(
      _mm512_maskz_add_epi32(static_cast<__mmask16>(_pdep_u32(valid, kLastDwords)), more,
                             _mm512_set1_epi32(1)),
      static_cast<__mmask16>(_pdep_u32(rare, kLastDwords)), _mm512_set1_epi32(kRare));
  store(r.length, _mm512_castsi512_si128(_mm512_permutexvar_epi32(lastWords, length)));
}

// ReadBlockWith this tier's lister and reader.
REFKANJI_AVX512 inline unsigned ReadBlock(const Byte* block, std::size_t rest, std::uint32_t* list,
                                         Readings& readings) {
  return ReadBlockWith<ListReferences, ReadFourReferences>(block, rest, list, readings);
}

}  // namespace refkanji::avx512

#endif
