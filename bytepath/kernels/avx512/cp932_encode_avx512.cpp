// Step 3 of the CP932 byte path with AVX-512 (BW, VL, VBMI2, BMI2): the
// line is read 64 bytes at a time. The code unit of every character that
// starts in the vector is computed at once, the vector cut before a
// four-byte form (two references, written one at a time). The units are packed 16 at a time, their bits
// gathered from the repertoire and their bytes from the code page's
// table; the one or two bytes of each character are then packed into
// the output together, and a character that needs a reference is written
// between the packed runs. Runs of printable ASCII are copied whole where
// the repertoire holds all of it.
#include "bytepath/kernels/avx512/cp932_avx512.h"

#if REFKANJI_X86_KERNELS

#include "bytepath/kernels/avx512/avx512_intrinsics.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "bytepath/kernels/avx512/utf8_avx512_steps.h"
#include "bytepath/utf8_reference_steps.h"
#include "codec/cp932_table.h"
#include "codec/safe_chars.h"

namespace refkanji {

namespace {

// Writes "&#xHHHH;" for `unit`.
REFKANJI_AVX512 inline char* PutReference(std::uint32_t unit, char* out) {
  const std::uint64_t text = avx512::ReferenceWord(unit);
  std::memcpy(out, &text, sizeof text);
  return out + sizeof text;
}

// Writes the characters of up to 16 code units, the lanes `lanes` of
// `units` (32 bits each, in the order of the line): each member the code
// page carries as its byte or pair, every other as a reference.
REFKANJI_AVX512 inline char* PutUnits(__m512i units, std::uint32_t lanes, const std::uint32_t* words,
                                      char* out) {
  const __m512i bits = _mm512_i32gather_epi32(_mm512_srli_epi32(units, 5), words, 4);
  const __mmask16 members = _mm512_test_epi32_mask(
      _mm512_srlv_epi32(bits, _mm512_and_si512(units, _mm512_set1_epi32(31))), _mm512_set1_epi32(1));
  // ASCII is carried as itself; the others' bytes are read from the
  // table as the low half of a 32-bit word at the entry, so the last
  // entry, FFFF (which the code page does not carry), is never read, to
  // stay within the table.
  const __mmask16 wide = _mm512_cmpge_epu32_mask(units, _mm512_set1_epi32(0x80));
  const __mmask16 fetch =
      members & wide & _mm512_cmplt_epu32_mask(units, _mm512_set1_epi32(0xFFFF));
  const __m512i table = _mm512_and_si512(
      _mm512_mask_i32gather_epi32(units, fetch, units, cp932::kUnitBytes.data(), 2),
      _mm512_set1_epi32(0xFFFF));
  const __mmask16 carried = static_cast<__mmask16>(~wide) |
                            (fetch & _mm512_test_epi32_mask(table, _mm512_set1_epi32(0xFFFF)));
  const std::uint32_t bad = lanes & ~static_cast<std::uint32_t>(members & carried);
  // Two bytes for each unit: a pair lead byte first, a single byte and
  // nothing.
  __m256i bytes = _mm512_cvtepi32_epi16(table);
  const __mmask16 pairs = _mm256_cmpgt_epu16_mask(bytes, _mm256_set1_epi16(0xFF));
  bytes = _mm256_mask_shldi_epi16(bytes, pairs, bytes, bytes, 8);
  const std::uint32_t kept = 0x55555555u | _pdep_u32(pairs, 0xAAAAAAAAu);
  std::uint32_t todo = lanes;
  for (;;) {
    const std::uint32_t badLeft = bad & todo;
    const std::uint32_t run = badLeft != 0 ? todo & (_blsi_u32(badLeft) - 1) : todo;
    if (run != 0) {
      const std::uint32_t keep = kept & (_pdep_u32(run, 0x55555555u) * 3);
      const auto n = static_cast<unsigned>(_mm_popcnt_u32(keep));
      _mm256_mask_storeu_epi8(out, _bzhi_u32(~0u, n), _mm256_maskz_compress_epi8(keep, bytes));
      out += n;
    }
    if (badLeft == 0) return out;
    const unsigned k = _tzcnt_u32(badLeft);
    const auto unit = static_cast<std::uint32_t>(_mm_cvtsi128_si32(
        _mm512_castsi512_si128(_mm512_permutexvar_epi32(_mm512_set1_epi32(static_cast<int>(k)), units))));
    out = PutReference(unit, out);
    todo &= ~((2u << k) - 1);
  }
}

}  // namespace

REFKANJI_AVX512 char* EncodeReferencesCp932CheckedAvx512(std::string_view whole, char* out,
                                                         const SafeChars& safeChars) {
  const std::uint32_t* const words = safeChars.Words().data();
  const bool printableAscii = safeChars.PrintableAsciiOnly();
  whole = WithoutByteOrderMark(whole);
  const auto* p = reinterpret_cast<const Byte*>(whole.data());
  const Byte* const end = p + whole.size();
  // The output never runs ahead of eight bytes for each byte of the line
  // read, so every masked store below stays within the capacity.
  while (p != end) {
    const auto left = static_cast<std::size_t>(end - p);
    const std::uint64_t in = avx512::FirstBytes(left);
    __m512i v0, v1, v2;
    if (left >= 66) {
      v0 = _mm512_loadu_si512(p);
      v1 = _mm512_loadu_si512(p + 1);
      v2 = _mm512_loadu_si512(p + 2);
    } else {
      v0 = _mm512_maskz_loadu_epi8(in, p);
      v1 = _mm512_maskz_loadu_epi8(avx512::FirstBytes(left - 1), p + 1);
      v2 = _mm512_maskz_loadu_epi8(left >= 2 ? avx512::FirstBytes(left - 2) : 0, p + 2);
    }
    if (printableAscii) {
      // 20..7E, then a run of them copied whole where it pays to skip the
      // lookups.
      const std::uint64_t printable = _mm512_mask_cmplt_epu8_mask(
          in, _mm512_sub_epi8(v0, _mm512_set1_epi8(0x20)), _mm512_set1_epi8(0x5F));
      const auto run = static_cast<unsigned>(_tzcnt_u64(~printable));
      if (run >= 8 || run == left) {
        _mm512_mask_storeu_epi8(out, _bzhi_u64(~0ull, run), v0);
        p += run;
        out += run;
        continue;
      }
    }
    const std::uint64_t leads2 =
        _mm512_cmpeq_epi8_mask(_mm512_and_si512(v0, _mm512_set1_epi8(static_cast<char>(0xE0))),
                               _mm512_set1_epi8(static_cast<char>(0xC0)));
    const std::uint64_t leads3 =
        _mm512_cmpeq_epi8_mask(_mm512_and_si512(v0, _mm512_set1_epi8(static_cast<char>(0xF0))),
                               _mm512_set1_epi8(static_cast<char>(0xE0)));
    const std::uint64_t leads4 = _mm512_cmpge_epu8_mask(v0, _mm512_set1_epi8(static_cast<char>(0xF0)));
    const std::uint64_t ascii = _mm512_cmplt_epu8_mask(v0, _mm512_set1_epi8(static_cast<char>(0x80)));
    // The vector stops before a four-byte form. A character its end
    // splits is read whole all the same, its bytes loaded at +1 and +2;
    // the next vector starts on its continuation bytes, which start
    // nothing.
    const auto taken = static_cast<unsigned>(_tzcnt_u64(leads4));
    if (taken == 0) {
      // Beyond FFFF: both surrogate halves, which no code page carries.
      std::uint32_t high, low;
      PairOf(p, high, low);
      out = PutReference(low, PutReference(high, out));
      p += 4;
      continue;
    }
    const std::uint64_t starts = (ascii | leads2 | leads3) & _bzhi_u64(in, taken);
    for (int h = 0; h < 2; ++h) {
      const auto halfStarts = static_cast<std::uint32_t>(starts >> (32 * h));
      if (halfStarts == 0) continue;
      const __m512i units = _mm512_mask_mov_epi16(
          avx512::UnitsOfHalf(v0, v1, v2, h, static_cast<std::uint32_t>(leads3 >> (32 * h))),
          static_cast<std::uint32_t>(ascii >> (32 * h)), avx512::WordsOfHalf(v0, h));
      const __m512i packed = _mm512_maskz_compress_epi16(halfStarts, units);
      const auto count = static_cast<unsigned>(_mm_popcnt_u32(halfStarts));
      out = PutUnits(_mm512_cvtepu16_epi32(_mm512_castsi512_si256(packed)),
                     _bzhi_u32(0xFFFF, count), words, out);
      if (count > 16)
        out = PutUnits(_mm512_cvtepu16_epi32(_mm512_extracti64x4_epi64(packed, 1)),
                       _bzhi_u32(0xFFFF, count - 16), words, out);
    }
    p += taken < left ? taken : left;
  }
  return out;
}

}  // namespace refkanji

#endif
