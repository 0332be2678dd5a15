#include "platform/posix/waiting_notice.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "messages/texts.h"
#include "platform/posix/display_text.h"

namespace refkanji::posix {

namespace {

// Columns the text takes: two for a character beyond ASCII, as CJK
// text mostly is; enough to tell whether the line wraps.
std::size_t Columns(const std::string& text) {
  std::size_t columns = 0;
  for (unsigned char byte : text)
    if (byte < 0x80)
      ++columns;
    else if (byte >= 0xC0)
      columns += 2;
  return columns;
}

bool DumbTerminal() {
  const char* term = std::getenv("TERM");
  return !term || !*term || std::strcmp(term, "dumb") == 0;
}

}  // namespace

WaitingNotice::WaitingNotice(const ByteString& editor, const ByteString& workFile) {
  if (!::isatty(STDERR_FILENO)) return;
  // Escaped as every message is: a name cannot move the cursor.
  const std::string line = EscapeControls(editor) + texts::kWaitingOpen +
                           EscapeControls(workFile) + texts::kWaitingSuffix;
  erasable_ = !DumbTerminal();
  winsize size{};
  const bool wraps = ::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 &&
                     Columns(line) >= size.ws_col;
  // A line that wraps ends with a line break, so that erasing the last
  // row takes nothing else; an erasable one leaves the cursor on it.
  std::fprintf(stderr, "%s%s", line.c_str(), erasable_ && !wraps ? " " : "\n");
  std::fflush(stderr);
  shown_ = true;
}

WaitingNotice::~WaitingNotice() {
  if (!shown_ || !erasable_) return;
  std::fputs("\r\033[K", stderr);
  std::fflush(stderr);
}

}  // namespace refkanji::posix
