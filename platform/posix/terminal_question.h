// A question to the user on the controlling terminal (/dev/tty), whatever
// the standard streams are.
#pragma once

#include <string>

#include "platform/platform.h"

namespace refkanji::posix {

// Enter continues; "c" (or "n", "q") cancels; the end of input cancels;
// ^C, SIGHUP and SIGTERM stop the program (EStopped).
// Unasked when there is no terminal to open.
Answer AskOnTerminal(const std::string& question);

}  // namespace refkanji::posix
