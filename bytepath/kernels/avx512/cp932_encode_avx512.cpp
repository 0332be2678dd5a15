// Step 3 of the CP932 byte path with AVX-512 (BW, VL, VBMI2, BMI2): the
// line is read 64 bytes at a time, a half of 32 bytes after the other.
// The code unit of every character that starts there is computed at
// once; those beyond ASCII are packed 16 at a time, what the repertoire's
// members are written as gathered for them (SafeChars::Cp932Written),
// and the bytes put back in their places. The one or two bytes of each
// character are then packed into the output together, a character that
// needs a reference written between the packed runs. A vector stops
// before a four-byte form (two references, written one at a time). Runs
// of printable ASCII are copied whole. Where the repertoire is not the
// usual printable ASCII and more, the plain step takes the line.
#include "bytepath/kernels/avx512/cp932_avx512.h"

#if REFKANJI_X86_KERNELS

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "bytepath/kernels/avx512/avx512_intrinsics.h"
#include "bytepath/kernels/avx512/utf8_avx512_steps.h"
#include "bytepath/kernels/plain/cp932_plain.h"
#include "bytepath/utf8_reference_steps.h"
#include "codec/safe_chars.h"

namespace refkanji {

namespace {

// Writes "&#xHHHH;" for `unit`.
REFKANJI_AVX512 inline char* PutReference(std::uint32_t unit, char* out) {
  const std::uint64_t text = avx512::ReferenceWord(unit);
  std::memcpy(out, &text, sizeof text);
  return out + sizeof text;
}

// Looks up 16 code units from 80 (32 bits each) in what the repertoire's
// members are written as: returns which are members the code page
// carries, and sets `bytes` to each one's byte or pair (lead byte low, as
// written) and `pairs` to which are pairs.
REFKANJI_AVX512 inline std::uint32_t LookUp(__m512i units, unsigned count,
                                            const std::uint16_t* written, __m256i& bytes,
                                            std::uint32_t& pairs) {
  const __m512i found = _mm512_and_si512(
      _mm512_mask_i32gather_epi32(_mm512_setzero_si512(),
                                  static_cast<__mmask16>(_bzhi_u32(0xFFFF, count)), units, written,
                                  2),
      _mm512_set1_epi32(0xFFFF));
  const __mmask16 pair = _mm512_test_epi32_mask(found, _mm512_set1_epi32(0xFF));
  // A single byte is found in the high byte.
  bytes = _mm512_cvtepi32_epi16(_mm512_mask_mov_epi32(_mm512_srli_epi32(found, 8), pair, found));
  pairs = pair;
  return _mm512_test_epi32_mask(found, found);
}

// The characters that start in half `h` of a vector.
struct Half {
  std::uint32_t starts;     // where characters start
  std::uint32_t looked;     // those whose units are looked up: all beyond ASCII
  std::uint32_t outside;    // those known to be written as references
  std::uint32_t ascii;      // the ASCII bytes
  std::uint32_t threeByte;  // the leads of three-byte forms
};

// A half's characters looked up, ready to be written.
struct LookedUpHalf {
  __m512i units;   // each character's code unit where it starts
  __m512i placed;  // the one or two bytes each is written as
  std::uint32_t starts;
  std::uint32_t outside;  // those written as references
  std::uint64_t kept;     // the bytes of `placed` written, two bits a character
};

// Looks up the characters of a half. `v0`, `v1`, `v2`: the vector's
// bytes from its start, one and two bytes on; `written`:
// SafeChars::Cp932Written.
REFKANJI_AVX512 inline LookedUpHalf LookUpHalf(__m512i v0, __m512i v1, __m512i v2, int h,
                                               const Half& half, const std::uint16_t* written) {
  const __m512i b0 = avx512::WordsOfHalf(v0, h);
  LookedUpHalf r;
  r.units =
      _mm512_mask_mov_epi16(avx512::UnitsOfHalf(v0, v1, v2, h, half.threeByte), half.ascii, b0);
  r.starts = half.starts;
  // Two output bytes at each place, ASCII as itself.
  r.placed = b0;
  r.outside = half.outside;
  std::uint32_t pairs = 0;
  if (half.looked != 0) {
    const __m512i packed = _mm512_maskz_compress_epi16(half.looked, r.units);
    const auto count = static_cast<unsigned>(_mm_popcnt_u32(half.looked));
    __m256i low, high = _mm256_setzero_si256();
    std::uint32_t lowPairs, highPairs = 0;
    std::uint32_t good = LookUp(_mm512_cvtepu16_epi32(_mm512_castsi512_si256(packed)), count,
                                written, low, lowPairs);
    if (count > 16)
      good |= LookUp(_mm512_cvtepu16_epi32(_mm512_extracti64x4_epi64(packed, 1)), count - 16,
                     written, high, highPairs)
              << 16;
    r.placed = _mm512_mask_expand_epi16(b0, half.looked,
                                        _mm512_inserti64x4(_mm512_castsi256_si512(low), high, 1));
    r.outside |= half.looked & ~_pdep_u32(good, half.looked);
    pairs = _pdep_u32(lowPairs | highPairs << 16, half.looked) & ~r.outside;
  }
  r.kept = _pdep_u64(half.starts, 0x5555555555555555ull) | _pdep_u64(pairs, 0xAAAAAAAAAAAAAAAAull);
  return r;
}

// Writes the characters of a looked-up half: the runs between the ones
// written as references packed, and those references.
REFKANJI_AVX512 inline char* PutHalf(const LookedUpHalf& half, char* out) {
  std::uint64_t todo = half.starts;
  for (;;) {
    const std::uint64_t next = half.outside & todo;
    const std::uint64_t run = next != 0 ? todo & (_blsi_u64(next) - 1) : todo;
    if (run != 0) {
      const std::uint64_t keep = half.kept & (_pdep_u64(run, 0x5555555555555555ull) * 3);
      const auto n = static_cast<unsigned>(_mm_popcnt_u64(keep));
      _mm512_mask_storeu_epi8(out, _bzhi_u64(~0ull, n),
                              _mm512_maskz_compress_epi8(keep, half.placed));
      out += n;
    }
    if (next == 0) return out;
    const unsigned k = static_cast<unsigned>(_tzcnt_u64(next));
    const auto unit =
        static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm512_castsi512_si128(
            _mm512_permutexvar_epi16(_mm512_set1_epi16(static_cast<short>(k)), half.units)))) &
        0xFFFF;
    out = PutReference(unit, out);
    todo &= ~((std::uint64_t{2} << k) - 1);
  }
}

// A vector looked up and not yet written: its halves are written only
// after the next vector's lookups are under way, so that the branches on
// where references fall wait on lookups made a vector earlier.
struct HeldVector {
  LookedUpHalf half[2];
  bool held = false;
};

REFKANJI_AVX512 inline char* PutHeld(HeldVector& v, char* out) {
  if (!v.held) return out;
  v.held = false;
  return PutHalf(v.half[1], PutHalf(v.half[0], out));
}

}  // namespace

REFKANJI_AVX512 char* EncodeReferencesCp932CheckedAvx512(std::string_view whole, char* out,
                                                         const SafeChars& safeChars) {
  // ASCII is taken as it stands only where the repertoire holds exactly
  // its printable part (a test's own may not).
  if (!safeChars.PrintableAsciiOnly())
    return EncodeReferencesCp932CheckedPlain(whole, out, safeChars);
  const std::uint16_t* const written = safeChars.Cp932Written();
  whole = WithoutByteOrderMark(whole);
  const auto* p = reinterpret_cast<const Byte*>(whole.data());
  const Byte* const end = p + whole.size();
  HeldVector held;
  // The output never runs ahead of eight bytes for each byte of the line
  // read, so every masked store below stays within the capacity.
  while (p != end) {
    const auto left = static_cast<std::size_t>(end - p);
    const std::uint64_t in = avx512::FirstBytes(left);
    const auto [v0, v1, v2] = avx512::LoadWithTwoBehind(p, left);
    // 20..7E.
    const std::uint64_t printable = _mm512_mask_cmplt_epu8_mask(
        in, _mm512_sub_epi8(v0, _mm512_set1_epi8(0x20)), _mm512_set1_epi8(0x5F));
    // A run of them copied whole where it pays to skip the lookups: a
    // shorter one costs a vector more than it saves (measured: 16 beats
    // 8, 32 and 64 on every text of the benchmark).
    const auto run = static_cast<unsigned>(_tzcnt_u64(~printable));
    if (run >= 16 || run == left) {
      out = PutHeld(held, out);
      _mm512_mask_storeu_epi8(out, _bzhi_u64(~0ull, run), v0);
      p += run;
      out += run;
      continue;
    }
    const auto [leads2, leads3, leads4] = avx512::LeadsOf(v0);
    const std::uint64_t ascii =
        _mm512_cmplt_epu8_mask(v0, _mm512_set1_epi8(static_cast<char>(0x80)));
    // The vector stops before a four-byte form. A character its end
    // splits is read whole all the same, its bytes loaded at +1 and +2;
    // the next vector starts on its continuation bytes, which start
    // nothing.
    const auto taken = static_cast<unsigned>(_tzcnt_u64(leads4));
    if (taken == 0) {
      // Beyond FFFF: both surrogate halves, which no code page carries.
      out = PutHeld(held, out);
      std::uint32_t high, low;
      PairOf(p, high, low);
      out = PutReference(low, PutReference(high, out));
      p += 4;
      continue;
    }
    const std::uint64_t within = _bzhi_u64(in, taken);
    const std::uint64_t starts = (ascii | leads2 | leads3) & within;
    // ASCII needs no lookup: the printable bytes are members, the others
    // not.
    const std::uint64_t looked = (leads2 | leads3) & within;
    const std::uint64_t outside = ascii & within & ~printable;
    HeldVector next;
    for (int h = 0; h < 2; ++h) {
      const int shift = 32 * h;
      const Half half{
          static_cast<std::uint32_t>(starts >> shift), static_cast<std::uint32_t>(looked >> shift),
          static_cast<std::uint32_t>(outside >> shift), static_cast<std::uint32_t>(ascii >> shift),
          static_cast<std::uint32_t>(leads3 >> shift)};
      next.half[h] = LookUpHalf(v0, v1, v2, h, half, written);
    }
    next.held = true;
    out = PutHeld(held, out);
    held = next;
    p += taken < left ? taken : left;
  }
  return PutHeld(held, out);
}

}  // namespace refkanji

#endif
