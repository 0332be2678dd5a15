#include "platform/posix/standard_streams.h"

#include <fcntl.h>
#include <unistd.h>

namespace refkanji::posix {

namespace {
bool closedAtStart[3] = {false, false, false};
}  // namespace

void SecureStandardStreams() {
  for (int fd = 0; fd < 3; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1) continue;
    closedAtStart[fd] = true;
    // open gives the lowest free number, which is this one.
    const int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != fd) ::close(opened);
  }
}

bool StandardStreamClosedAtStart(int fd) {
  return fd >= 0 && fd < 3 && closedAtStart[fd];
}

}  // namespace refkanji::posix
