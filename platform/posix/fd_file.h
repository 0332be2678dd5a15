// Files and standard streams as file descriptors.
#pragma once

#include <memory>
#include <optional>

#include "platform/platform.h"
#include "platform/posix/source_place.h"

namespace refkanji::posix {

// A regular file, character device or FIFO; anything else is refused
// (EUnsupportedFile). An empty path is the standard input, which needs
// the standard output too (see Platform::OpenRead).
std::unique_ptr<FileHandle> OpenForReading(const ByteString& path);
// The user's file, read as OpenForReading reads it; `place` is then where
// it lies, with the file read remembered, for every later step.
std::unique_ptr<FileHandle> OpenSource(const ByteString& path, std::optional<SourcePlace>& place);
// The program's own file only: no link, a regular file of this user with
// one name; otherwise EForeignWorkFile.
std::unique_ptr<FileHandle> OpenOwnFile(const ByteString& path);
// A work file not made before: created, mode 0600, never through a
// symbolic link, never over a file that is there already.
std::unique_ptr<FileHandle> CreateWorkFile(const ByteString& path);
// The work file CreateExclusively made, written through `created`, the
// descriptor kept then (taken over), and emptied; the name is not opened
// again. EForeignWorkFile when the name no longer leads to that file or
// it has another name too.
std::unique_ptr<FileHandle> WriteCreatedFile(int created, const ByteString& path);
// The user's file (empty: the standard output), written back the way
// platform/write_back.h chooses: replaced (the file a link points to),
// with the old file's owner, group, mode, ACL and extended attributes, on
// disk, at Close; or in place, after a complete copy of it has been made
// in `tempDirectory`; or, a character device or FIFO, as a stream.
std::unique_ptr<WriteBackFile> OpenWriteBack(const ByteString& path,
                                             const ByteString& tempDirectory);
// The same through the place where the file was read: a file there that
// is not the one read is refused with the "changed meanwhile" failure.
std::unique_ptr<WriteBackFile> OpenWriteBack(const SourcePlace& place,
                                             const ByteString& tempDirectory);
// A new empty file, mode 0600, never through a link; false when the name
// is taken. With `kept`, its descriptor (open for writing) is left there.
bool CreateExclusively(const ByteString& path, int* kept = nullptr);
FileIdentity IdentifyFile(const ByteString& path);
FileIdentity IdentifyFile(const SourcePlace& place);

// The points of the write-back where a test may act, between a check and
// the step that relies on it (another user swapping a folder there). The
// hook is null in the program.
enum class WriteBackStep {
  Checked,   // the file found still the one read, nothing written yet
  Renaming,  // the new file complete, about to take the old one's name
};
extern void (*writeBackStepHook)(WriteBackStep step);

}  // namespace refkanji::posix
