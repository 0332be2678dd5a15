// The accepted UTF-8 form (see utf8_form.h) checked on bytes, without
// decoding to 16-bit units: the same sequences as DecodeUtf8 accepts.
#pragma once

#include <cstddef>
#include <string_view>

#include "bytepath/cpu_features.h"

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

// True when IsUtf8Form(bytes) is. `lowSurrogate` tells whether the bytes
// hold the three-byte form of a low surrogate half. It takes
// CheckUtf8Avx2 where the processor has it, CheckUtf8Baseline elsewhere.
bool CheckUtf8(std::string_view bytes, bool& lowSurrogate);

// True when `bytes` are known, from one fast pass over them, to be in
// the accepted form with no low surrogate half in three bytes. False
// when they are not, and also where the processor has no fast check:
// there each line is checked as it is converted, at no extra cost.
bool KnownPlainUtf8(std::string_view bytes);

// The same with SSE2 (x86-64) or 64-bit words, and a loop over sequences.
bool CheckUtf8Baseline(std::string_view bytes, bool& lowSurrogate);

#if REFKANJI_AVX2_KERNELS
// The same 32 bytes at a time with AVX2, for processors that have it
// (HasAvx2Kernels).
bool CheckUtf8Avx2(std::string_view bytes, bool& lowSurrogate);
// The same 64 bytes at a time with AVX-512 (HasAvx512Kernels).
bool CheckUtf8Avx512(std::string_view bytes, bool& lowSurrogate);
#endif

}  // namespace refkanji
