// Step 1 of the byte path with AVX-512 (BW, VL, VBMI, VBMI2): the line is
// read in pieces of kPiece bytes. Every "&#" of a piece is listed first,
// 64 bytes at a time; then the listed references are read four at a time,
// side by side in one vector, with no branch on their form; then the text
// between them and their characters are written out in order.
//
// The bench's mixed text holds one "&" in about 48 bytes in a dozen
// spellings. A parser that branches on each spelling, length and outcome
// spends most of its time on branches guessed wrong; one that reads each
// reference on its own, after the one before, waits on each in turn.
// Here the four readings share their vector steps and wait on nothing
// but the list.
#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "bytepath/cpu_features.h"
#include "bytepath/kernels/avx512/utf8_avx512_steps.h"
#include "bytepath/utf8_byte_path_kernels.h"
#include "bytepath/utf8_check.h"
#include "bytepath/utf8_reference_steps.h"

#if REFKANJI_AVX2_KERNELS

// GCC 12's AVX-512 headers hand an undefined vector to the builtins as the
// unused source of a mask, and then warn of it where they are inlined.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace refkanji {

namespace {

using Byte = unsigned char;

// The line is listed and written a piece at a time, so that the list
// stays small: a piece holds at most kPiece / 2 references.
constexpr std::size_t kPiece = 2048;
// The list's room: one piece's references, the 16 entries its last
// block may write past them, and copies of the last one that round a
// piece's list up to whole fours.
constexpr std::size_t kListRoom = kPiece / 2 + 16 + 4;

// Lists where each "&#" of the first `length` bytes of a piece starts,
// as offsets from the piece, which has `rest` bytes up to the line's end.
// Returns how many there are.
REFKANJI_AVX512 inline unsigned ListReferences(const Byte* piece, std::size_t rest, std::size_t length,
                                               std::uint32_t* list) {
  unsigned n = 0;
  for (std::size_t at = 0; at < length; at += 64) {
    // The bytes at `at` and the ones behind them, both kept within the line.
    const std::size_t left = rest - at;
    __m512i v, behind;
    if (left > 64) {
      v = _mm512_loadu_si512(piece + at);
      behind = _mm512_loadu_si512(piece + at + 1);
    } else {
      v = _mm512_maskz_loadu_epi8(_bzhi_u64(~0ull, static_cast<unsigned>(left)), piece + at);
      behind = _mm512_maskz_loadu_epi8(_bzhi_u64(~0ull, static_cast<unsigned>(left - 1)), piece + at + 1);
    }
    const __mmask64 starts = _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8('&')) &
                             _mm512_cmpeq_epi8_mask(behind, _mm512_set1_epi8('#'));
    n += avx512::ListPlaces(starts, static_cast<std::uint32_t>(at), list + n);
  }
  return n;
}

// Bit operations on four 16-bit fields of a 64-bit word at once, one
// field for each reference: its 16 bytes' bits of a mask.
constexpr std::uint64_t kFieldTops = 0x8000800080008000;
constexpr std::uint64_t kFieldOnes = 0x0001000100010001;
constexpr std::uint64_t kFieldLows = 0x7FFF7FFF7FFF7FFF;

// Each field minus one, with no borrow from the field above.
constexpr std::uint64_t FieldsMinusOne(std::uint64_t x) {
  return ((x | kFieldTops) - kFieldOnes) ^ (~x & kFieldTops);
}
// The bits of each field below its lowest set bit; all of them where the
// field is zero.
constexpr std::uint64_t BelowFirstOne(std::uint64_t x) { return ~x & FieldsMinusOne(x); }
// The top bit of each field that is not zero.
constexpr std::uint64_t NonzeroFields(std::uint64_t x) {
  return (((x & kFieldLows) + kFieldLows) | x) & kFieldTops;
}
// Each field that is not zero made all ones.
constexpr std::uint64_t SpreadNonzero(std::uint64_t x) {
  const std::uint64_t tops = NonzeroFields(x);
  return tops | (tops - (tops >> 15));
}

REFKANJI_AVX512 inline __m512i Bytes(int b) { return _mm512_set1_epi8(static_cast<char>(b)); }

// What the references of a piece read as, one entry for each in the list.
struct Readings {
  // The character's UTF-8, the first byte lowest, and its length: 0 when
  // the reference's text stays as it is, kRare when it is left to the
  // general steps.
  alignas(64) std::uint32_t utf8[kListRoom];
  alignas(64) std::uint32_t length[kListRoom];
  alignas(64) std::uint32_t consumed[kListRoom];  // its bytes, through the ";"
  alignas(64) std::uint32_t written[kListRoom];   // of them, the ones the character stands for
};
constexpr std::uint32_t kRare = 8;

// Reads the four references whose "&#" start at the listed offsets from
// a piece, which has `rest` bytes up to the line's end. The number text of each is the 16 bytes behind
// "&#", up to the first ";". The rare forms are left to the general
// steps: no ";" among the 16 bytes, a minus sign, a surrogate half (which
// may join the one before).
REFKANJI_AVX512 inline void ReadFourReferences(const Byte* piece, std::size_t rest, const std::uint32_t* at,
                                               Readings& r, unsigned k) {
  // The four texts, one in each 16-byte lane; beyond the line's end, zeros.
  __m512i x;
  if (at[3] + 18 <= rest) {
    x = _mm512_castsi128_si512(_mm_loadu_si128(reinterpret_cast<const __m128i*>(piece + at[0] + 2)));
    x = _mm512_inserti32x4(x, _mm_loadu_si128(reinterpret_cast<const __m128i*>(piece + at[1] + 2)), 1);
    x = _mm512_inserti32x4(x, _mm_loadu_si128(reinterpret_cast<const __m128i*>(piece + at[2] + 2)), 2);
    x = _mm512_inserti32x4(x, _mm_loadu_si128(reinterpret_cast<const __m128i*>(piece + at[3] + 2)), 3);
  } else {
    __m128i lane[4];
    for (int k = 0; k < 4; ++k) {
      const std::size_t left = rest - at[k] - 2;
      const auto mask =
          static_cast<__mmask16>(_bzhi_u32(0xFFFF, static_cast<unsigned>(left < 16 ? left : 16)));
      lane[k] = _mm_maskz_loadu_epi8(mask, piece + at[k] + 2);
    }
    x = _mm512_inserti32x4(_mm512_castsi128_si512(lane[0]), lane[1], 1);
    x = _mm512_inserti32x4(x, lane[2], 2);
    x = _mm512_inserti32x4(x, lane[3], 3);
  }
  const __m512i lower = _mm512_or_si512(x, Bytes(0x20));
  const std::uint64_t semicolons = _mm512_cmpeq_epi8_mask(x, Bytes(';'));
  const std::uint64_t blanks = _mm512_cmpeq_epi8_mask(x, Bytes(' '));
  const std::uint64_t decimal = _mm512_cmplt_epu8_mask(_mm512_sub_epi8(x, Bytes('0')), Bytes(10));
  const __mmask64 letters = _mm512_cmplt_epu8_mask(_mm512_sub_epi8(lower, Bytes('a')), Bytes(6));
  const std::uint64_t exes = _mm512_cmpeq_epi8_mask(lower, Bytes('x'));
  const std::uint64_t hexPrefixes = exes | _mm512_cmpeq_epi8_mask(x, Bytes('$'));
  const std::uint64_t pluses = _mm512_cmpeq_epi8_mask(x, Bytes('+'));
  const std::uint64_t zeros = _mm512_cmpeq_epi8_mask(x, Bytes('0'));
  const std::uint64_t minuses = _mm512_cmpeq_epi8_mask(x, Bytes('-'));

  // Each text's form, all four at once: the blanks, then its first byte,
  // which may start a prefix, then the digits up to the ";".
  const std::uint64_t beforeSemicolon = BelowFirstOne(semicolons);
  const std::uint64_t leadingBlanks = BelowFirstOne(~blanks);
  const std::uint64_t first = ~blanks & (((leadingBlanks & kFieldLows) << 1) | kFieldOnes);
  const std::uint64_t hexOne = first & hexPrefixes;                         // x X $
  const std::uint64_t hexTwo = ((first & zeros & kFieldLows) << 1) & exes;  // the x of 0x 0X
  const std::uint64_t prefix = leadingBlanks | hexOne | (first & pluses) | hexTwo | (hexTwo >> 1);
  const std::uint64_t digits = beforeSemicolon & ~prefix;
  const std::uint64_t hex = SpreadNonzero(hexOne | hexTwo);
  const std::uint64_t kind = decimal | (letters & hex);
  const std::uint64_t formTops = NonzeroFields(digits) & ~NonzeroFields(digits & ~kind);
  const std::uint64_t rareTops = (~NonzeroFields(semicolons) & kFieldTops) | NonzeroFields(first & minuses);

  // Each text's count of bytes before the ";", in each of its lane's bytes.
  const __m512i counts =
      _mm512_sad_epu8(_mm512_maskz_mov_epi8(beforeSemicolon, Bytes(1)), _mm512_setzero_si512());
  const __m512i number = _mm512_add_epi64(counts, _mm512_shuffle_epi32(counts, _MM_PERM_BADC));
  const __m512i lastWords = _mm512_setr_epi32(3, 7, 11, 15, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  const __m512i consumed = _mm512_add_epi64(number, _mm512_set1_epi64(3));
  const __m512i firstWords = _mm512_setr_epi32(0, 4, 8, 12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  const __m512i s = _mm512_shuffle_epi8(number, _mm512_setzero_si512());

  // Each lane's digit values moved to its end, zeros before them; the last
  // eight joined in pairs, fours, then one number, the rest must be zeros.
  const __m512i iota =
      _mm512_set_epi8(63, 62, 61, 60, 59, 58, 57, 56, 55, 54, 53, 52, 51, 50, 49, 48, 47, 46, 45, 44, 43, 42,
                      41, 40, 39, 38, 37, 36, 35, 34, 33, 32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20,
                      19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
  const __m512i low = _mm512_and_si512(x, Bytes(0x0F));
  const __m512i nibbles = _mm512_maskz_add_epi8(digits, low, _mm512_maskz_mov_epi8(letters, Bytes(9)));
  const __m512i within = _mm512_add_epi8(_mm512_and_si512(iota, Bytes(15)), s);
  const __m512i aligned =
      _mm512_maskz_permutexvar_epi8(_mm512_cmpgt_epu8_mask(within, Bytes(15)),
                                    _mm512_add_epi8(iota, _mm512_sub_epi8(s, Bytes(16))), nibbles);
  const unsigned hexWords = static_cast<unsigned>(_pext_u64(hex, 0x5555555555555555));
  const unsigned hexLanes = static_cast<unsigned>(_pext_u64(hex, 0x1111111111111111));
  const __m512i pairs = _mm512_maddubs_epi16(
      aligned, _mm512_mask_blend_epi8(hex, _mm512_set1_epi16(0x010A), _mm512_set1_epi16(0x0110)));
  const __m512i quads = _mm512_madd_epi16(
      pairs, _mm512_mask_blend_epi16(hexWords, _mm512_set1_epi32(0x00010064), _mm512_set1_epi32(0x00010100)));
  // In each lane: q0 q1 q2 q3; the number is q2 * 10^4 or 16^4, plus q3.
  const __m512i scaled = _mm512_mullo_epi32(
      quads, _mm512_mask_blend_epi32(
                 static_cast<__mmask16>(hexLanes),
                 _mm512_set_epi32(1, 10000, 0, 0, 1, 10000, 0, 0, 1, 10000, 0, 0, 1, 10000, 0, 0),
                 _mm512_set_epi32(1, 65536, 0, 0, 1, 65536, 0, 0, 1, 65536, 0, 0, 1, 65536, 0, 0)));
  const __m512i values = _mm512_add_epi32(scaled, _mm512_shuffle_epi32(scaled, _MM_PERM_CCCC));
  // The lane's number sits in its last word; its first two must be zeros.
  const unsigned high =
      _mm512_test_epi32_mask(quads, _mm512_set_epi32(0, 0, -1, -1, 0, 0, -1, -1, 0, 0, -1, -1, 0, 0, -1, -1));
  const unsigned large = _mm512_cmpgt_epu32_mask(values, _mm512_set1_epi32(0x10FFFF));
  const unsigned surrogates =
      _mm512_cmpeq_epi32_mask(_mm512_and_si512(values, _mm512_set1_epi32(~0x7FF)), _mm512_set1_epi32(0xD800));
  const unsigned valid =
      static_cast<unsigned>(_pext_u64(formTops, kFieldTops)) &
      ~static_cast<unsigned>(_pext_u32(high | (high >> 1), 0x1111) | _pext_u32(large, 0x8888));
  const unsigned rare =
      static_cast<unsigned>(_pext_u64(rareTops, kFieldTops)) | (valid & _pext_u32(surrogates, 0x8888));

  // The characters' UTF-8: by its length less one, which bits of the
  // number each byte takes (a number's word is the upper half of its
  // 64-bit element), which of them, and the marker bits.
  const auto validWords = static_cast<__mmask16>(_pdep_u32(valid, 0x8888));
  const __m512i ones = _mm512_set1_epi32(1);
  __m512i more = _mm512_maskz_mov_epi32(_mm512_cmpgt_epu32_mask(values, _mm512_set1_epi32(0x7F)), ones);
  more = _mm512_mask_add_epi32(more, _mm512_cmpgt_epu32_mask(values, _mm512_set1_epi32(0x7FF)), more, ones);
  more = _mm512_mask_add_epi32(more, _mm512_cmpgt_epu32_mask(values, _mm512_set1_epi32(0xFFFF)), more, ones);
  const __m512i taken = _mm512_multishift_epi64_epi8(
      _mm512_permutexvar_epi32(more, _mm512_setr_epi32(0x00000020, 0x00002026, 0x0020262C, 0x20262C32, 0, 0,
                                                       0, 0, 0, 0, 0, 0, 0, 0, 0, 0)),
      values);
  const __m512i utf8 = _mm512_ternarylogic_epi32(
      taken,
      _mm512_permutexvar_epi32(more, _mm512_setr_epi32(0x0000007F, 0x00003F1F, 0x003F3F0F, 0x3F3F3F07, 0, 0,
                                                       0, 0, 0, 0, 0, 0, 0, 0, 0, 0)),
      _mm512_permutexvar_epi32(
          more, _mm512_setr_epi32(0, 0x000080C0, 0x008080E0, static_cast<int>(0x808080F0), 0, 0, 0, 0, 0, 0,
                                  0, 0, 0, 0, 0, 0)),
      0xEA);  // (a & b) | c
  _mm_store_si128(reinterpret_cast<__m128i*>(r.utf8 + k),
                  _mm512_castsi512_si128(_mm512_permutexvar_epi32(lastWords, utf8)));
  const __m128i consumedFour = _mm512_castsi512_si128(_mm512_permutexvar_epi32(firstWords, consumed));
  _mm_store_si128(reinterpret_cast<__m128i*>(r.consumed + k), consumedFour);
  _mm_store_si128(reinterpret_cast<__m128i*>(r.written + k),
                  _mm_maskz_mov_epi32(static_cast<__mmask8>(valid), consumedFour));
  const __m512i length =
      _mm512_mask_mov_epi32(_mm512_maskz_add_epi32(validWords, more, ones),
                            static_cast<__mmask16>(_pdep_u32(rare, 0x8888)), _mm512_set1_epi32(kRare));
  _mm_store_si128(reinterpret_cast<__m128i*>(r.length + k),
                  _mm512_castsi512_si128(_mm512_permutexvar_epi32(lastWords, length)));
}

}  // namespace

REFKANJI_AVX512 char* DecodeReferencesUtf8CheckedAvx512(std::string_view whole, char* out) {
  whole = WithoutByteOrderMark(whole);
  const auto* line = reinterpret_cast<const Byte*>(whole.data());
  const std::size_t size = whole.size();
  const Byte* const end = line + size;
  char* const lineStart = out;
  const Byte* q = line;     // the text not yet written starts here
  const Byte* skip = line;  // no reference starts before this
  alignas(64) std::uint32_t list[kListRoom];
  Readings readings;
  for (std::size_t from = 0; from < size; from += kPiece) {
    // Offsets from the piece, which fit the list's entries however long
    // the line.
    const Byte* const piece = line + from;
    const std::size_t rest = size - from;
    const unsigned n = ListReferences(piece, rest, rest < kPiece ? rest : kPiece, list);
    if (n == 0) continue;
    // All of the piece's references read first, so that the processor
    // works on several fours at once; then written out in order.
    for (unsigned k = n; k % 4 != 0; ++k) list[k] = list[n - 1];
    for (unsigned k = 0; k < n; k += 4) ReadFourReferences(piece, rest, list + k, readings, k);
    for (unsigned k = 0; k < n; ++k) {
      const Byte* const a = piece + list[k];
      if (a < skip) [[unlikely]]
        continue;  // inside the text of the one before
      avx512::CopyText(q, static_cast<std::size_t>(a - q), end, out);
      out += a - q;
      const std::uint32_t length = readings.length[k];
      if (length == kRare) [[unlikely]] {
        char* written = out;
        q = reinterpret_cast<const Byte*>(DecodeReferenceAt(
            reinterpret_cast<const char*>(a), reinterpret_cast<const char*>(end), lineStart, written));
        out = written;
        skip = q;
        continue;
      }
      // The character; or nothing, and the reference's text goes out
      // with the text behind it. Four bytes are written where the line
      // has four from the "&": the output is no further into its room
      // than the "&" into the line, and what lies past the character is
      // written over later.
      if (end - a >= 4) {
        std::memcpy(out, &readings.utf8[k], 4);
      } else {
        _mm_mask_storeu_epi8(out, static_cast<__mmask16>(_bzhi_u32(0xF, length)),
                             _mm_cvtsi32_si128(static_cast<int>(readings.utf8[k])));
      }
      out += length;
      skip = a + readings.consumed[k];
      q = a + readings.written[k];
    }
  }
  avx512::CopyText(q, static_cast<std::size_t>(end - q), end, out);
  return out + (end - q);
}

REFKANJI_AVX512 char* DecodeReferencesUtf8Avx512(std::string_view line, char* out) {
  bool lowSurrogate;
  if (!CheckUtf8Avx512(line, lowSurrogate)) return nullptr;
  // A low half in three bytes may join the high half before it: the
  // baseline steps, which look at each character.
  if (lowSurrogate) return DecodeReferencesUtf8Baseline(line, out);
  return DecodeReferencesUtf8CheckedAvx512(line, out);
}

}  // namespace refkanji

#endif
