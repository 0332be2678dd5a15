// The UTF-8 check 32 bytes at a time (utf8_check_tables.h).
#include "bytepath/kernels/avx2/utf8_avx2.h"

#if REFKANJI_X86_KERNELS

#include <immintrin.h>

#include <cstring>

#include "bytepath/kernels/utf8_check_tables.h"

namespace refkanji {

namespace {

using namespace utf8_check_tables;

REFKANJI_AVX2 inline __m256i Broadcast(const unsigned char (&table)[16]) {
  return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(table)));
}

struct Avx2Checker {
  __m256i faults = _mm256_setzero_si256();
  __m256i previous = _mm256_setzero_si256();    // the vector before
  __m256i incomplete = _mm256_setzero_si256();  // its sequences cut at its end
  __m256i lowHalves = _mm256_setzero_si256();   // ED B0..BF seen

  REFKANJI_AVX2 Avx2Checker() {}

  // 64 bytes: two steps, or none where both vectors are ASCII, which is
  // right unless a sequence was cut before them. Asked of 64 bytes, not
  // 32, the question has the same answer many times over in mixed text.
  REFKANJI_AVX2 void Step64(__m256i first, __m256i second) {
    if (_mm256_movemask_epi8(_mm256_or_si256(first, second)) == 0) {
      faults = _mm256_or_si256(faults, incomplete);
      incomplete = _mm256_setzero_si256();
      previous = second;
      return;
    }
    Step(first);
    Step(second);
  }

  REFKANJI_AVX2 void Step(__m256i input) {
    const __m256i low4 = _mm256_set1_epi8(0x0F);
    // The bytes one, two and three places back, across the vectors.
    const __m256i joined = _mm256_permute2x128_si256(previous, input, 0x21);
    const __m256i prev1 = _mm256_alignr_epi8(input, joined, 15);
    const __m256i prev2 = _mm256_alignr_epi8(input, joined, 14);
    const __m256i prev3 = _mm256_alignr_epi8(input, joined, 13);
    const __m256i byte1High = _mm256_shuffle_epi8(
        Broadcast(kByte1High), _mm256_and_si256(_mm256_srli_epi16(prev1, 4), low4));
    const __m256i byte1Low = _mm256_shuffle_epi8(Broadcast(kByte1Low), _mm256_and_si256(prev1, low4));
    const __m256i byte2High = _mm256_shuffle_epi8(
        Broadcast(kByte2High), _mm256_and_si256(_mm256_srli_epi16(input, 4), low4));
    const __m256i special = _mm256_and_si256(_mm256_and_si256(byte1High, byte1Low), byte2High);
    // The third and fourth bytes of longer sequences must be continuation
    // bytes, which the tables see as two continuations in a row.
    const __m256i third = _mm256_subs_epu8(prev2, _mm256_set1_epi8(static_cast<char>(0xE0 - 0x80)));
    const __m256i fourth = _mm256_subs_epu8(prev3, _mm256_set1_epi8(static_cast<char>(0xF0 - 0x80)));
    const __m256i must = _mm256_and_si256(_mm256_or_si256(third, fourth),
                                          _mm256_set1_epi8(static_cast<char>(0x80)));
    faults = _mm256_or_si256(faults, _mm256_xor_si256(must, special));
    // A lead in the last three places whose sequence goes on.
    incomplete = _mm256_subs_epu8(
        input, _mm256_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                static_cast<char>(0xF0 - 1), static_cast<char>(0xE0 - 1),
                                static_cast<char>(0xC0 - 1)));
    const __m256i b0Up = _mm256_set1_epi8(static_cast<char>(0xB0));
    lowHalves = _mm256_or_si256(
        lowHalves,
        _mm256_and_si256(_mm256_cmpeq_epi8(prev1, _mm256_set1_epi8(static_cast<char>(0xED))),
                         _mm256_cmpeq_epi8(_mm256_max_epu8(input, b0Up), input)));
    previous = input;
  }
};

}  // namespace

REFKANJI_AVX2 bool CheckUtf8Avx2(std::string_view bytes, bool& lowSurrogate) {
  const char* p = bytes.data();
  const char* const end = p + bytes.size();
  Avx2Checker checker;
  for (; end - p >= 64; p += 64)
    checker.Step64(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)),
                   _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32)));
  if (end - p >= 32) {
    checker.Step(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)));
    p += 32;
  }
  if (p != end) {
    // The rest padded with NUL, ASCII, after which a cut sequence shows.
    alignas(32) char last[32] = {};
    std::memcpy(last, p, static_cast<std::size_t>(end - p));
    checker.Step(_mm256_load_si256(reinterpret_cast<const __m256i*>(last)));
  }
  const __m256i faults = _mm256_or_si256(checker.faults, checker.incomplete);
  lowSurrogate = !_mm256_testz_si256(checker.lowHalves, checker.lowHalves);
  return _mm256_testz_si256(faults, faults);
}

}  // namespace refkanji

#endif
