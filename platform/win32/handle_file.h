// Files on Windows: handles of the wide calls (CreateFileW) and the
// standard handles. Paths come in the form of wide_path.h, so that every
// name the system can hold is reached.
#pragma once

#include <windows.h>

#include <memory>

#include "platform/platform.h"

namespace refkanji::win32 {

// Opens an existing file for reading, sharing read access only; an empty
// path is the standard input, which needs the standard output too. A
// device or anything else that is not a file on a disk is refused as a
// folder is (access denied).
std::unique_ptr<FileHandle> OpenForReading(const ByteString& path);
// The work file: created, or cut to zero length, in place.
std::unique_ptr<FileHandle> CreateWorkFile(const ByteString& path);
// The user's file (empty: the standard output), written back the way
// platform/write_back.h chooses: replaced as a whole, on the disk, at
// Close; or, for a file with other names or a link, in place, after a
// complete copy of its old content has been made in `tempDirectory`.
std::unique_ptr<WriteBackFile> OpenWriteBack(const ByteString& path,
                                             const ByteString& tempDirectory);
// The work file, to read it back: refused (EForeignWorkFile) when a link
// has taken its place or it has another name.
std::unique_ptr<FileHandle> OpenOwnFile(const ByteString& path);
// Creates a new empty file; false when the name is taken.
bool CreateNew(const ByteString& path);
FileIdentity IdentifyFile(const ByteString& path);

// The call that puts a new file in the old one's place (ReplaceFileW's
// shape). Tests put a stand-in here that fails as Windows can.
using ReplaceFileCall = BOOL(WINAPI*)(LPCWSTR replaced, LPCWSTR replacement, LPCWSTR backup,
                                      DWORD flags, LPVOID exclude, LPVOID reserved);
ReplaceFileCall& ReplaceFileFunction();

}  // namespace refkanji::win32
