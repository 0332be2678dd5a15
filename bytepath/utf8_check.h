// The accepted UTF-8 form (see utf8_form.h) read on bytes, without
// decoding to 16-bit units: the same sequences as DecodeUtf8 accepts.
// Every tier checks whole lines and blocks its own way (Utf8Kernels::
// checkUtf8); these are the steps of one sequence that the plain steps
// take.
#pragma once

#include <cstddef>

namespace refkanji {

// The length of the sequence at `p` (1 to 4), `left` bytes being there;
// 0 when it is not one of the accepted forms.
inline int Utf8SequenceLength(const unsigned char* p, std::ptrdiff_t left) {
  const unsigned b0 = p[0];
  auto follows = [](unsigned char b) { return (b & 0xC0) == 0x80; };
  if (b0 < 0x80) return 1;
  if (b0 >= 0xC2 && b0 <= 0xDF) return left >= 2 && follows(p[1]) ? 2 : 0;
  if (b0 >= 0xE0 && b0 <= 0xEF) {
    if (left < 3 || !follows(p[1]) || !follows(p[2])) return 0;
    return b0 == 0xE0 && p[1] < 0xA0 ? 0 : 3;  // overlong
  }
  if (b0 >= 0xF0 && b0 <= 0xF4) {
    if (left < 4 || !follows(p[1]) || !follows(p[2]) || !follows(p[3])) return 0;
    if (b0 == 0xF0 && p[1] < 0x90) return 0;  // overlong
    if (b0 == 0xF4 && p[1] > 0x8F) return 0;  // beyond U+10FFFF
    return 4;
  }
  return 0;  // stray continuation, C0, C1 or F5..FF
}

// True at the three-byte form of a low surrogate half (DC00..DFFF).
inline bool IsLowSurrogateForm(const unsigned char* p) { return p[0] == 0xED && p[1] >= 0xB0; }

}  // namespace refkanji
