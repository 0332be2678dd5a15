#include <cstddef>

#include "bytepath/kernels/plain/utf8_plain.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace refkanji {

// 16 bytes at a time where SSE2 is (all of x86-64); one pass over the
// bytes where a search for each break would make two.
const char* FindLineBreakPlain(const char* p, const char* end) {
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  for (; end - p >= 16; p += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const unsigned breaks = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf))));
    if (breaks != 0) return p + __builtin_ctz(breaks);
  }
#endif
  return FindLineBreakByBytes(p, end);
}

}  // namespace refkanji
