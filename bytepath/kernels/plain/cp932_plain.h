// The plain tier of the CP932 byte path (cp932_kernels.h), portable C++:
// runs of ASCII copied 16 bytes at a time (byte_scan.h), each other
// character looked up in the code page's table.
#pragma once

#include <string_view>

namespace refkanji {

class SafeChars;

char* DecodeReferencesCp932Plain(std::string_view line, char* out, const SafeChars& safeChars);
char* EncodeReferencesCp932Plain(std::string_view line, char* out, const SafeChars& safeChars);
// Step 3 for a line known to be in the accepted UTF-8 form, not checked
// again.
char* EncodeReferencesCp932CheckedPlain(std::string_view line, char* out,
                                        const SafeChars& safeChars);

}  // namespace refkanji
