// The builds of each step of the CP932 byte path
// (cp932_reference_codec.h), named here so that the fuzz target and the
// tests hold each of them to the 16-bit path on any processor that runs
// them.
#pragma once

#include <string_view>

namespace refkanji {

// Portable C++: runs of ASCII copied 16 bytes at a time (the scans of
// byte_scan.h), each other character looked up in the code page's table.
char* DecodeReferencesCp932Plain(std::string_view line, char* out);
char* EncodeReferencesCp932Plain(std::string_view line, char* out);
// Step 3 for a line that KnownPlainUtf8 passed, not checked again.
char* EncodeReferencesCp932CheckedPlain(std::string_view line, char* out);

}  // namespace refkanji
