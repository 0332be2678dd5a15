// Files and standard streams as file descriptors.
#pragma once

#include <memory>

#include "platform/platform.h"

namespace refkanji::posix {

std::unique_ptr<FileHandle> OpenForReading(const ByteString& path);
// `privateFile`: creates or truncates in place, mode 0600, never through a
// symbolic link. Otherwise the new content replaces the file (the one a
// link points to) only when Close succeeds, on disk, keeping its mode;
// a file with several hard links is rewritten in place to keep them.
std::unique_ptr<FileHandle> CreateForWriting(const ByteString& path, bool privateFile);
bool CreateExclusively(const ByteString& path);
FileIdentity IdentifyFile(const ByteString& path);

}  // namespace refkanji::posix
