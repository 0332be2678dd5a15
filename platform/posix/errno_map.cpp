#include "platform/posix/errno_map.h"

#include <cerrno>
#include <cstring>

#include "messages/texts.h"

namespace refkanji::posix {

namespace {

// The numbers that have a Windows counterpart; 0 for the others.
unsigned long KnownWindowsNumber(int errnum) {
  switch (errnum) {
    case ENOENT: return 2;
    case ENOTDIR: return 3;
    case EMFILE:
    case ENFILE: return 4;
    case EACCES:
    case EPERM:
    case EROFS: return 5;
    case ENOSPC: return 101;
    case EPIPE: return 233;  // no process on the other end of the pipe
    default: return 0;
  }
}

// A text of its own for an error Windows has no number for.
const char* OwnText(int errnum) {
  switch (errnum) {
    case EISDIR: return texts::kIsAFolder;
    case ENAMETOOLONG: return texts::kNameTooLong;
    case EBUSY:
    case ETXTBSY: return texts::kFileBusy;
    case ELOOP: return texts::kLinkLoop;
    case EIO: return texts::kInputOutputError;
    case EDQUOT: return texts::kQuotaExceeded;
    case EFBIG: return texts::kFileTooLarge;
    case EPIPE: return texts::kNoProcessOnPipe;  // Windows' 233, which has no text there
    default: return nullptr;
  }
}

}  // namespace

unsigned long WindowsErrorNumber(int errnum) {
  if (errnum == ENAMETOOLONG) return 3;
  const unsigned long known = KnownWindowsNumber(errnum);
  return known ? known : static_cast<unsigned long>(errnum);
}

EInOutError ErrnoError(int errnum) {
  const unsigned long code = WindowsErrorNumber(errnum);
  if (const char* text = OwnText(errnum)) return EInOutError(code, text);
  if (KnownWindowsNumber(errnum)) return EInOutError(code);
  // Anything rarer: the system's own words rather than a bare number.
  return EInOutError(code, texts::kIoErrorPrefix + std::string(std::strerror(errnum)) + ")");
}

}  // namespace refkanji::posix
