// The line that says, on a terminal, which file is open in which editor
// while the program waits, erased when the editor returns (as git does).
#pragma once

#include "platform/platform.h"

namespace refkanji::posix {

class WaitingNotice {
 public:
  // Shows the line when standard error is a terminal.
  WaitingNotice(const ByteString& editor, const ByteString& workFile);
  // Erases it, where the terminal can.
  ~WaitingNotice();
  WaitingNotice(const WaitingNotice&) = delete;
  WaitingNotice& operator=(const WaitingNotice&) = delete;

 private:
  bool shown_ = false;
  bool erasable_ = false;
};

}  // namespace refkanji::posix
