// Files and standard streams as file descriptors.
#pragma once

#include <memory>

#include "platform/platform.h"

namespace refkanji::posix {

std::unique_ptr<FileHandle> OpenForReading(const ByteString& path);
// Creates or truncates. `privateFile`: mode 0600 and never through a
// symbolic link; otherwise the data reaches the disk before Close returns.
std::unique_ptr<FileHandle> CreateForWriting(const ByteString& path, bool privateFile);
bool CreateExclusively(const ByteString& path);
FileIdentity IdentifyFile(const ByteString& path);

}  // namespace refkanji::posix
