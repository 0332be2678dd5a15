// File errors on POSIX carry the Windows error numbers that the
// program's messages are keyed by.
#pragma once

namespace refkanji::posix {

unsigned long WindowsErrorNumber(int errnum);

}  // namespace refkanji::posix
