// What the program does with signals, in one place.
//
// - SIGXFSZ is ignored for the whole run, so that writing past the file
//   size limit is an ordinary write error with its message.
// - The stop signals are those whose default action ends the program
//   and that come from outside (HUP, INT, QUIT, TERM, USR1, PIPE, ALRM,
//   XCPU, the real-time ones and the like); faults such as SIGSEGV still
//   end it as they do.
// - While the editor runs (and while the user is asked about its end),
//   ^C and ^\ belong to the editor, and any other stop signal ends the
//   wait with EStopped instead of killing the program unheard.
// - While the source file is written back, the stop signals wait until
//   the new file is in place or abandoned; one that came meanwhile ends
//   the program once it has finished and reported.
#pragma once

#include <signal.h>

#include <sys/types.h>

#include <string>

namespace refkanji::posix {

// At the start of the program.
void SetUpProgramSignals();
// At its very end: a signal held back during the write-back takes effect.
void DeliverHeldSignal();

// "SIGTERM"; "signal N" for a number without a name.
std::string SignalName(int signal);

// Every signal held on this thread for the scope, the mask from before
// again at its end: one that comes meanwhile is delivered then, and a
// thread made within the scope takes no signal at all.
class AllSignalsHeld {
 public:
  AllSignalsHeld();
  ~AllSignalsHeld();
  AllSignalsHeld(const AllSignalsHeld&) = delete;
  AllSignalsHeld& operator=(const AllSignalsHeld&) = delete;
  const sigset_t& Before() const { return before_; }

 private:
  sigset_t before_;
};

class EditorSignals {
 public:
  EditorSignals();
  ~EditorSignals();
  EditorSignals(const EditorSignals&) = delete;
  EditorSignals& operator=(const EditorSignals&) = delete;

  // While the editor is being started: every signal held, and the
  // dispositions the program itself started with in place, for the
  // editor to inherit; the program's own again at the end of the scope.
  class Spawning {
   public:
    explicit Spawning(const EditorSignals& signals);
    ~Spawning();
    Spawning(const Spawning&) = delete;
    Spawning& operator=(const Spawning&) = delete;
    // The signal mask from before, the editor's to start with.
    const sigset_t& EditorMask() const { return held_.Before(); }

   private:
    AllSignalsHeld held_;  // first made, last undone
    struct sigaction fileSize_;  // the program's own for SIGXFSZ
  };
  // Waits until the child `pid` has ended and gives its wait status;
  // false when waiting fails. Throws EStopped when a stop signal comes
  // first.
  bool WaitForChild(pid_t pid, int& status);
};

// The stop signal that stopped the wait; 0 when none came.
int StopSignal();

// While the user is asked, after the editor has ended: ^C is the
// program's again, and stops it as SIGTERM would (EStopped).
class InterruptStops {
 public:
  InterruptStops();
  ~InterruptStops();
  InterruptStops(const InterruptStops&) = delete;
  InterruptStops& operator=(const InterruptStops&) = delete;

 private:
  bool installed_ = false;
};

// Waits until `fd` can be read; while EditorSignals exist, throws
// EStopped when a stop signal comes first.
void WaitReadable(int fd);

// Around the write-back.
void HoldStopSignals();
void ReleaseStopSignals();

// While the stop signals are held: takes one that is pending and returns
// it; 0 when none is.
int TakeHeldStopSignal();
// While they are held: waits until `fd` can take more bytes, or takes a
// stop signal that comes first and returns it (0: go on writing).
int WaitWritableUnlessStopped(int fd);

}  // namespace refkanji::posix
