/*
 * Finds the first CR or LF between p and end, checking 64 bytes per step, and returns end when
 * there is none.
 */
#include "bytepath/kernels/avx512/utf8_avx512.h"

#if REFKANJI_X86_KERNELS

#include "bytepath/kernels/avx512/avx512_intrinsics.h"

namespace refkanji {

REFKANJI_AVX512 const char* FindLineBreakAvx512(const char* p, const char* end) {
  const __m512i cr = _mm512_set1_epi8('\r');
  const __m512i lf = _mm512_set1_epi8('\n');
  for (;;) {
    const auto left = static_cast<std::size_t>(end - p);
    // The block's last bytes are loaded masked: nothing past its end.
    const std::uint64_t in = left >= 64 ? ~0ull : _bzhi_u64(~0ull, static_cast<unsigned>(left));
    const __m512i v = _mm512_maskz_loadu_epi8(in, p);
    const std::uint64_t breaks =
        (_mm512_cmpeq_epi8_mask(v, cr) | _mm512_cmpeq_epi8_mask(v, lf)) & in;
    // The lowest set bit is the earliest break: for "ab\n", bit 2 is set and p + 2 is returned.
    if (breaks != 0) return p + _tzcnt_u64(breaks);
    // An empty range stops here too: left 0 gives a zero mask, so no bytes are loaded and end is
    // returned.
    if (left <= 64) return end;
    p += 64;
  }
}

}  // namespace refkanji

#endif
