#include "platform/posix/write_access.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "messages/errors.h"
#include "platform/posix/errno_map.h"

namespace refkanji::posix {

namespace {

bool Refused(int error) { return error == EACCES || error == EPERM || error == EROFS; }

// As the program's effective user, whatever the real one is.
void Require(const std::string& path, int mode) {
  if (::faccessat(AT_FDCWD, path.c_str(), mode, AT_EACCESS) != 0 && Refused(errno))
    throw ErrnoError(errno);
}

}  // namespace

void CheckWriteBack(const ByteString& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return;  // the write-back says what is wrong
  // Only the file itself: where its folder is closed to the user, the
  // write-back goes in place instead of replacing it whole.
  Require(path, W_OK);
}

void CheckWriteBack(const SourcePlace& place) {
  struct stat st;
  if (!place.Status(st)) return;
  if (!place.IsTheFileRead(st)) ThrowChangedMeanwhile();
  if (::faccessat(place.Folder(), place.Name().c_str(), W_OK, AT_EACCESS) != 0 &&
      Refused(errno))
    throw ErrnoError(errno);
}

}  // namespace refkanji::posix
