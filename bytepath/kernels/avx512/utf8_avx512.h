// The AVX-512 tier of the byte path (utf8_kernels.h), for x86-64
// processors with AVX-512 BW, VL, VBMI and VBMI2 beside the AVX2 set (Ice
// Lake and Zen 4 and later). The steps take a line that their tier's
// check passed (CheckUtf8Avx512) and do not check it again; the table
// (utf8_kernels.cpp) hands the lines and repertoires they do not take to
// the plain tier. The line-break finder of this tier is the AVX2 one.
#pragma once

#include <string_view>

#include "bytepath/kernels/x86_targets.h"

#if REFKANJI_X86_KERNELS

namespace refkanji {

class SafeChars;

// The line checked 64 bytes at a time.
bool CheckUtf8Avx512(std::string_view bytes, bool& lowSurrogate);

// The first CR or LF, 64 bytes at a time.
const char* FindLineBreakAvx512(const char* p, const char* end);

// Both steps take a line in blocks of 2 KiB and list the places where
// there is work first, 64 bytes at a time, before they copy the text
// between them. Step 1, for a line with no low surrogate half in three
// bytes, reads the listed references four at a time without a branch on
// their form (utf8_decode_avx512.cpp).
char* DecodeReferencesUtf8CheckedAvx512(std::string_view line, char* out,
                                        const SafeChars& safeChars);
// Step 3, for a repertoire of printable ASCII only with no surrogate
// half, looks the characters of each 64 bytes up in the repertoire
// together (utf8_encode_avx512.cpp).
char* EncodeReferencesUtf8CheckedAvx512(std::string_view line, char* out,
                                        const SafeChars& safeChars);

}  // namespace refkanji

#endif
