#include "platform/posix/write_access.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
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

// An append-only or immutable file (chattr +a, +i) refuses to be
// rewritten, even by root. Asked only of a regular file: the request
// would go to a device's own driver. `fd` is closed.
void RequireRewritable(int fd) {
  if (fd < 0) return;  // not readable: the write-back says what is wrong
  int flags = 0;
  const bool fixed = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 &&
                     (flags & (FS_APPEND_FL | FS_IMMUTABLE_FL)) != 0;
  ::close(fd);
  if (fixed) throw ErrnoError(EPERM);
}

constexpr int kProbe = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

}  // namespace

void CheckWriteBack(const ByteString& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return;  // the write-back says what is wrong
  // Only the file itself: where its folder is closed to the user, the
  // write-back goes in place instead of replacing it whole.
  Require(path, W_OK);
  if (S_ISREG(st.st_mode)) RequireRewritable(::open(path.c_str(), kProbe));
}

void CheckWriteBack(const SourcePlace& place) {
  struct stat st;
  if (!place.Status(st)) return;
  if (!place.IsTheFileRead(st)) ThrowChangedMeanwhile();
  if (::faccessat(place.Folder(), place.Name().c_str(), W_OK, AT_EACCESS) != 0 &&
      Refused(errno))
    throw ErrnoError(errno);
  if (S_ISREG(st.st_mode)) RequireRewritable(place.Open(kProbe));
}

}  // namespace refkanji::posix
