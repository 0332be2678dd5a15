// The AVX2 tier of the CP932 byte path (cp932_kernels.h), for the
// processors of the UTF-8 AVX2 tier (utf8_avx2.h). Its steps take any
// line that the plain steps take and give the same bytes.
#pragma once

#include <string_view>

#include "bytepath/kernels/x86_targets.h"

#if REFKANJI_X86_KERNELS

namespace refkanji {

class SafeChars;

// Step 1: 32 bytes at a time up to the next "&", the index of every
// character's form made at once and the forms then looked up one after
// another (cp932_decode_avx2.cpp).
char* DecodeReferencesCp932Avx2(std::string_view line, char* out, const SafeChars& safeChars);

// Step 3 for a line in the accepted UTF-8 form (the tier's whole-block
// check passed it, or its own check of the line): the code units of 32
// bytes computed at once, then each character's bytes looked up and put
// in place with no branch on its kind, only one written as a reference
// taking a branch (cp932_encode_avx2.cpp).
char* EncodeReferencesCp932CheckedAvx2(std::string_view line, char* out,
                                       const SafeChars& safeChars);

}  // namespace refkanji

#endif
