// Files and standard streams as file descriptors.
#pragma once

#include <memory>

#include "platform/platform.h"

namespace refkanji::posix {

// A regular file, character device or FIFO; anything else is refused
// (EUnsupportedFile). An empty path is the standard input, which needs
// the standard output too (see Platform::OpenRead).
std::unique_ptr<FileHandle> OpenForReading(const ByteString& path);
// The program's own file only: no link, a regular file of this user with
// one name; otherwise EForeignWorkFile.
std::unique_ptr<FileHandle> OpenOwnFile(const ByteString& path);
// `privateFile`: creates or truncates in place, mode 0600, never through a
// symbolic link. Otherwise the new content replaces the file (the one a
// link points to) only when Close succeeds, on disk, with the old file's
// owner, group, mode, ACL and extended attributes. Where the new file
// could not have them all, or would lose the file's other hard links, the
// file is written in place, after a complete copy of it has been made in
// `tempDirectory`. Character devices and FIFOs are written in place.
std::unique_ptr<FileHandle> CreateForWriting(const ByteString& path, bool privateFile,
                                             const ByteString& tempDirectory);
bool CreateExclusively(const ByteString& path);
FileIdentity IdentifyFile(const ByteString& path);

}  // namespace refkanji::posix
