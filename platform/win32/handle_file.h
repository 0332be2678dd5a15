// Files on Windows: handles of the wide calls (CreateFileW) and the
// standard handles. Paths come in the form of wide_path.h, so that every
// name the system can hold is reached.
#pragma once

#include <memory>

#include "platform/platform.h"

namespace refkanji::win32 {

// Opens an existing file for reading, sharing read access only; an empty
// path is the standard input, which needs the standard output too. A
// device or anything else that is not a file on a disk is refused as a
// folder is (access denied).
std::unique_ptr<FileHandle> OpenForReading(const ByteString& path);
// A file to write; an empty path is the standard output.
// `privateFile` (the work file): created, or cut to zero length, in place.
// Otherwise (the user's file) the new content replaces the old one as a
// whole, on the disk, when Close succeeds; a file with other names or a
// link is rewritten in place so that they stay.
// Where the file is written in place, a complete copy of its old content
// is made first in `tempDirectory` (FileHandle::OriginalCopy).
std::unique_ptr<FileHandle> CreateForWriting(const ByteString& path, bool privateFile,
                                             const ByteString& tempDirectory);
// The work file, to read it back: refused (EForeignWorkFile) when a link
// has taken its place or it has another name.
std::unique_ptr<FileHandle> OpenOwnFile(const ByteString& path);
// Creates a new empty file; false when the name is taken.
bool CreateNew(const ByteString& path);
FileIdentity IdentifyFile(const ByteString& path);

}  // namespace refkanji::win32
