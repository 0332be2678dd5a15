// Splitting bytes into lines, as TextReader::ReadLine does: a line ends
// at LF, at CR LF, or at a CR not followed by LF; the break belongs to no
// line, and a last line without a break is a line.
#pragma once

#include <string_view>

#include "bytepath/cpu_features.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if REFKANJI_AVX2_KERNELS
#include <immintrin.h>
#endif

namespace refkanji {

// The first CR or LF in [p, end), or end: one pass over the bytes where
// a search for each would make two.
inline const char* FindLineBreakPlain(const char* p, const char* end) {
  while (p != end && *p != '\r' && *p != '\n') ++p;
  return p;
}

#if REFKANJI_AVX2_KERNELS
// The same 32 bytes at a time.
REFKANJI_AVX2 inline const char* FindLineBreakAvx2(const char* p, const char* end) {
  const __m256i cr = _mm256_set1_epi8('\r');
  const __m256i lf = _mm256_set1_epi8('\n');
  for (; end - p >= 32; p += 32) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const unsigned breaks = static_cast<unsigned>(_mm256_movemask_epi8(
        _mm256_or_si256(_mm256_cmpeq_epi8(v, cr), _mm256_cmpeq_epi8(v, lf))));
    if (breaks != 0) return p + __builtin_ctz(breaks);
  }
  return FindLineBreakPlain(p, end);
}
#endif

// The same 16 bytes at a time where SSE2 is (all of x86-64).
inline const char* FindLineBreakSse2(const char* p, const char* end) {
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
  return FindLineBreakPlain(p, end);
}

inline const char* FindLineBreak(const char* p, const char* end) {
#if REFKANJI_AVX2_KERNELS
  if (HasAvx2Kernels()) return FindLineBreakAvx2(p, end);
#endif
  return FindLineBreakSse2(p, end);
}

// Calls `line(text)` for each line of `block`, which holds whole lines:
// it ends behind a break (and a CR at its end is not followed by LF in
// the file), or where the file ends. `line` returns false to stop there.
template <typename LineFn>
void ForEachLine(std::string_view block, LineFn&& line) {
  const char* p = block.data();
  const char* const end = p + block.size();
  while (p != end) {
    const char* const brk = FindLineBreak(p, end);
    if (brk == end) {
      line(std::string_view(p, end - p));
      return;
    }
    if (!line(std::string_view(p, brk - p))) return;
    p = brk + (*brk == '\r' && brk + 1 != end && brk[1] == '\n' ? 2 : 1);
  }
}

}  // namespace refkanji
