// Splitting bytes into lines, as TextReader::ReadLine does: a line ends
// at LF, at CR LF, or at a CR not followed by LF; the break belongs to no
// line, and a last line without a break is a line.
#pragma once

#include <cstring>
#include <string_view>

namespace refkanji {

// Calls `line(text)` for each line of `block`, which holds whole lines:
// it ends behind a break (and a CR at its end is not followed by LF in
// the file), or where the file ends. `line` returns false to stop there.
template <typename LineFn>
void ForEachLine(std::string_view block, LineFn&& line) {
  const char* p = block.data();
  const char* const end = p + block.size();
  // The next LF is remembered: lines that end in lone CRs must not
  // search the same bytes for it again and again.
  const char* lf = nullptr;
  bool lfSought = false;
  while (p != end) {
    if (!lfSought || (lf && lf < p)) {
      lf = static_cast<const char*>(std::memchr(p, '\n', end - p));
      lfSought = true;
    }
    const char* const limit = lf ? lf : end;
    const char* brk = static_cast<const char*>(std::memchr(p, '\r', limit - p));
    if (!brk) brk = lf;
    if (!brk) {
      line(std::string_view(p, end - p));
      return;
    }
    if (!line(std::string_view(p, brk - p))) return;
    p = brk + (*brk == '\r' && brk + 1 != end && brk[1] == '\n' ? 2 : 1);
  }
}

}  // namespace refkanji
