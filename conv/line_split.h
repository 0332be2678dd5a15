// Splitting bytes into lines, as TextReader::ReadLine does: a line ends
// at LF, at CR LF, or at a CR not followed by LF; the break belongs to no
// line, and a last line without a break is a line.
#pragma once

#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace refkanji {

// The first CR or LF in [p, end), or end: one pass over the bytes where
// a search for each would make two.
inline const char* FindLineBreakPlain(const char* p, const char* end) {
  while (p != end && *p != '\r' && *p != '\n') ++p;
  return p;
}

inline const char* FindLineBreak(const char* p, const char* end) {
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
