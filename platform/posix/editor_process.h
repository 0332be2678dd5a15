// Starts the editor the way git does: a plain program name is run
// directly; a command with shell syntax runs through /bin/sh with the
// work file as a positional argument, never pasted into the shell text.
#pragma once

#include <memory>

#include "platform/platform.h"

namespace refkanji::posix {

// Null on failure, with `whyNot` set to the system's reason ("No such
// file or directory"). When the streams carry the text, the editor's
// standard input and output are /dev/tty where it can be opened; without
// one, its output goes to the standard error.
std::unique_ptr<ProcessHandle> StartEditor(const EditorCommand& command, std::string& whyNot);

// True when the command needs a shell to mean what it says.
bool NeedsShell(const ByteString& command);

}  // namespace refkanji::posix
