// The builds of each step of the byte path (utf8_reference_codec.h):
// DecodeReferencesUtf8 and EncodeReferencesUtf8 take the AVX-512 one where
// the processor has it (HasAvx512Kernels), else the AVX2 one where it has
// that (HasAvx2Kernels), else the baseline one. All are here so that the
// fuzz target and the tests hold each of them to the 16-bit path on any
// processor that runs them.
#pragma once

#include <string_view>

#include "bytepath/cpu_features.h"

namespace refkanji {

// Scans of 16 bytes with SSE2 (x86-64) or 8 in a 64-bit word, and a
// loop over the characters the scans stop at.
char* DecodeReferencesUtf8Baseline(std::string_view line, char* out);
char* EncodeReferencesUtf8Baseline(std::string_view line, char* out);

#if REFKANJI_AVX2_KERNELS
// The line checked 32 bytes at a time first (CheckUtf8Avx2); then
// copied 32 bytes at a time, stopping only at "&" (decoding) or at a
// character that is not printable ASCII or a member in three bytes
// (encoding).
char* DecodeReferencesUtf8Avx2(std::string_view line, char* out);
char* EncodeReferencesUtf8Avx2(std::string_view line, char* out);
// The same without the check, for lines that KnownPlainUtf8 passed.
char* DecodeReferencesUtf8CheckedAvx2(std::string_view line, char* out);
char* EncodeReferencesUtf8CheckedAvx2(std::string_view line, char* out);

// The same with AVX-512 (HasAvx512Kernels), a piece of the line at a
// time: the places where there is work are listed first, 64 bytes at a
// time, then the text between them copied. Step 1 reads the listed
// references four at a time without a branch on their form; step 3 looks
// up the characters of a block in the repertoire together.
char* DecodeReferencesUtf8Avx512(std::string_view line, char* out);
char* EncodeReferencesUtf8Avx512(std::string_view line, char* out);
char* DecodeReferencesUtf8CheckedAvx512(std::string_view line, char* out);
char* EncodeReferencesUtf8CheckedAvx512(std::string_view line, char* out);
#endif

}  // namespace refkanji
