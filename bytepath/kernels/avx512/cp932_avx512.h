// The AVX-512 tier of the CP932 byte path (cp932_kernels.h), for the
// processors of the UTF-8 AVX-512 tier (utf8_avx512.h). Both steps take
// any line that the plain steps take and give the same bytes.
#pragma once

#include <string_view>

#include "bytepath/kernels/x86_targets.h"

#if REFKANJI_X86_KERNELS

namespace refkanji {

class SafeChars;

// Step 1: the references of each 2 KiB block listed and read four at a
// time, as in the UTF-8 step 1; the text between them turned from the
// code page into UTF-8 64 bytes at a time, its characters looked up 16
// at a time (cp932_decode_avx512.cpp).
char* DecodeReferencesCp932Avx512(std::string_view line, char* out, const SafeChars& safeChars);

// Step 3 for a line in the accepted UTF-8 form (the tier's whole-block
// check passed it, or its own check of the line): the units of 64 bytes
// computed at once, those beyond ASCII looked up 16 at a time, the bytes
// of a half vector packed together (cp932_encode_avx512.cpp).
char* EncodeReferencesCp932CheckedAvx512(std::string_view line, char* out,
                                         const SafeChars& safeChars);

}  // namespace refkanji

#endif
