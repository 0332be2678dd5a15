/*
 * Asks the user a question on /dev/tty, opened here, so it works however the standard streams are
 * redirected. It writes the question and reads one line a byte at a time. Each read is preceded by
 * WaitReadable, so a stop signal ends the wait with EStopped, and InterruptStops lets ^C do the
 * same while the question is open. The first non-blank character of the line decides the answer.
 */
#include "platform/posix/terminal_question.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cctype>

#include "messages/texts.h"
#include "platform/posix/signals.h"

namespace refkanji::posix {

namespace {

class Terminal {
 public:
  Terminal() : fd_(::open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY)) {}
  ~Terminal() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool Open() const { return fd_ >= 0; }

  void Write(const std::string& text) const {
    const char* data = text.data();
    std::size_t left = text.size();
    while (left > 0) {
      const ssize_t put = ::write(fd_, data, left);
      if (put < 0 && errno == EINTR) continue;
      // A write that fails or puts nothing drops the rest of the text silently.
      if (put <= 0) return;
      data += put;
      left -= static_cast<std::size_t>(put);
    }
  }

  // One line without its break; false at the end of input.
  bool ReadLine(std::string& line) const {
    line.clear();
    for (;;) {
      WaitReadable(fd_);
      char c;
      const ssize_t got = ::read(fd_, &c, 1);
      // EAGAIN is retried as well as EINTR.
      if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      // A read of zero bytes, such as ^D on an empty line, ends the input, and the caller answers
      // Cancel.
      if (got <= 0) return false;
      if (c == '\n') return true;
      line += c;
    }
  }

 private:
  int fd_;
};

}  // namespace

Answer AskOnTerminal(const std::string& question) {
  const Terminal terminal;
  if (!terminal.Open()) return Answer::Unasked;
  // It is made before the question is written and undone at return, so ^C stops the program during
  // the whole exchange.
  const InterruptStops interrupt;
  terminal.Write(std::string(texts::kTitle) + ": " + question + texts::kHandOffTerminalHint);
  std::string line;
  if (!terminal.ReadLine(line)) {
    terminal.Write("\n");
    return Answer::Cancel;
  }
  // "  No" gives 'n' and cancels, "yes" continues, and an empty or blank line also continues.
  for (char c : line) {
    if (std::isspace(static_cast<unsigned char>(c))) continue;
    const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower == 'c' || lower == 'n' || lower == 'q' ? Answer::Cancel : Answer::Continue;
  }
  return Answer::Continue;
}

}  // namespace refkanji::posix
