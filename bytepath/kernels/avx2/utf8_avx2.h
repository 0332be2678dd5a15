// The AVX2 tier of the byte path (utf8_kernels.h), for x86-64 processors
// with AVX2, BMI1, BMI2 and POPCNT. The steps take a line that their
// tier's check passed (CheckUtf8Avx2) and do not check it again; the
// table (utf8_kernels.cpp) hands the lines and repertoires they do not
// take to the plain tier.
#pragma once

#include <string_view>

#include "bytepath/kernels/x86_targets.h"

#if REFKANJI_X86_KERNELS

namespace refkanji {

class SafeChars;

// The line checked 32 bytes at a time, as in Keiser and Lemire's check.
bool CheckUtf8Avx2(std::string_view bytes, bool& lowSurrogate);

// Step 1 for a line with no low surrogate half in three bytes: copied 32
// bytes at a time, stopping only at "&".
char* DecodeReferencesUtf8CheckedAvx2(std::string_view line, char* out, const SafeChars& safeChars);

// Step 3 for a repertoire of printable ASCII only with no surrogate
// half: copied 32 bytes at a time, stopping only at a character that is
// not printable ASCII or a member in three bytes.
char* EncodeReferencesUtf8CheckedAvx2(std::string_view line, char* out, const SafeChars& safeChars);

// The first CR or LF, 32 bytes at a time.
const char* FindLineBreakAvx2(const char* p, const char* end);

}  // namespace refkanji

#endif
