// Paths as the portable code carries them on Windows, and as the wide (W)
// file calls take them.
//
// The portable code holds a path as bytes in the ANSI code page, but a
// name on the disk may hold characters the code page lacks (鷗, 𠮷),
// which only the wide calls reach. So a path that comes from wide text
// (the command line) is written in the code page wherever the code page
// carries it exactly, and each UTF-16 unit it cannot carry, and '<'
// itself, as "<HHHH>" (four upper-case hex digits). '<' is never part of
// a Windows file name nor the trail byte of a double-byte character, so
// the escape cannot be taken for part of a name; and blanks, quotes and
// option texts stay as they were, so the command line splits and chooses
// as its wide text would. A path the system gave in the code page (TEMP)
// is already in this form.
#pragma once

#include <string>
#include <string_view>

#include "platform/platform.h"

namespace refkanji::win32 {

ByteString PathBytesFromWide(std::wstring_view text);
// Back to UTF-16 for the wide calls: the code page's bytes converted, each
// escape its unit. A '<' that does not open an escape stays as it is.
std::wstring WideFromPathBytes(std::string_view bytes);

}  // namespace refkanji::win32
