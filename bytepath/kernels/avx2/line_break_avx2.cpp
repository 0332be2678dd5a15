/*
 * Finds the first CR or LF before end, testing 32 bytes per AVX2 compare and passing the tail
 * under 32 bytes to FindLineBreakByBytes.
 */
#include "bytepath/kernels/avx2/utf8_avx2.h"

#if REFKANJI_X86_KERNELS

#include <immintrin.h>

#include "bytepath/kernels/plain/utf8_plain.h"

namespace refkanji {

REFKANJI_AVX2 const char* FindLineBreakAvx2(const char* p, const char* end) {
  const __m256i cr = _mm256_set1_epi8('\r');
  const __m256i lf = _mm256_set1_epi8('\n');
  for (; end - p >= 32; p += 32) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const unsigned breaks = static_cast<unsigned>(_mm256_movemask_epi8(
        _mm256_or_si256(_mm256_cmpeq_epi8(v, cr), _mm256_cmpeq_epi8(v, lf))));
    // The lowest set bit is the earliest break: a mask of 0b1000 returns p + 3.
    if (breaks != 0) return p + __builtin_ctz(breaks);
  }
  // Fewer than 32 bytes remain, so a vector load would read past end.
  return FindLineBreakByBytes(p, end);
}

}  // namespace refkanji

#endif
