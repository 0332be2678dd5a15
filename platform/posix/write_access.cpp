#include "platform/posix/write_access.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "conv/errors.h"
#include "platform/posix/errno_map.h"

namespace refkanji::posix {

namespace {

bool Refused(int error) { return error == EACCES || error == EPERM || error == EROFS; }

// As the program's effective user, whatever the real one is.
void Require(const std::string& path, int mode) {
  if (::faccessat(AT_FDCWD, path.c_str(), mode, AT_EACCESS) != 0 && Refused(errno))
    throw EInOutError(WindowsErrorNumber(errno));
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

void CheckWriteBack(const ByteString& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return;  // the write-back says what is wrong
  Require(path, W_OK);
  if (!S_ISREG(st.st_mode) || st.st_nlink > 1) return;  // written in place
  // Replaced as a whole: a new file is made beside the one a link points to.
  std::string target = path;
  if (char* resolved = ::realpath(path.c_str(), nullptr)) {
    target = resolved;
    std::free(resolved);
  }
  Require(FolderOf(target), W_OK | X_OK);
}

}  // namespace refkanji::posix
