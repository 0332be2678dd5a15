#include "platform/posix/terminal_modes.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace refkanji::posix {

TerminalModes::TerminalModes() {
  fd_ = ::open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
  if (fd_ >= 0 && ::tcgetattr(fd_, &saved_) != 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

TerminalModes::~TerminalModes() {
  if (fd_ >= 0) ::close(fd_);
}

void TerminalModes::Restore() const {
  if (fd_ < 0) return;
  // A background program that sets the modes would be stopped (SIGTTOU).
  struct sigaction ignore {}, old {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGTTOU, &ignore, &old);
  ::tcsetattr(fd_, TCSADRAIN, &saved_);
  sigaction(SIGTTOU, &old, nullptr);
}

}  // namespace refkanji::posix
