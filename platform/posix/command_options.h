// The Linux command line, read as a Linux user types it: --help and
// --version anywhere, "--" to end the options, an unknown option or a
// second file a usage error, and a usage note instead of a silent wait
// for standard input typed at a terminal. The edit cycle then gets the
// file and its mode in the form the shared command line takes them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace refkanji::posix {

struct CommandRequest {
  enum class Kind { Edit, Help, Version, UsageError };
  Kind kind = Kind::Edit;
  // Edit: what the cycle is given: the file, after its mode option when
  // one was named; nothing to filter the standard streams.
  std::vector<ByteString> cycleArguments;
  // UsageError: what is wrong, one line; empty when there is nothing to
  // say but the usage.
  std::string problem;
  // Edit: the cycle starts from the edit kept for the file (--recover).
  bool recover = false;
};

// The arguments after the program's name. Pure: the terminal is not
// looked at here.
CommandRequest ReadCommandLine(const std::vector<ByteString>& arguments);

// Prints the help, the version or the usage error the command line asks
// for and returns the exit code; nothing when the edit cycle is to run,
// with `edit` set to what it is to do.
std::optional<int> HandleCommandLine(int argc, char** argv, CommandRequest& edit);

}  // namespace refkanji::posix
