// Step 1 of the CP932 byte path with AVX-512 (BW, VL, VBMI, VBMI2): the
// references of each block of the line are listed and read four at a
// time as in the UTF-8 step 1 (reference_reading_avx512.h,
// reference_walk.h); the text between them is turned from the code page
// into UTF-8 64 bytes at a time, with no branch on its characters. A
// short line dense in references is turned into UTF-8 whole the same way
// and then decoded by the UTF-8 step 1. The text:
// - which bytes are second bytes of pairs follows from the bytes that may
//   lead one (cp932_second_bytes.h);
// - each character's index into the forms table (cp932_utf8_forms.h) is
//   made where it starts, and the indices of the characters packed
//   together;
// - their forms are gathered 16 at a time, and the bytes of the forms
//   packed into the output.
//
// The worked example followed through the stages: the text "aあ" (61 82
// A0), then ASCII.
#include "bytepath/kernels/avx512/cp932_avx512.h"

#if REFKANJI_X86_KERNELS

#include "bytepath/kernels/avx512/reference_reading_avx512.h"
#include "bytepath/kernels/avx512/utf8_avx512.h"
#include "bytepath/cp932_kernels.h"
#include "bytepath/kernels/reference_walk.h"
#include "bytepath/kernels/cp932_second_bytes.h"
#include "bytepath/kernels/cp932_utf8_forms.h"
#include "codec/cp932_table.h"

namespace refkanji {

namespace {

using namespace avx512;

// In each 32-bit word, its top byte in every byte: a form's count of
// bytes beside each of them.
REFKANJI_AVX512 inline __m512i CountsOfForms(__m512i forms) {
  const __m512i topBytes = _mm512_set4_epi32(0x0F0F0F0F, 0x0B0B0B0B, 0x07070707, 0x03030303);
  return _mm512_shuffle_epi8(forms, topBytes);
}

// Stage 4: writes the first `inGroup` of 16 forms at `out`, the bytes
// below each form's count packed. In the example: 61 E3 82 81.
[[gnu::always_inline]] REFKANJI_AVX512 inline char* PutForms(__m512i forms, unsigned inGroup,
                                                             char* out) {
  const __m512i placesInWord = _mm512_set1_epi32(0x03020100);
  const std::uint64_t keep = _mm512_cmplt_epu8_mask(placesInWord, CountsOfForms(forms)) &
                             _bzhi_u64(~0ull, 4 * inGroup);
  const auto n = static_cast<unsigned>(_mm_popcnt_u64(keep));
  _mm512_mask_storeu_epi8(out, _bzhi_u64(~0ull, n), _mm512_maskz_compress_epi8(keep, forms));
  return out + n;
}

// Writes the forms of group G (16 characters) of the packed indices at
// `out`; null for an undefined pair among them. `count`: how many
// characters the indices hold.
template <int G>
[[gnu::always_inline]] REFKANJI_AVX512 inline char* PutGroup(__m512i lows, __m512i highs,
                                                             unsigned count, char* out) {
  const unsigned inGroup = count - 16 * G < 16 ? count - 16 * G : 16;
  // Stage 3: the index of each character, its form gathered. In the
  // example: 61 (form 01000061) and 0182A0 (form 038182E3).
  const __m512i index =
      _mm512_or_si512(_mm512_cvtepu8_epi32(_mm512_extracti32x4_epi32(lows, G)),
                      _mm512_slli_epi32(_mm512_cvtepu8_epi32(_mm512_extracti32x4_epi32(highs, G)), 8));
  // Only the group's characters are loaded.
  const auto lanes = static_cast<__mmask16>(_bzhi_u32(0xFFFF, inGroup));
  const __m512i forms = _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), lanes, index,
                                                    cp932::kUtf8Forms.data(), 4);
  if (_mm512_mask_cmpeq_epi32_mask(lanes, forms, _mm512_setzero_si512()) != 0) return nullptr;
  return PutForms(forms, inGroup, out);
}

// Writes group G (16) of `count` characters in order, `chars` their
// bytes (where ASCII, their own), `wideChars` one bit for each that is
// not ASCII and `forms` the gathered forms of those, 16 at most.
template <int G>
[[gnu::always_inline]] REFKANJI_AVX512 inline char* PutMixedGroup(__m512i chars,
                                                                  std::uint64_t wideChars,
                                                                  __m512i forms, unsigned count,
                                                                  char* out) {
  const unsigned inGroup = count - 16 * G < 16 ? count - 16 * G : 16;
  const auto before = static_cast<unsigned>(_mm_popcnt_u64(_bzhi_u64(wideChars, 16 * G)));
  const __m512i from = _mm512_add_epi32(
      _mm512_set1_epi32(static_cast<int>(before)),
      _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15));
  const __m512i ascii = _mm512_or_si512(_mm512_cvtepu8_epi32(_mm512_extracti32x4_epi32(chars, G)),
                                        _mm512_set1_epi32(1 << 24));
  const __m512i all = _mm512_mask_expand_epi32(ascii, static_cast<__mmask16>(wideChars >> (16 * G)),
                                               _mm512_permutexvar_epi32(from, forms));
  return PutForms(all, inGroup, out);
}

// Turns the n bytes of text at p, which start on a character, into UTF-8
// at `out`, which has room for three bytes for each; null when they end
// in a lead byte or hold an undefined pair. The bytes of a reference
// among them are ASCII and come out as they stand. The line's end is not
// needed: the loads are masked.
REFKANJI_AVX512 char* ConvertText(const Byte* p, std::size_t n, const Byte*, char* out) {
  while (n != 0) {
    unsigned m = n < 64 ? static_cast<unsigned>(n) : 64;
    std::uint64_t inside = _bzhi_u64(~0ull, m);
    const __m512i v = _mm512_maskz_loadu_epi8(inside, p);
    const std::uint64_t high = _mm512_movepi8_mask(v);
    if (high == 0) {
      _mm512_mask_storeu_epi8(out, inside, v);
      p += m;
      out += m;
      n -= m;
      continue;
    }
    // Stage 1: where the pairs are. b ^ 20 moves the lead bytes to
    // A1..DC. In the example: may lead 02, second bytes 04, leads 02,
    // starts 03 and the ASCII behind.
    const __m512i moved = _mm512_xor_si512(v, Bytes(0x20));
    const std::uint64_t mayLead = _mm512_cmple_epu8_mask(_mm512_sub_epi8(moved, Bytes(0xA1)),
                                                         Bytes(cp932::kLeadRows - 1)) & inside;
    const std::uint64_t second = cp932::SecondBytes(mayLead);
    std::uint64_t leads = mayLead & ~second;
    if (leads >> (m - 1) & 1) {
      if (m == n) return nullptr;  // a lead byte last in the text
      // The pair the vector's end cuts goes with the next vector.
      --m;
      inside >>= 1;
      leads &= inside;
    }
    const std::uint64_t starts = inside & ~second;
    // Stage 2: each character's index where it starts, packed: a pair's
    // row + 1 in the high byte and its second byte in the low one; any
    // other byte itself. In the example: lows 61 A0, highs 00 01.
    const __m512i behind = _mm512_permutexvar_epi8(_mm512_add_epi8(BytePlaces(), Bytes(1)), v);
    const auto count = static_cast<unsigned>(_mm_popcnt_u64(starts));
    const std::uint64_t wideStarts = starts & high;
    if (count > 16 && _mm_popcnt_u64(wideStarts) <= 16) {
      // Mostly ASCII: the others' forms gathered at once, and put in
      // their places among it.
      const __m512i wideLows =
          _mm512_maskz_compress_epi8(wideStarts, _mm512_mask_blend_epi8(leads, v, behind));
      const __m512i wideHighs =
          _mm512_maskz_compress_epi8(wideStarts, _mm512_maskz_sub_epi8(leads, moved, Bytes(0xA0)));
      const auto wideCount = static_cast<unsigned>(_mm_popcnt_u64(wideStarts));
      const __m512i index = _mm512_or_si512(
          _mm512_cvtepu8_epi32(_mm512_castsi512_si128(wideLows)),
          _mm512_slli_epi32(_mm512_cvtepu8_epi32(_mm512_castsi512_si128(wideHighs)), 8));
      const auto wideLanes = static_cast<__mmask16>(_bzhi_u32(0xFFFF, wideCount));
      const __m512i forms = _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), wideLanes, index,
                                                        cp932::kUtf8Forms.data(), 4);
      if (_mm512_mask_cmpeq_epi32_mask(wideLanes, forms, _mm512_setzero_si512()) != 0)
        return nullptr;
      const __m512i chars = _mm512_maskz_compress_epi8(starts, v);
      const std::uint64_t wideChars = _pext_u64(wideStarts, starts);
      out = PutMixedGroup<0>(chars, wideChars, forms, count, out);
      out = PutMixedGroup<1>(chars, wideChars, forms, count, out);
      if (count > 32) out = PutMixedGroup<2>(chars, wideChars, forms, count, out);
      if (count > 48) out = PutMixedGroup<3>(chars, wideChars, forms, count, out);
      p += m;
      n -= m;
      continue;
    }
    const __m512i lows = _mm512_maskz_compress_epi8(starts, _mm512_mask_blend_epi8(leads, v, behind));
    const __m512i highs =
        _mm512_maskz_compress_epi8(starts, _mm512_maskz_sub_epi8(leads, moved, Bytes(0xA0)));
    out = PutGroup<0>(lows, highs, count, out);
    if (count > 16 && out) out = PutGroup<1>(lows, highs, count, out);
    if (count > 32 && out) out = PutGroup<2>(lows, highs, count, out);
    if (count > 48 && out) out = PutGroup<3>(lows, highs, count, out);
    if (!out) return nullptr;
    p += m;
    n -= m;
  }
  return out;
}

}  // namespace

namespace {

// A line no longer than this, with an "&" in every kDenseBytes or fewer
// on average, is turned into UTF-8 whole and then decoded by the UTF-8
// step 1: 64 bytes of text at a time, references and all, beat a
// reference and a short text at a time (8 to 10 % on the generated
// texts, a reference every 30 to 50 bytes). Its UTF-8 fits on the stack.
constexpr std::size_t kMostDenseLine = 4096;
constexpr std::size_t kDenseBytes = 64;

// How many "&" the n bytes at p hold.
REFKANJI_AVX512 inline std::size_t Ampersands(const Byte* p, std::size_t n) {
  std::size_t count = 0;
  for (std::size_t at = 0; at < n; at += 64) {
    const std::uint64_t in =
        n - at >= 64 ? ~0ull : _bzhi_u64(~0ull, static_cast<unsigned>(n - at));
    count += static_cast<std::size_t>(
        _mm_popcnt_u64(_mm512_cmpeq_epi8_mask(_mm512_maskz_loadu_epi8(in, p + at), Bytes('&'))));
  }
  return count;
}

}  // namespace

REFKANJI_AVX512 char* DecodeReferencesCp932Avx512(std::string_view whole, char* out,
                                                  const SafeChars& safeChars) {
  const auto* line = reinterpret_cast<const Byte*>(whole.data());
  const std::size_t size = whole.size();
  if (size <= kMostDenseLine && Ampersands(line, size) * kDenseBytes >= size) {
    // The same line in UTF-8 reads the same: a reference's bytes are ASCII
    // in both, none is a second byte of a pair, and no character of the
    // code page is U+FEFF or a surrogate half, which the UTF-8 step
    // treats apart. Its output is no longer than this UTF-8, which is
    // within this step's capacity.
    alignas(64) char text[kMaxDecodedBytesPerCp932Byte * kMostDenseLine];
    char* const end = ConvertText(line, size, line + size, text);
    if (!end) return nullptr;
    return DecodeReferencesUtf8CheckedAvx512(
        std::string_view(text, static_cast<std::size_t>(end - text)), out, safeChars);
  }
  return reference_reading::DecodeCp932ByBlocks<avx512::ReadBlock, ConvertText>(whole, out);
}

}  // namespace refkanji

#endif
