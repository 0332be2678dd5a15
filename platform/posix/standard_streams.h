// The standard streams as the program found them at start.
#pragma once

namespace refkanji::posix {

// Notes which of the descriptors 0, 1 and 2 are closed and opens each of
// those on /dev/null, so that no file the program opens later takes its
// number (a work file read as descriptor 1 would pass for the output).
// Call first thing in main.
void SecureStandardStreams();

// True when the descriptor (0, 1 or 2) was closed when the program
// started.
bool StandardStreamClosedAtStart(int fd);

}  // namespace refkanji::posix
