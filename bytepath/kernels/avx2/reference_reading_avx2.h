// Reading the references of a line with AVX2, shared by step 1 of both
// byte paths (utf8_decode_avx2.cpp, cp932_decode_avx2.cpp), in the shape
// of the AVX-512 reader: the line is read in blocks of kBlockBytes; every
// "&#" of a block is listed first, 64 bytes at a time; then the listed
// references are read four at a time, two in each of two vectors, one in
// each 16-byte lane, with no branch on their form; then the text between
// them and their characters are written out in order (reference_walk.h).
//
// The generated texts hold a reference every 34 to 48 bytes, a third of
// them in rare spellings. Read one at a time, each reference waits on the
// one before and most branches on its form are guessed wrong.
//
// The worked example followed through the stages below: four references,
// their texts (the 16 bytes behind "&#") shown up to the ";":
//   text 0  "&#x3042;"     text "x3042;"     U+3042   E3 81 82     8 bytes read
//   text 1  "&#65;"        text "65;"        U+0041   41           5 bytes read
//   text 2  "&# 0x1F600;"  text " 0x1F600;"  U+1F600  F0 9F 98 80  11 bytes read
//   text 3  "&#-1;"        text "-1;"        a minus sign: left to the general steps
#pragma once

#include "bytepath/kernels/x86_targets.h"

#if REFKANJI_X86_KERNELS

#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "bytepath/kernels/reference_reading.h"
#include "bytepath/utf8_reference_steps.h"

namespace refkanji::avx2 {

using namespace reference_reading;

// Byte b in every byte of a vector.
REFKANJI_AVX2 inline __m256i SameBytes(int b) { return _mm256_set1_epi8(static_cast<char>(b)); }

// The bytes of `a` below n, as unsigned bytes.
REFKANJI_AVX2 inline __m256i BelowBytes(__m256i a, int n) {
  return _mm256_cmpeq_epi8(_mm256_min_epu8(a, SameBytes(n - 1)), a);
}

REFKANJI_AVX2 inline std::uint32_t MaskOf(__m256i v) {
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(v));
}

// One 64-bit mask of two vectors' bytes: texts 0 and 1, then 2 and 3.
REFKANJI_AVX2 inline std::uint64_t MaskOf(__m256i low, __m256i high) {
  return MaskOf(low) | std::uint64_t{MaskOf(high)} << 32;
}

// The bytes of two vectors that are b.
REFKANJI_AVX2 inline std::uint64_t EqualMask(__m256i low, __m256i high, int b) {
  return MaskOf(_mm256_cmpeq_epi8(low, SameBytes(b)), _mm256_cmpeq_epi8(high, SameBytes(b)));
}

// Writes the places of the set bits of `mask`, 64 bytes' at offset `at`
// in a block of a line, at `list`, and returns how many there are. Four
// entries are written whatever the count, so the list must have capacity
// for four past them.
REFKANJI_AVX2 inline unsigned ListPlaces(std::uint64_t mask, std::uint32_t at,
                                         std::uint32_t* list) {
  const auto count = static_cast<unsigned>(_mm_popcnt_u64(mask));
  // Most such bytes hold two "&#" or fewer: a branch on the count would be
  // guessed wrong as often as not.
  for (int i = 0; i < 4; ++i) {
    list[i] = at + static_cast<std::uint32_t>(_tzcnt_u64(mask));
    mask = _blsr_u64(mask);
  }
  if (count > 4) [[unlikely]] {
    for (unsigned i = 4; i < count; ++i) {
      list[i] = at + static_cast<std::uint32_t>(_tzcnt_u64(mask));
      mask = _blsr_u64(mask);
    }
  }
  return count;
}

// Where "&#" starts in the 32 bytes at p (33 readable).
REFKANJI_AVX2 inline std::uint32_t StartsAt(const Byte* p) {
  const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  const __m256i behind = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 1));
  return MaskOf(_mm256_and_si256(_mm256_cmpeq_epi8(v, SameBytes('&')),
                                 _mm256_cmpeq_epi8(behind, SameBytes('#'))));
}

// The same for the 64 bytes at p (65 readable).
REFKANJI_AVX2 inline std::uint64_t StartsAt64(const Byte* p) {
  return StartsAt(p) | std::uint64_t{StartsAt(p + 32)} << 32;
}

// Lists where each "&#" of the first `length` bytes of a block starts,
// as offsets from the block, which has `rest` bytes up to the line's end.
// Returns how many there are.
REFKANJI_AVX2 inline unsigned ListReferences(const Byte* block, std::size_t rest,
                                             std::size_t length, std::uint32_t* list) {
  unsigned n = 0;
  for (std::size_t at = 0; at < length; at += 64) {
    // The bytes at `at` and the ones behind them, both kept within the line.
    const std::size_t left = rest - at;
    std::uint64_t starts;
    if (left > 64) {
      starts = StartsAt64(block + at);
    } else if (rest > 64) {
      // The 65 bytes that end the line, the ones before `at` shifted out
      // (in two shifts, as `left` may be 1).
      starts = StartsAt64(block + rest - 65) >> (64 - left) >> 1;
    } else {
      alignas(32) Byte padded[96] = {};
      std::memcpy(padded, block + at, left);
      starts = StartsAt64(padded);
    }
    n += ListPlaces(starts, static_cast<std::uint32_t>(at), list + n);
  }
  return n;
}

// Four number texts: 0 and 1 in the lanes of `low`, 2 and 3 in `high`.
struct NumberTexts {
  __m256i low, high;
};

// Stage 1: the four number texts; zeros beyond the line's end. `block`
// has `rest` bytes up to the line's end.
[[gnu::always_inline]] REFKANJI_AVX2 inline NumberTexts LoadNumberTexts(const Byte* block,
                                                                        std::size_t rest,
                                                                        const std::uint32_t* at) {
  auto text = [&](int k) { return reinterpret_cast<const __m128i*>(block + at[k] + 2); };
  if (at[3] + 2 + kTextBytes <= rest)
    return {_mm256_loadu2_m128i(text(1), text(0)), _mm256_loadu2_m128i(text(3), text(2))};
  alignas(16) Byte padded[4][kTextBytes] = {};
  for (int k = 0; k < 4; ++k) {
    const std::size_t left = rest - at[k] - 2;
    std::memcpy(padded[k], block + at[k] + 2, left < kTextBytes ? left : kTextBytes);
  }
  auto lane = [&](int k) { return reinterpret_cast<const __m128i*>(padded[k]); };
  return {_mm256_loadu2_m128i(lane(1), lane(0)), _mm256_loadu2_m128i(lane(3), lane(2))};
}

// Stage 2: each text's form, all four at once (FormsOf). In the example:
// text 0 hexadecimal, digits 1..4; text 1 decimal, digits 0..1; text 2
// hexadecimal, digits 3..7; text 3 rare.
[[gnu::always_inline]] REFKANJI_AVX2 inline TextForms ReadForms(const NumberTexts& x) {
  const __m256i lowerLow = _mm256_or_si256(x.low, SameBytes(kLowerCaseBit));
  const __m256i lowerHigh = _mm256_or_si256(x.high, SameBytes(kLowerCaseBit));
  TextBytes b;
  b.semicolons = EqualMask(x.low, x.high, ';');
  b.blanks = EqualMask(x.low, x.high, ' ');
  b.decimal = MaskOf(BelowBytes(_mm256_sub_epi8(x.low, SameBytes('0')), 10),
                     BelowBytes(_mm256_sub_epi8(x.high, SameBytes('0')), 10));
  b.letters = MaskOf(BelowBytes(_mm256_sub_epi8(lowerLow, SameBytes('a')), 6),
                     BelowBytes(_mm256_sub_epi8(lowerHigh, SameBytes('a')), 6));
  b.exes = EqualMask(lowerLow, lowerHigh, 'x');
  b.hexPrefixes = b.exes | EqualMask(x.low, x.high, '$');
  b.pluses = EqualMask(x.low, x.high, '+');
  b.zeros = EqualMask(x.low, x.high, '0');
  b.minuses = EqualMask(x.low, x.high, '-');
  return FormsOf(b);
}

// Four bytes, one for each text (text 0 lowest), spread over the lanes of two vectors: text
// 0's byte in every byte of the low lane of the first, and so on.
struct LaneBytes {
  __m256i low, high;
};
REFKANJI_AVX2 inline LaneBytes SpreadOverLanes(std::uint32_t packed) {
  const __m256i all = _mm256_set1_epi32(static_cast<int>(packed));
  const __m256i low = _mm256_setr_epi64x(0, 0, 0x0101010101010101, 0x0101010101010101);
  const __m256i high = _mm256_add_epi8(low, SameBytes(2));
  return {_mm256_shuffle_epi8(all, low), _mm256_shuffle_epi8(all, high)};
}

// Stage 3: each lane's digit values moved to its end, zeros before them
// (the prefix's bytes count as zeros): byte j of a lane takes byte j +
// count - 16 of its text where that is a digit. `counts`: each text's
// bytes before its ";"; `firsts`: where its digits start. In the example,
// the lanes' last eight bytes, in hexadecimal:
//   text 0  00 00 00 00 03 00 04 02
//   text 1  00 00 00 00 00 00 06 05
//   text 2  00 00 00 01 0F 06 00 00
[[gnu::always_inline]] REFKANJI_AVX2 inline __m256i AlignDigits(__m256i x, __m256i counts,
                                                                __m256i firsts) {
  const __m256i places = _mm256_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0,
                                          1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  // 0..9 from "0".."9", and 1..6 from "a".."f" and "A".."F" plus 9.
  const __m256i lower = _mm256_or_si256(x, SameBytes(kLowerCaseBit));
  const __m256i letters = BelowBytes(_mm256_sub_epi8(lower, SameBytes('a')), 6);
  const __m256i values = _mm256_add_epi8(_mm256_and_si256(x, SameBytes(0x0F)),
                                         _mm256_and_si256(letters, SameBytes(9)));
  // Negative where byte j has nothing: before the text, or before its digits.
  const __m256i from = _mm256_add_epi8(places, _mm256_sub_epi8(counts, SameBytes(kTextBytes)));
  const __m256i none = _mm256_cmpgt_epi8(firsts, from);
  return _mm256_shuffle_epi8(values, _mm256_or_si256(from, none));
}

// Stage 4: the aligned digits joined in pairs, then fours, then one number
// of the last eight, by the weights of the lane's base, in the last
// 32-bit word of each lane; `tooLong` gets a bit for each lane whose
// number has digits before the last eight. In the example: 0x3042, 65.
[[gnu::always_inline]] REFKANJI_AVX2 inline __m256i JoinDigits(__m256i aligned, __m256i hex,
                                                               unsigned& tooLong) {
  constexpr int kDecimalPair = 0x010A, kHexPair = 0x0110;          // x10 + y, x16 + y
  constexpr int kDecimalFour = 0x00010064, kHexFour = 0x00010100;  // x100 + y, x256 + y
  const __m256i pairs = _mm256_maddubs_epi16(
      aligned,
      _mm256_blendv_epi8(_mm256_set1_epi16(kDecimalPair), _mm256_set1_epi16(kHexPair), hex));
  const __m256i fours = _mm256_madd_epi16(
      pairs, _mm256_blendv_epi8(_mm256_set1_epi32(kDecimalFour), _mm256_set1_epi32(kHexFour), hex));
  // In each lane: f0 f1 f2 f3; the number is f2 * 10^4 or 16^4, plus f3.
  const __m256i scaled = _mm256_mullo_epi32(
      fours, _mm256_blendv_epi8(_mm256_setr_epi32(0, 0, 10000, 1, 0, 0, 10000, 1),
                                _mm256_setr_epi32(0, 0, 65536, 1, 0, 0, 65536, 1), hex));
  const auto zeroFours = static_cast<unsigned>(
      _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(fours, _mm256_setzero_si256()))));
  tooLong = ((zeroFours & 0x03) != 0x03) | ((zeroFours & 0x30) != 0x30) << 1;
  return _mm256_add_epi32(scaled, _mm256_shuffle_epi32(scaled, 0xAA));  // + f2's in each word
}

// The four numbers, text 0 first, from the last 32-bit word of each lane.
REFKANJI_AVX2 inline __m128i NumbersOf(__m256i low, __m256i high) {
  const __m256i lastWords = _mm256_setr_epi32(3, 7, 3, 7, 3, 7, 3, 7);
  return _mm_unpacklo_epi64(_mm256_castsi256_si128(_mm256_permutevar8x32_epi32(low, lastWords)),
                            _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(high, lastWords)));
}

// One bit for each of four 32-bit words whose top bit is set.
REFKANJI_AVX2 inline unsigned WordTops(__m128i v) {
  return static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(v)));
}

// A table of four 32-bit words looked up by `more` (0..3) in each word.
REFKANJI_AVX2 inline __m128i Pick(__m128i more, int e0, int e1, int e2, int e3) {
  return _mm_castps_si128(
      _mm_permutevar_ps(_mm_castsi128_ps(_mm_setr_epi32(e0, e1, e2, e3)), more));
}

// Stage 5: each number's UTF-8, the first byte lowest, and its length less
// one (`more`): by that length, how far each byte's bits lie in the
// number, which of them it takes, and its marker bits. In the example:
// E3 81 82 and 2, 41 and 0, F0 9F 98 80 and 3.
REFKANJI_AVX2 inline __m128i Utf8Of(__m128i values, __m128i& more) {
  more = _mm_sub_epi32(_mm_setzero_si128(),
                       _mm_add_epi32(_mm_add_epi32(_mm_cmpgt_epi32(values, _mm_set1_epi32(0x7F)),
                                                   _mm_cmpgt_epi32(values, _mm_set1_epi32(0x7FF))),
                                     _mm_cmpgt_epi32(values, _mm_set1_epi32(0xFFFF))));
  // The first byte's bits from 0, 6, 12 or 18; the second's and third's
  // likewise; the fourth's from 0.
  const __m128i first = _mm_srlv_epi32(values, Pick(more, 0, 6, 12, 18));
  const __m128i second = _mm_srlv_epi32(values, Pick(more, 0, 0, 6, 12));
  const __m128i third = _mm_srlv_epi32(values, Pick(more, 0, 0, 0, 6));
  // Each byte's bits kept to it before they are put together.
  const __m128i byte = _mm_set1_epi32(0xFF);
  const __m128i spread = _mm_or_si128(
      _mm_or_si128(_mm_and_si128(first, byte), _mm_slli_epi32(_mm_and_si128(second, byte), 8)),
      _mm_or_si128(_mm_slli_epi32(_mm_and_si128(third, byte), 16), _mm_slli_epi32(values, 24)));
  const __m128i payloads = Pick(more, 0x0000007F, 0x00003F1F, 0x003F3F0F, 0x3F3F3F07);
  const __m128i markers = Pick(more, 0, 0x000080C0, 0x008080E0, static_cast<int>(0x808080F0));
  return _mm_or_si128(_mm_and_si128(spread, payloads), markers);
}

// Four 32-bit words, all ones where `lanes` has the word's bit.
REFKANJI_AVX2 inline __m128i WordsOfLanes(unsigned lanes) {
  const __m128i bits = _mm_setr_epi32(1, 2, 4, 8);
  return _mm_cmpeq_epi32(_mm_and_si128(_mm_set1_epi32(static_cast<int>(lanes)), bits), bits);
}

// Reads the four references whose "&#" start at the listed offsets `at`
// from a block, which has `rest` bytes up to the line's end, into entries
// k..k+3 of the readings. The number text of each is the 16 bytes behind
// "&#", up to the first ";". The rare forms are left to the general
// steps: no ";" among the 16 bytes, a minus sign, a surrogate half (which
// may join the one before).
REFKANJI_AVX2 inline void ReadFourReferences(const Byte* block, std::size_t rest,
                                             const std::uint32_t* at, Readings& r, unsigned k) {
  const NumberTexts x = LoadNumberTexts(block, rest, at);
  const TextForms forms = ReadForms(x);
  // Each text's bytes before its ";", and where its digits start (16
  // where it has none). In the example: 5, 2, 8, 2; 1, 0, 3, 16.
  std::uint32_t counts = 0, firsts = 0, hexes = 0;
  for (int i = 0; i < 4; ++i) {
    const unsigned shift = 16 * i;
    counts |= static_cast<std::uint32_t>(_mm_popcnt_u32(
                  static_cast<std::uint32_t>(forms.beforeSemicolon >> shift & 0xFFFF)))
              << (8 * i);
    firsts |= _tzcnt_u32(static_cast<std::uint32_t>(forms.digits >> shift & 0xFFFF) | 0x10000)
              << (8 * i);
    hexes |= static_cast<std::uint32_t>(forms.hex >> shift & 0xFF) << (8 * i);
  }
  const LaneBytes count = SpreadOverLanes(counts);
  const LaneBytes first = SpreadOverLanes(firsts);
  const LaneBytes hex = SpreadOverLanes(hexes);
  unsigned tooLongLow, tooLongHigh;
  const __m256i low = JoinDigits(AlignDigits(x.low, count.low, first.low), hex.low, tooLongLow);
  const __m256i high =
      JoinDigits(AlignDigits(x.high, count.high, first.high), hex.high, tooLongHigh);
  const __m128i values = NumbersOf(low, high);
  const unsigned tooLong = tooLongLow | tooLongHigh << 2;
  // Beyond 10FFFF: its top bits, or its top bit, set.
  const unsigned large =
      WordTops(_mm_cmpgt_epi32(values, _mm_set1_epi32(kLastCharacter))) | WordTops(values);
  const unsigned surrogates = WordTops(
      _mm_cmpeq_epi32(_mm_and_si128(values, _mm_set1_epi32(~0x7FF)), _mm_set1_epi32(0xD800)));
  const unsigned valid = forms.wellFormed & ~(tooLong | large);
  const unsigned rare = forms.rare | (valid & surrogates);
  __m128i more;
  const __m128i utf8 = Utf8Of(values, more);

  // In the example: consumed 8, 5, 11, 5; written 8, 5, 11, 0; length 3,
  // 1, 4, kRare.
  auto store = [&](std::uint32_t* to, __m128i four) {
    _mm_store_si128(reinterpret_cast<__m128i*>(to + k), four);
  };
  store(r.utf8, utf8);
  const __m128i consumed =
      _mm_add_epi32(_mm_cvtepu8_epi32(_mm_cvtsi32_si128(static_cast<int>(counts))),
                    _mm_set1_epi32(kReferenceFrame));
  store(r.consumed, consumed);
  store(r.written, _mm_and_si128(WordsOfLanes(valid), consumed));
  const __m128i length = _mm_and_si128(WordsOfLanes(valid), _mm_add_epi32(more, _mm_set1_epi32(1)));
  store(r.length, _mm_blendv_epi8(length, _mm_set1_epi32(kRare), WordsOfLanes(rare)));
}

// ReadBlockWith this tier's lister and reader.
REFKANJI_AVX2 inline unsigned ReadBlock(const Byte* block, std::size_t rest, std::uint32_t* list,
                                        Readings& readings) {
  return ReadBlockWith<ListReferences, ReadFourReferences>(block, rest, list, readings);
}

}  // namespace refkanji::avx2

#endif
