// Conversions for the wide (W) calls of Windows.
//
// The program's own texts are UTF-8 whatever code page the compiler read
// the sources in: they are written as \u escapes and the build sets
// -fexec-charset=UTF-8 (see messages/texts.h). The message boxes use the W
// calls, so Japanese text shows correctly on a system of any code page;
// these helpers turn UTF-8 into the UTF-16 that those calls take.
#pragma once

#include <string>
#include <string_view>

namespace refkanji::win32 {

// UTF-8 to UTF-16 (MultiByteToWideChar with CP_UTF8).
std::wstring WideFromUtf8(std::string_view text);
// UTF-16 to UTF-8 (WideCharToMultiByte with CP_UTF8).
std::string Utf8FromWide(std::wstring_view text);
// Bytes in the system ANSI code page to UTF-16; bytes the code page does
// not define become the system's replacement character.
std::wstring WideFromAnsi(std::string_view bytes);

}  // namespace refkanji::win32
