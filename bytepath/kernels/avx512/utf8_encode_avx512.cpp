// Step 3 of the byte path with AVX-512 (BW, VL, VBMI2): the line is read
// in blocks of kBlockBytes. The places of the characters that are written
// as references are listed first, 64 bytes at a time: the two- and
// three-byte characters of a vector are looked up in the repertoire
// together, their code units packed and their bits gathered from the
// repertoire 16 at a time. Then the text between the listed characters is
// copied and each of them written as references, with no branch on its
// length.
//
// Listing a whole block before writing any of it keeps the lookups of
// one vector from waiting on the writing of the one before, and keeps a
// branch of the writing guessed wrong from throwing lookups away.
#include "bytepath/kernels/avx512/utf8_avx512.h"

#if REFKANJI_X86_KERNELS

#include "bytepath/kernels/avx512/avx512_intrinsics.h"

#include <cstddef>
#include <cstdint>

#include "bytepath/kernels/avx512/utf8_avx512_steps.h"
#include "bytepath/utf8_reference_steps.h"
#include "codec/safe_chars.h"

namespace refkanji {

namespace {

// The length of a UTF-8 form by its lead byte's top four bits.
constexpr unsigned char kLengthOfLead[16] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 3, 4};

// Whether each two- or three-byte character that starts in half `h` of a
// vector is a member of the repertoire whose `words` these are: bit k for
// the character at byte 32 * h + k. `v0`, `v1`, `v2`: the vector's bytes
// from its start, one and two bytes on.
REFKANJI_AVX512 inline std::uint32_t MembersOfHalf(__m512i v0, __m512i v1, __m512i v2, int h,
                                                   std::uint32_t leads, std::uint32_t threeByteLeads,
                                                   const std::uint32_t* words) {
  if (leads == 0) return 0;
  const __m512i units = avx512::UnitsOfHalf(v0, v1, v2, h, threeByteLeads);
  // Those of the leads packed together, at most 16 (a lead takes two
  // bytes at least), and their bits read from the repertoire at once.
  const __m512i packed =
      _mm512_cvtepu16_epi32(_mm512_castsi512_si256(_mm512_maskz_compress_epi16(leads, units)));
  const __m512i bits = _mm512_i32gather_epi32(_mm512_srli_epi32(packed, 5), words, 4);
  const __mmask16 members = _mm512_test_epi32_mask(
      _mm512_srlv_epi32(bits, _mm512_and_si512(packed, _mm512_set1_epi32(31))), _mm512_set1_epi32(1));
  return _pdep_u32(members, leads);
}

// The places where the characters start that are written as references,
// in the 64 bytes at p (fewer where the line has `left` < 64): control
// characters and 7F, four-byte forms, and the two- and three-byte ones
// outside the repertoire whose `words` these are. A character that
// starts in the vector may end past it: its bytes there are read too.
REFKANJI_AVX512 inline std::uint64_t OutsideOfVector(const Byte* p, std::size_t left,
                                                     const std::uint32_t* words) {
  const auto [v0, v1, v2] = avx512::LoadWithTwoBehind(p, left);
  const std::uint64_t in = avx512::FirstBytes(left);
  const auto [leads2, leads3, leads4] = avx512::LeadsOf(v0);
  const std::uint64_t controls =
      _mm512_cmplt_epu8_mask(v0, _mm512_set1_epi8(0x20)) | _mm512_cmpeq_epi8_mask(v0, _mm512_set1_epi8(0x7F));
  const std::uint64_t leads = (leads2 | leads3) & in;
  const std::uint64_t members =
      MembersOfHalf(v0, v1, v2, 0, static_cast<std::uint32_t>(leads),
                    static_cast<std::uint32_t>(leads3), words) |
      static_cast<std::uint64_t>(MembersOfHalf(v0, v1, v2, 1, static_cast<std::uint32_t>(leads >> 32),
                                               static_cast<std::uint32_t>(leads3 >> 32), words))
          << 32;
  return ((controls | leads4) & in) | (leads & ~members);
}

// The line is listed and written a block at a time, so that the list
// stays small.
constexpr std::size_t kBlockBytes = 2048;
// Every byte of a block may be listed (control characters), and a vector
// writes its entries sixteen at a time.
constexpr std::size_t kListCapacity = kBlockBytes + 16;

// Copies the text from q up to the character at c, which is written as
// references, then writes them; q moves past the character.
REFKANJI_AVX512 inline char* WriteOutside(const Byte* c, const Byte* end, const Byte*& q, char* out) {
  avx512::CopyText(q, static_cast<std::size_t>(c - q), end, out);
  out += c - q;
  const unsigned length = kLengthOfLead[*c >> 4];
  const auto bytes = static_cast<std::uint32_t>(
      _mm_cvtsi128_si32(_mm_maskz_loadu_epi8(static_cast<__mmask16>(_bzhi_u32(0xF, length)), c)));
  const std::uint32_t unit =
      _pext_u32(__builtin_bswap32(bytes) >> (32 - 8 * length), kUtf8PayloadBits[length]);
  // Beyond FFFF: the two halves of its surrogate pair.
  const std::uint32_t pair = length == 4 ? 1 : 0;
  const std::uint32_t first = pair ? 0xD800 + ((unit - 0x10000) >> 10) : unit;
  const __m128i text = _mm_set_epi64x(static_cast<long long>(avx512::ReferenceWord(0xDC00 | (unit & 0x3FF))),
                                      static_cast<long long>(avx512::ReferenceWord(first)));
  // Sixteen bytes fit where the line has two left: the capacity is eight
  // for each byte of the line.
  if (end - c >= 2) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), text);
  } else {
    _mm_mask_storeu_epi8(out, 0xFF, text);
  }
  q = c + length;
  return out + 8 + 8 * pair;
}

}  // namespace

REFKANJI_AVX512 char* EncodeReferencesUtf8CheckedAvx512(std::string_view whole, char* out,
                                                        const SafeChars& safeChars) {
  const std::uint32_t* const words = safeChars.Words().data();
  whole = WithoutByteOrderMark(whole);
  const auto* line = reinterpret_cast<const Byte*>(whole.data());
  const std::size_t size = whole.size();
  const Byte* const end = line + size;
  const Byte* q = line;  // the text not yet written starts here
  if (size <= 64) {
    // A line of one vector: written straight from its mask, as a list
    // would only put a store and a load between the lookup and the
    // writing, with no other vector to look up meanwhile.
    for (std::uint64_t outside = size != 0 ? OutsideOfVector(line, size, words) : 0; outside != 0;
         outside = _blsr_u64(outside))
      out = WriteOutside(line + _tzcnt_u64(outside), end, q, out);
  } else {
    alignas(64) std::uint32_t list[kListCapacity];
    for (std::size_t from = 0; from < size; from += kBlockBytes) {
      // Offsets from the block, which fit the list's entries however long
      // the line.
      const Byte* const block = line + from;
      const std::size_t rest = size - from;
      unsigned n = 0;
      for (std::size_t at = 0; at < rest && at < kBlockBytes; at += 64)
        n += avx512::ListPlaces(OutsideOfVector(block + at, rest - at, words),
                                static_cast<std::uint32_t>(at), list + n);
      for (unsigned k = 0; k < n; ++k) out = WriteOutside(block + list[k], end, q, out);
    }
  }
  avx512::CopyText(q, static_cast<std::size_t>(end - q), end, out);
  return out + (end - q);
}

}  // namespace refkanji

#endif
