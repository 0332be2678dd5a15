// Closes a file's last descriptor on a thread of its own.
//
// When a file that has lost its last name is closed for the last time,
// the file system frees its blocks then, and on a disk told of every
// freed block (mounted with discard) that takes a while: about 20 ms for
// 64 MB here. The old file a replacement has renamed over is closed this
// way, beside what the program still has to do.
#pragma once

namespace refkanji::posix {

// Closes `fd` on a thread, or at once when no thread can be made.
void CloseInBackground(int fd);

// Waits for every close begun so far. The program calls it before it
// ends; what is left then is waited for at exit.
void AwaitBackgroundCloses();

}  // namespace refkanji::posix
