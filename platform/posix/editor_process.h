// Starts the editor the way git does: a plain program name is run
// directly; a command with shell syntax runs through /bin/sh with the
// work file as a positional argument, never pasted into the shell text.
#pragma once

#include <memory>

#include "platform/platform.h"

namespace refkanji::posix {

// Null on failure, with `error` set to the Windows error number (2 when
// the program is missing). `useTerminal`: the editor's standard input and
// output are /dev/tty when it can be opened; without one, its output goes
// to the standard error.
std::unique_ptr<ProcessHandle> StartEditor(const ByteString& editor,
                                           const ByteString& workFile, bool useTerminal,
                                           unsigned long& error);

// True when the command needs a shell to mean what it says.
bool NeedsShell(const ByteString& command);

}  // namespace refkanji::posix
