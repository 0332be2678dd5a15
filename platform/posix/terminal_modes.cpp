#include "platform/posix/terminal_modes.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace refkanji::posix {

TerminalModes::TerminalModes() {
  fd_ = ::open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
  saved_ = fd_ >= 0 && ::tcgetattr(fd_, &modes_) == 0;
}

TerminalModes::~TerminalModes() {
  if (fd_ >= 0) ::close(fd_);
}

void TerminalModes::Restore() const {
  if (!saved_) return;
  // A background program that sets the modes would be stopped (SIGTTOU).
  struct sigaction ignore {}, old {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGTTOU, &ignore, &old);
  ::tcsetattr(fd_, TCSADRAIN, &modes_);
  sigaction(SIGTTOU, &old, nullptr);
}

}  // namespace refkanji::posix
