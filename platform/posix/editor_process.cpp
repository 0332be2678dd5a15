#include "platform/posix/editor_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <utility>

#include "platform/posix/signals.h"
#include "platform/posix/terminal_modes.h"
#include "platform/posix/waiting_notice.h"

namespace refkanji::posix {

namespace {

constexpr int kShellNotFound = 127;  // what sh exits with for a missing program
// How long an editor told to stop may take to end before it is left to
// itself.
constexpr unsigned long long kStopGraceMilliseconds = 3000;

unsigned long long MonotonicMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<unsigned long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

class EditorProcess : public ProcessHandle {
 public:
  EditorProcess(pid_t pid, bool viaShell, std::unique_ptr<EditorSignals> signals,
                std::unique_ptr<TerminalModes> modes, std::unique_ptr<WaitingNotice> notice,
                unsigned long long started)
      : pid_(pid),
        viaShell_(viaShell),
        signals_(std::move(signals)),
        modes_(std::move(modes)),
        notice_(std::move(notice)),
        started_(started) {}
  ~EditorProcess() override {
    // An editor that outlived the stop goes on by itself; any other is
    // reaped.
    if (pid_ > 0 && !abandoned_) {
      int status;
      while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
      }
    }
  }

  // There are no window messages to dispatch here, so the wait blocks
  // until the editor ends instead of returning every `milliseconds`.
  WaitResult Wait(unsigned /*milliseconds*/) override {
    int status = 0;
    try {
      if (!signals_->WaitForChild(pid_, status)) return WaitResult::Failed;
    } catch (...) {
      // The program is told to stop: so is its editor, as git does, so
      // that no editor is left fighting the shell for the terminal. Its
      // last save counts, if it makes one at once. A hang-up is passed on
      // as such (editors save their buffers then); any other as SIGTERM,
      // since an editor may take SIGUSR1 or SIGALRM for a task of its own
      // (vim syncs its swap file) and go on running.
      if (const int signal = StopSignal(); signal != 0 && pid_ > 0)
        ::kill(pid_, signal == SIGHUP ? SIGHUP : SIGTERM);
      abandoned_ = !ReapedWithin(kStopGraceMilliseconds);
      if (!abandoned_) modes_->Restore();
      notice_.reset();
      throw;
    }
    pid_ = -1;
    notice_.reset();
    end_.runMilliseconds = MonotonicMilliseconds() - started_;
    if (WIFSIGNALED(status)) {
      modes_->Restore();  // a killed editor could not
      end_.bySignal = true;
      end_.code = static_cast<unsigned long>(WTERMSIG(status));
      end_.signalName = SignalName(WTERMSIG(status));
    } else {
      end_.code = static_cast<unsigned long>(WEXITSTATUS(status));
    }
    if (viaShell_ && WIFEXITED(status) && WEXITSTATUS(status) == kShellNotFound) {
      end_.notFoundReason = std::strerror(ENOENT);
      return WaitResult::ProgramNotFound;
    }
    return WaitResult::Ended;
  }

  ProcessEnd End() const override { return end_; }

 private:
  bool ReapedWithin(unsigned long long milliseconds) {
    const unsigned long long until = MonotonicMilliseconds() + milliseconds;
    for (;;) {
      int status;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) return true;
      if (MonotonicMilliseconds() >= until) return false;
      const timespec pause{0, 20 * 1000 * 1000};
      ::nanosleep(&pause, nullptr);
    }
  }

  pid_t pid_;
  bool viaShell_;
  bool abandoned_ = false;
  std::unique_ptr<EditorSignals> signals_;  // kept while the user may be asked
  std::unique_ptr<TerminalModes> modes_;
  std::unique_ptr<WaitingNotice> notice_;
  unsigned long long started_;
  ProcessEnd end_;
};

}  // namespace

bool NeedsShell(const ByteString& command) {
  return command.find_first_of("|&;<>()$`\\\"' \t\n*?[#~=%") != ByteString::npos;
}

std::unique_ptr<ProcessHandle> StartEditor(const EditorCommand& command, std::string& whyNot) {
  const ByteString& editor = command.program;
  const ByteString& workFile = command.workFile;
  if (editor.empty()) {
    whyNot = std::strerror(ENOENT);
    return nullptr;
  }
  const bool viaShell = NeedsShell(editor);
  const ByteString script = editor + " \"$@\"";
  const char* shellArgv[] = {"sh", "-c", script.c_str(), editor.c_str(), workFile.c_str(),
                             nullptr};
  const char* directArgv[] = {editor.c_str(), workFile.c_str(), nullptr};

  // Set before the fork, so that no signal finds the program unready.
  auto signals = std::make_unique<EditorSignals>();
  auto modes = std::make_unique<TerminalModes>();
  // In filter mode the standard streams carry the text: a terminal
  // editor gets the terminal instead, as vipe does.
  const int terminal = command.streamsCarryText ? modes->Fd() : -1;
  auto notice = std::make_unique<WaitingNotice>(editor, workFile);
  const unsigned long long started = MonotonicMilliseconds();

  // posix_spawn rather than fork: the program's pages are not copied or
  // marked copy-on-write for a child that replaces them at once.
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attributes);
  if (terminal >= 0) {
    posix_spawn_file_actions_adddup2(&actions, terminal, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, terminal, STDOUT_FILENO);
  } else if (command.streamsCarryText) {
    // No terminal: what the editor prints must not end up in the text.
    posix_spawn_file_actions_adddup2(&actions, STDERR_FILENO, STDOUT_FILENO);
  }
  pid_t pid = -1;
  int failure;
  {
    const EditorSignals::Spawning spawning(*signals);
    posix_spawnattr_setsigmask(&attributes, &spawning.EditorMask());
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    auto* const shellArgs = const_cast<char* const*>(shellArgv);
    if (viaShell) {
      failure = posix_spawn(&pid, "/bin/sh", &actions, &attributes, shellArgs, environ);
    } else {
      failure = posix_spawnp(&pid, editor.c_str(), &actions, &attributes,
                             const_cast<char* const*>(directArgv), environ);
      // A script without a "#!" line: the shell runs it, as execvp would.
      if (failure == ENOEXEC)
        failure = posix_spawn(&pid, "/bin/sh", &actions, &attributes, shellArgs, environ);
    }
  }
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (failure != 0) {
    whyNot = std::strerror(failure);  // the system's reason, as git gives it
    return nullptr;
  }
  return std::make_unique<EditorProcess>(pid, viaShell, std::move(signals), std::move(modes),
                                         std::move(notice), started);
}

}  // namespace refkanji::posix
