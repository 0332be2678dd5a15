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
  // The controlling terminal, open for reading and writing; -1 when there
  // is none.
  int Fd() const { return fd_; }

 private:
  int fd_ = -1;
  bool saved_ = false;
  termios modes_{};
};

}  // namespace refkanji::posix
