// Step 1 of the CP932 byte path with AVX2: the references of each block
// of the line are listed and read four at a time as in the UTF-8 step 1
// (reference_reading_avx2.h, reference_walk.h); the text between them is
// taken 32 bytes at a time. A vector of ASCII is copied whole; in any
// other, with no branch on its characters' kinds:
// - which bytes are second bytes of pairs follows from the bytes that may
//   lead one (cp932_second_bytes.h);
// - each place's index into the forms table (cp932_utf8_forms.h), as if
//   a character started there, is made for all 32 places at once;
// - the characters' forms are then looked up one after another, walking
//   the places where they start, each stored whole.
#include "bytepath/kernels/avx2/cp932_avx2.h"

#if REFKANJI_X86_KERNELS

#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "bytepath/kernels/avx2/reference_reading_avx2.h"
#include "bytepath/kernels/cp932_second_bytes.h"
#include "bytepath/kernels/cp932_utf8_forms.h"
#include "bytepath/kernels/reference_walk.h"
#include "bytepath/utf8_reference_steps.h"
#include "codec/cp932_table.h"

namespace refkanji {

namespace {

constexpr unsigned kVectorBytes = 32;
// A vector is read from the line itself while this many bytes are left:
// the pair its last byte may begin reads one more. Nearer the end, the
// rest is copied into a padded vector first, so that nothing at or past
// the line's end is read.
constexpr std::ptrdiff_t kVectorsWhileLeft = kVectorBytes + 1;

// Writes the characters that start at `starts` of the vector, each
// place's form index in `index`; null for an undefined pair. The last
// form is stored in three bytes, every other in four (the next
// character's room covers the fourth), so nothing is written at or past
// three bytes for each byte read.
REFKANJI_AVX2 inline char* PutCharacters(std::uint32_t starts, const std::uint16_t* index,
                                         char* out) {
  unsigned i = _tzcnt_u32(starts);
  for (;;) {
    const std::uint32_t form = cp932::kUtf8Forms[index[i]];
    if (form == 0) return nullptr;
    starts = _blsr_u32(starts);
    if (starts == 0) {
      const auto twoBytes = static_cast<std::uint16_t>(form);
      std::memcpy(out, &twoBytes, 2);
      out[2] = static_cast<char>(form >> 16);
      return out + (form >> 24);
    }
    std::memcpy(out, &form, 4);
    out += form >> 24;
    i = _tzcnt_u32(starts);
  }
}

// Writes the text of the `count` bytes at p (bytes past them are
// readable, up to 33 in all), starting on a character, and sets
// `consumed` to the bytes it took: one more than `count` where a pair
// begins at its last byte. Null for an undefined pair among them.
// kInLine: p lies in the line with 33 bytes or more left, so that the
// output has room for a whole vector of ASCII.
template <bool kInLine>
[[gnu::always_inline]] REFKANJI_AVX2 inline char* ConvertVector(const Byte* p, unsigned count,
                                                                char* out, unsigned& consumed) {
  const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  const std::uint32_t text = _bzhi_u32(~0u, count);
  const auto high = static_cast<std::uint32_t>(_mm256_movemask_epi8(v));
  if ((high & text) == 0) {
    if (kInLine || count == kVectorBytes)
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), v);
    else
      std::memcpy(out, p, count);
    consumed = count;
    return out + count;
  }
  // b ^ 20 moves the lead bytes to A1..DC; less A1, to 0..3B.
  const __m256i moved = _mm256_xor_si256(v, avx2::SameBytes(0x20));
  const __m256i row = _mm256_sub_epi8(moved, avx2::SameBytes(0xA1));
  const __m256i mayLeadBytes =
      _mm256_cmpeq_epi8(_mm256_min_epu8(row, avx2::SameBytes(cp932::kLeadRows - 1)), row);
  const std::uint32_t mayLead =
      static_cast<std::uint32_t>(_mm256_movemask_epi8(mayLeadBytes)) & text;
  const auto second = static_cast<std::uint32_t>(cp932::SecondBytes(mayLead));
  const std::uint32_t starts = text & ~second;
  // Where a byte may lead a pair, the index is its row + 1 above the byte
  // behind it; elsewhere the byte itself. Only the places where
  // characters start are read.
  const __m256i behind = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 1));
  const __m256i lows = _mm256_permute4x64_epi64(_mm256_blendv_epi8(v, behind, mayLeadBytes), 0xD8);
  const __m256i highs = _mm256_permute4x64_epi64(
      _mm256_and_si256(mayLeadBytes, _mm256_sub_epi8(moved, avx2::SameBytes(0xA0))), 0xD8);
  alignas(32) std::uint16_t index[kVectorBytes];
  _mm256_store_si256(reinterpret_cast<__m256i*>(index), _mm256_unpacklo_epi8(lows, highs));
  _mm256_store_si256(reinterpret_cast<__m256i*>(index + 16), _mm256_unpackhi_epi8(lows, highs));
  // A pair begun at the text's last byte ends behind it. Where that byte
  // is the "&" of a reference, or the padding past the line's end, the
  // pair is undefined.
  consumed = count + ((mayLead & ~second) >> (count - 1) & 1);
  return PutCharacters(starts, index, out);
}

// Turns the n bytes of text at p, which start on a character and hold no
// reference, in a line that ends at `end`, into UTF-8 at `out`; null
// when they end in a lead byte or hold an undefined pair.
REFKANJI_AVX2 char* ConvertText(const Byte* p, std::size_t n, const Byte* end, char* out) {
  while (n != 0) {
    const unsigned count = n < kVectorBytes ? static_cast<unsigned>(n) : kVectorBytes;
    unsigned consumed;
    if (end - p >= kVectorsWhileLeft) {
      out = ConvertVector<true>(p, count, out, consumed);
    } else {
      alignas(32) Byte padded[kVectorsWhileLeft + kVectorBytes] = {};
      std::memcpy(padded, p, static_cast<std::size_t>(end - p));
      out = ConvertVector<false>(padded, count, out, consumed);
    }
    // A pair its last byte begins would reach past the text.
    if (!out || consumed > n) return nullptr;
    p += consumed;
    n -= consumed;
  }
  return out;
}

}  // namespace

REFKANJI_AVX2 char* DecodeReferencesCp932Avx2(std::string_view whole, char* out, const SafeChars&) {
  return reference_reading::DecodeCp932ByBlocks<avx2::ReadBlock, ConvertText>(whole, out);
}

}  // namespace refkanji

#endif
