// What the end of the editor's run means for the work file: the one
// decision, pure, from how the editor ended to what the cycle does next.
#pragma once

#include <functional>

#include "platform/platform.h"

namespace refkanji {

enum class EditorEndKind {
  NotStarted,       // the system could not start it
  ProgramNotFound,  // a shell ran the command and found no such program
  Exited,           // it ended by itself with `status`
  Killed,           // a signal ended it (POSIX)
  WaitFailed,       // the wait itself failed; it may still be running
  Stopped,          // the program was told to stop while it ran
};

// How the editor's run ended.
struct EditorEnd {
  EditorEndKind kind = EditorEndKind::Exited;
  unsigned long status = 0;  // when Exited (ProgramNotFound: the shell's)
  bool quick = false;        // it ended within kQuickEndMilliseconds
  bool workFileChanged = false;
};

enum class EditorOutcome {
  WriteBack,       // the work file goes back over the source
  Cancelled,       // the user gave the edit up: nothing to report
  FailedKeepEdit,  // a failure; the work file may hold the edit: keep it
  FailedDropEdit,  // a failure; the work file holds nothing of the user's
};

// An editor that ends sooner than this and leaves the work file as it
// was has most likely handed the file to a window already open.
inline constexpr unsigned long long kQuickEndMilliseconds = 3000;

// Whether the editor's end lets the work file go back:
// - an editor that did not start, or a shell that found none, failed
//   with nothing to keep (unless something did write the work file);
// - a failed wait keeps the work file, which the editor may still have;
// - a quick end with the work file untouched is most likely a hand-off:
//   the user decides (`answerWhenAsked` is called then, and only then),
//   after status 0, or whatever the status where launchers exit non-zero
//   when they hand off (EditorHabits); with no one to ask, the rules
//   below decide;
// - status 0 writes back; any other end fails, keeping the work file only
//   when the editor changed it.
EditorOutcome DecideEditorOutcome(const EditorEnd& end, const EditorHabits& habits,
                                  const std::function<Answer()>& answerWhenAsked);

}  // namespace refkanji
