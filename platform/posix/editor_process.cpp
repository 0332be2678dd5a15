#include "platform/posix/editor_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/posix/errno_map.h"

namespace refkanji::posix {

namespace {

constexpr int kShellNotFound = 127;  // what sh exits with for a missing program

// While the editor owns the terminal, ^C and ^\ are for it: the program
// must outlive them to write the edit back.
class IgnoredTerminalSignals {
 public:
  IgnoredTerminalSignals() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGINT, &ignore, &oldInt_);
    sigaction(SIGQUIT, &ignore, &oldQuit_);
  }
  ~IgnoredTerminalSignals() {
    sigaction(SIGINT, &oldInt_, nullptr);
    sigaction(SIGQUIT, &oldQuit_, nullptr);
  }

 private:
  struct sigaction oldInt_ {};
  struct sigaction oldQuit_ {};
};

class EditorProcess : public ProcessHandle {
 public:
  EditorProcess(pid_t pid, bool viaShell) : pid_(pid), viaShell_(viaShell) {}
  ~EditorProcess() override {
    if (pid_ > 0) {
      int status;
      while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
      }
    }
  }

  // There are no window messages to dispatch here, so the wait blocks
  // until the editor ends instead of returning every `milliseconds`.
  WaitResult Wait(unsigned /*milliseconds*/) override {
    int status = 0;
    for (;;) {
      if (::waitpid(pid_, &status, 0) >= 0) break;
      if (errno != EINTR) return WaitResult::Failed;
    }
    pid_ = -1;
    if (viaShell_ && WIFEXITED(status) && WEXITSTATUS(status) == kShellNotFound)
      return WaitResult::ProgramNotFound;
    return WaitResult::Ended;
  }

 private:
  pid_t pid_;
  bool viaShell_;
  IgnoredTerminalSignals ignored_;
};

}  // namespace

bool NeedsShell(const ByteString& command) {
  return command.find_first_of("|&;<>()$`\\\"' \t\n*?[#~=%") != ByteString::npos;
}

std::unique_ptr<ProcessHandle> StartEditor(const ByteString& editor,
                                           const ByteString& workFile,
                                           unsigned long& error) {
  if (editor.empty()) {
    error = 2;
    return nullptr;
  }
  const bool viaShell = NeedsShell(editor);
  const ByteString script = editor + " \"$@\"";
  const char* shellArgv[] = {"sh", "-c", script.c_str(), editor.c_str(), workFile.c_str(),
                             nullptr};
  const char* directArgv[] = {editor.c_str(), workFile.c_str(), nullptr};

  // The child reports a failed exec through this pipe; a successful exec
  // closes it unseen.
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) {
    error = WindowsErrorNumber(errno);
    return nullptr;
  }
  const pid_t pid = ::fork();
  if (pid < 0) {
    error = WindowsErrorNumber(errno);
    ::close(report[0]);
    ::close(report[1]);
    return nullptr;
  }
  if (pid == 0) {
    ::close(report[0]);
    if (viaShell)
      ::execv("/bin/sh", const_cast<char* const*>(shellArgv));
    else
      ::execvp(editor.c_str(), const_cast<char* const*>(directArgv));
    const int failure = errno;
    [[maybe_unused]] ssize_t ignored = ::write(report[1], &failure, sizeof failure);
    ::_exit(kShellNotFound);
  }
  ::close(report[1]);
  int childErrno = 0;
  ssize_t got;
  while ((got = ::read(report[0], &childErrno, sizeof childErrno)) < 0 && errno == EINTR) {
  }
  ::close(report[0]);
  if (got == static_cast<ssize_t>(sizeof childErrno)) {
    int status;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    error = WindowsErrorNumber(childErrno);
    return nullptr;
  }
  return std::make_unique<EditorProcess>(pid, viaShell);
}

}  // namespace refkanji::posix
