// The UTF-8 check 64 bytes at a time (utf8_check_tables.h), as the AVX2
// one does it 32 at a time.
#include "bytepath/kernels/avx512/utf8_avx512.h"

#if REFKANJI_X86_KERNELS

#include "bytepath/kernels/avx512/avx512_intrinsics.h"

#include "bytepath/kernels/utf8_check_tables.h"

namespace refkanji {

namespace {

using namespace utf8_check_tables;

REFKANJI_AVX512 inline __m512i Broadcast(const unsigned char (&table)[16]) {
  return _mm512_broadcast_i32x4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(table)));
}

// What a byte must exceed to be a lead whose sequence goes on past the
// vector: nothing can in the first 61 places; a four-byte lead in the
// third last, a three- or four-byte one in the second last, any in the last.
struct LastLeads {
  alignas(64) unsigned char floor[64];
  constexpr LastLeads() : floor() {
    for (unsigned char& b : floor) b = 0xFF;
    floor[61] = 0xF0 - 1;
    floor[62] = 0xE0 - 1;
    floor[63] = 0xC0 - 1;
  }
};
constexpr LastLeads kLastLeads;

struct Avx512Checker {
  __m512i faults = _mm512_setzero_si512();
  __m512i previous = _mm512_setzero_si512();
  __m512i incomplete = _mm512_setzero_si512();
  __mmask64 lowHalves = 0;

  REFKANJI_AVX512 Avx512Checker() {}

  // Every vector takes the whole step, ASCII or not: in mixed text a
  // branch on whether it is ASCII is often guessed wrong, and costs more
  // than the step.
  REFKANJI_AVX512 void Step(__m512i input) {
    const __m512i low4 = _mm512_set1_epi8(0x0F);
    // The vector moved on by 16 bytes, the last 16 of the one before first.
    const __m512i joined =
        _mm512_permutex2var_epi64(previous, _mm512_setr_epi64(6, 7, 8, 9, 10, 11, 12, 13), input);
    const __m512i prev1 = _mm512_alignr_epi8(input, joined, 15);
    const __m512i prev2 = _mm512_alignr_epi8(input, joined, 14);
    const __m512i prev3 = _mm512_alignr_epi8(input, joined, 13);
    const __m512i byte1High = _mm512_shuffle_epi8(
        Broadcast(kByte1High), _mm512_and_si512(_mm512_srli_epi16(prev1, 4), low4));
    const __m512i byte1Low = _mm512_shuffle_epi8(Broadcast(kByte1Low), _mm512_and_si512(prev1, low4));
    const __m512i byte2High = _mm512_shuffle_epi8(
        Broadcast(kByte2High), _mm512_and_si512(_mm512_srli_epi16(input, 4), low4));
    const __m512i special = _mm512_and_si512(_mm512_and_si512(byte1High, byte1Low), byte2High);
    const __m512i third = _mm512_subs_epu8(prev2, _mm512_set1_epi8(static_cast<char>(0xE0 - 0x80)));
    const __m512i fourth = _mm512_subs_epu8(prev3, _mm512_set1_epi8(static_cast<char>(0xF0 - 0x80)));
    const __m512i must =
        _mm512_and_si512(_mm512_or_si512(third, fourth), _mm512_set1_epi8(static_cast<char>(0x80)));
    faults = _mm512_or_si512(faults, _mm512_xor_si512(must, special));
    // A lead in the last three places whose sequence goes on.
    incomplete = _mm512_subs_epu8(input, _mm512_load_si512(kLastLeads.floor));
    lowHalves |= _mm512_cmpeq_epi8_mask(prev1, _mm512_set1_epi8(static_cast<char>(0xED))) &
                 _mm512_cmpge_epu8_mask(input, _mm512_set1_epi8(static_cast<char>(0xB0)));
    previous = input;
  }
};

}  // namespace

REFKANJI_AVX512 bool CheckUtf8Avx512(std::string_view bytes, bool& lowSurrogate) {
  const char* p = bytes.data();
  const char* const end = p + bytes.size();
  Avx512Checker checker;
  for (; end - p >= 64; p += 64) checker.Step(_mm512_loadu_si512(p));
  // The rest padded with NUL, ASCII, after which a cut sequence shows.
  if (p != end)
    checker.Step(_mm512_maskz_loadu_epi8(_bzhi_u64(~0ull, static_cast<unsigned>(end - p)), p));
  const __m512i faults = _mm512_or_si512(checker.faults, checker.incomplete);
  lowSurrogate = checker.lowHalves != 0;
  return _mm512_test_epi8_mask(faults, faults) == 0;
}

}  // namespace refkanji

#endif
