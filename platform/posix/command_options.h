// What the POSIX program adds to the command line, before any edit
// cycle: --help and --version, and a usage note instead of a silent wait
// for standard input typed at a terminal.
#pragma once

#include <optional>

namespace refkanji::posix {

// The exit code when the command line asked for one of these (help,
// version, usage); nothing when the edit cycle is to run.
std::optional<int> HandleCommandLineAdditions(int argc, char** argv);

}  // namespace refkanji::posix
