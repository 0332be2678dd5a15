#include "platform/posix/signals.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <string.h>
#include <sys/signalfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "messages/errors.h"

namespace refkanji::posix {

namespace {

// The dispositions at the start, for the editor to inherit.
struct sigaction gStartFileSize {};

// While EditorSignals exist: the handler writes a byte to this pipe, so a
// signal that comes just before poll still wakes it. Any but SIGCHLD
// stops the wait.
int gWake[2] = {-1, -1};
volatile sig_atomic_t gStopSignal = 0;

// Every signal whose default action ends the program, sent from outside:
// each would lose the edit unheard. The faults (SEGV, BUS, ILL, FPE, TRAP,
// ABRT, SYS) are left to end it with a core dump: they report a program
// that is broken, after which it cannot safely go on, and whoever sends
// one from outside asks for just that dump. SIGXFSZ is ignored anyway.
std::vector<int> EndingSignals() {
  std::vector<int> signals = {SIGHUP,  SIGINT,    SIGQUIT, SIGTERM, SIGUSR1,
                              SIGUSR2, SIGALRM,   SIGPIPE, SIGVTALRM, SIGPROF,
                              SIGXCPU, SIGIO};
#ifdef SIGSTKFLT
  signals.push_back(SIGSTKFLT);
#endif
#ifdef SIGPWR
  signals.push_back(SIGPWR);
#endif
  // The real-time signals end a process too (those the C library keeps
  // for itself lie below SIGRTMIN).
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) signals.push_back(signal);
  return signals;
}

// The signals the program handles while its editor runs: those that
// end it, and SIGCHLD for the editor's own end.
const std::vector<int>& EditorSignalList() {
  static const std::vector<int> list = [] {
    std::vector<int> signals = EndingSignals();
    signals.push_back(SIGCHLD);
    return signals;
  }();
  return list;
}

// Their dispositions before the editor, in the same order.
std::vector<struct sigaction> gBeforeEditor;

void OnEditorSignal(int signal) {
  const int saved = errno;
  if (signal != SIGCHLD) gStopSignal = signal;
  [[maybe_unused]] ssize_t ignored = ::write(gWake[1], "", 1);
  errno = saved;
}

// SIG_IGN, or a handler after which interrupted system calls go on.
struct sigaction Disposition(void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  if (handler != SIG_IGN) action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  return action;
}

void Drain() {
  char bytes[64];
  while (::read(gWake[0], bytes, sizeof bytes) > 0) {
  }
}

void ThrowIfStopped() {
  if (gStopSignal != 0) throw EStopped(SignalName(gStopSignal));
}

sigset_t StopSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal : EndingSignals()) sigaddset(&set, signal);
  return set;
}

}  // namespace

void SetUpProgramSignals() {
  const struct sigaction ignore = Disposition(SIG_IGN);
  sigaction(SIGXFSZ, &ignore, &gStartFileSize);
}

void DeliverHeldSignal() {
  const sigset_t set = StopSet();
  sigprocmask(SIG_UNBLOCK, &set, nullptr);  // a pending one ends the program here
}

std::string SignalName(int signal) {
  if (const char* abbreviation = sigabbrev_np(signal)) return std::string("SIG") + abbreviation;
  return "signal " + std::to_string(signal);
}

namespace {

// The program's own dispositions while its editor runs.
void InstallEditorDispositions() {
  const struct sigaction ignore = Disposition(SIG_IGN);
  const struct sigaction wake = Disposition(&OnEditorSignal);
  const std::vector<int>& signals = EditorSignalList();
  for (std::size_t i = 0; i < signals.size(); ++i) {
    const int signal = signals[i];
    // Someone who started the program with SIGHUP ignored (nohup) keeps it so.
    if (gBeforeEditor[i].sa_handler == SIG_IGN && signal != SIGCHLD) continue;
    sigaction(signal, signal == SIGINT || signal == SIGQUIT ? &ignore : &wake, nullptr);
  }
}

}  // namespace

EditorSignals::EditorSignals() {
  gStopSignal = 0;
  if (::pipe2(gWake, O_CLOEXEC | O_NONBLOCK) != 0) gWake[0] = gWake[1] = -1;
  const std::vector<int>& signals = EditorSignalList();
  gBeforeEditor.resize(signals.size());
  for (std::size_t i = 0; i < signals.size(); ++i)
    sigaction(signals[i], nullptr, &gBeforeEditor[i]);
  InstallEditorDispositions();
}

EditorSignals::~EditorSignals() {
  const std::vector<int>& signals = EditorSignalList();
  for (std::size_t i = 0; i < signals.size(); ++i)
    sigaction(signals[i], &gBeforeEditor[i], nullptr);
  if (gWake[0] >= 0) {
    ::close(gWake[0]);
    ::close(gWake[1]);
  }
  gWake[0] = gWake[1] = -1;
}

AllSignalsHeld::AllSignalsHeld() {
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &before_);
}

AllSignalsHeld::~AllSignalsHeld() { pthread_sigmask(SIG_SETMASK, &before_, nullptr); }

// Every signal is held (`held_`), not lost: one that comes meanwhile
// reaches the program's own handler once the scope ends.
EditorSignals::Spawning::Spawning(const EditorSignals&) {
  const std::vector<int>& signals = EditorSignalList();
  for (std::size_t i = 0; i < signals.size(); ++i)
    sigaction(signals[i], &gBeforeEditor[i], nullptr);
  sigaction(SIGXFSZ, &gStartFileSize, &fileSize_);
}

EditorSignals::Spawning::~Spawning() {
  sigaction(SIGXFSZ, &fileSize_, nullptr);
  InstallEditorDispositions();
}

bool EditorSignals::WaitForChild(pid_t pid, int& status) {
  for (;;) {
    const pid_t got = ::waitpid(pid, &status, WNOHANG);
    if (got == pid) return true;
    if (got < 0 && errno != EINTR) return false;
    ThrowIfStopped();
    if (gWake[0] < 0) {  // no pipe: wait the plain way, unstoppable
      while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return false;
      return true;
    }
    pollfd wake{gWake[0], POLLIN, 0};
    ::poll(&wake, 1, -1);
    Drain();
  }
}

int StopSignal() { return gStopSignal; }

InterruptStops::InterruptStops() {
  struct sigaction current {};
  sigaction(SIGINT, nullptr, &current);
  if (gWake[0] < 0 || current.sa_handler != SIG_IGN) return;
  // Ignored by EditorSignals, not by whoever started the program.
  const std::vector<int>& signals = EditorSignalList();
  for (std::size_t i = 0; i < signals.size(); ++i)
    if (signals[i] == SIGINT && gBeforeEditor[i].sa_handler == SIG_IGN) return;
  const struct sigaction wake = Disposition(&OnEditorSignal);
  sigaction(SIGINT, &wake, nullptr);
  installed_ = true;
}

InterruptStops::~InterruptStops() {
  if (!installed_) return;
  const struct sigaction ignore = Disposition(SIG_IGN);
  sigaction(SIGINT, &ignore, nullptr);
}

void WaitReadable(int fd) {
  for (;;) {
    ThrowIfStopped();
    pollfd fds[2] = {{fd, POLLIN, 0}, {gWake[0], POLLIN, 0}};
    const int ready = ::poll(fds, gWake[0] >= 0 ? 2 : 1, -1);
    if (ready < 0 && errno != EINTR) return;  // let the read report it
    if (ready > 0 && fds[0].revents != 0) return;
    if (gWake[0] >= 0) Drain();
  }
}

int TakeHeldStopSignal() {
  sigset_t pending;
  sigpending(&pending);
  for (int signal : EndingSignals()) {
    if (!sigismember(&pending, signal)) continue;
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, signal);
    const timespec none{};
    if (sigtimedwait(&one, nullptr, &none) == signal) return signal;
  }
  return 0;
}

int WaitWritableUnlessStopped(int fd) {
  // A signalfd is readable while one of its signals is pending, so poll
  // wakes for a held signal as for room in the pipe.
  const sigset_t set = StopSet();
  const int signals = ::signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
  for (;;) {
    if (const int signal = TakeHeldStopSignal()) {
      if (signals >= 0) ::close(signals);
      return signal;
    }
    pollfd fds[2] = {{fd, POLLOUT, 0}, {signals, POLLIN, 0}};
    const int ready = ::poll(fds, signals >= 0 ? 2 : 1, signals >= 0 ? -1 : 100);
    if ((ready < 0 && errno != EINTR) || (ready > 0 && fds[0].revents != 0)) break;
  }
  if (signals >= 0) ::close(signals);
  return 0;
}

void HoldStopSignals() {
  const sigset_t set = StopSet();
  sigprocmask(SIG_BLOCK, &set, nullptr);
}

void ReleaseStopSignals() {
  // One that came meanwhile stays held until the program has finished
  // (DeliverHeldSignal): its end and message come first.
  sigset_t pending;
  sigpending(&pending);
  const sigset_t set = StopSet();
  for (int signal : EndingSignals())
    if (sigismember(&pending, signal)) return;
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

}  // namespace refkanji::posix
