// The terminal's modes from before the editor, put back when the editor
// ended without doing so itself (killed, or told to stop), as git does:
// otherwise the shell is left with a terminal in raw mode.
#pragma once

#include <termios.h>

namespace refkanji::posix {

class TerminalModes {
 public:
  TerminalModes();  // saves them, when there is a controlling terminal
  ~TerminalModes();
  TerminalModes(const TerminalModes&) = delete;
  TerminalModes& operator=(const TerminalModes&) = delete;

  void Restore() const;

 private:
  int fd_ = -1;
  termios saved_{};
};

}  // namespace refkanji::posix
