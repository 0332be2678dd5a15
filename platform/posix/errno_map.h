// File errors on POSIX carry the Windows error numbers that the
// program's messages are keyed by; errors that Windows does not know get
// texts of their own.
#pragma once

#include "messages/errors.h"

namespace refkanji::posix {

unsigned long WindowsErrorNumber(int errnum);

// The failure to report for `errnum`.
EInOutError ErrnoError(int errnum);

}  // namespace refkanji::posix
