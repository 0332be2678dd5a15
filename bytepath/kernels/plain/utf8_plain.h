// The plain tier of the byte path (utf8_kernels.h): every step for any
// line and any repertoire, checking as it goes. Its scans take 16 bytes
// at a time with SSE2 on x86-64 and 8 in a 64-bit word elsewhere
// (byte_scan.h), and a loop over the characters the scans stop at. The
// vector tiers hand it the lines their kernels do not take.
#pragma once

#include <string_view>

namespace refkanji {

class SafeChars;

char* DecodeReferencesUtf8Plain(std::string_view line, char* out, const SafeChars& safeChars);
char* EncodeReferencesUtf8Plain(std::string_view line, char* out, const SafeChars& safeChars);
bool CheckUtf8Plain(std::string_view bytes, bool& lowSurrogate);
const char* FindLineBreakPlain(const char* p, const char* end);

// The first CR or LF in [p, end), or end, a byte at a time: what every
// build of the line-break finder must equal.
inline const char* FindLineBreakByBytes(const char* p, const char* end) {
  while (p != end && *p != '\r' && *p != '\n') ++p;
  return p;
}

}  // namespace refkanji
