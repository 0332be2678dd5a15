#include "platform/posix/errno_map.h"

#include <cerrno>

namespace refkanji::posix {

unsigned long WindowsErrorNumber(int errnum) {
  switch (errnum) {
    case ENOENT: return 2;
    case ENOTDIR:
    case ENAMETOOLONG: return 3;
    case EMFILE:
    case ENFILE: return 4;
    case EACCES:
    case EPERM:
    case EROFS: return 5;
    case ENOSPC: return 101;
    case EPIPE: return 233;  // no process on the other end of the pipe
    default: return static_cast<unsigned long>(errnum);
  }
}

}  // namespace refkanji::posix
