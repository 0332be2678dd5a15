// Where the user's file lies: the folder that holds it, opened once when
// the file is read, and its name there. Every later step of the
// write-back (identity check, new file, rename, in-place open, metadata)
// goes through the folder and the name, never through the path again, so
// that a folder on the path swapped for a symbolic link meanwhile cannot
// send the write elsewhere.
#pragma once

#include <sys/stat.h>

#include <memory>
#include <string>

#include "platform/platform.h"

namespace refkanji::posix {

class SourcePlace {
 public:
  // The folder of the file `path` names, after following a symbolic link
  // to the file. A link that cannot be followed to its end stays the name
  // (KeptLink). Throws the system's error when the folder cannot be opened.
  explicit SourcePlace(const ByteString& path);

  int Folder() const { return *folder_; }
  const std::string& Name() const { return name_; }
  bool KeptLink() const { return keptLink_; }

  // The file's status through the folder: a symbolic link put in its
  // place is seen as a link, not followed. False, errno set, on failure.
  bool Status(struct stat& st) const;
  // openat(2) through the folder, never following a link put there.
  // -1, errno set, on failure.
  int Open(int flags, mode_t mode = 0) const;
  // Whether another file is mounted on this one (a bind mount), so that
  // no file can take its name.
  bool MountedOn() const;

  // The file the program read: later steps refuse any other.
  void RememberRead(const struct stat& read);
  // Whether `st` is the file read (true while none has been).
  bool IsTheFileRead(const struct stat& st) const;

 private:
  std::shared_ptr<const int> folder_;
  std::string name_;
  bool keptLink_ = false;
  bool readKnown_ = false;
  dev_t readDevice_ = 0;
  ino_t readInode_ = 0;
};

// Throws the existing "changed meanwhile" failure: the file at the place
// is no longer the one that was read.
[[noreturn]] void ThrowChangedMeanwhile();

}  // namespace refkanji::posix
