// Splitting bytes into lines, as TextReader::ReadLine does: a line ends
// at LF, at CR LF, or at a CR not followed by LF; the break belongs to no
// line, and a last line without a break is a line. The breaks are found
// by the kernel tier's finder (Utf8Kernels::findLineBreak).
#pragma once

#include <string_view>

#include "bytepath/utf8_kernels.h"

namespace refkanji {

// Calls `line(text)` for each line of `block`, which holds whole lines:
// it ends behind a break (and a CR at its end is not followed by LF in
// the file), or where the file ends. `line` returns false to stop there.
template <typename LineFn>
void ForEachLine(std::string_view block, LineBreakFinder findLineBreak, LineFn&& line) {
  const char* p = block.data();
  const char* const end = p + block.size();
  while (p != end) {
    const char* const brk = findLineBreak(p, end);
    if (brk == end) {
      line(std::string_view(p, end - p));
      return;
    }
    if (!line(std::string_view(p, brk - p))) return;
    p = brk + (*brk == '\r' && brk + 1 != end && brk[1] == '\n' ? 2 : 1);
  }
}

}  // namespace refkanji
