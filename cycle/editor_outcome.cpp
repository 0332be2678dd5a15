/*
 * Turns how the editor ended into what the cycle does with the work file; the user is asked only
 * when a quick exit that left the work file unchanged suggests a hand-off.
 */
#include "cycle/editor_outcome.h"

namespace refkanji {

namespace {

EditorOutcome Failed(const EditorEnd& end) {
  // Keeps the work file only when the editor changed it, since it may then hold the user's edit.
  return end.workFileChanged ? EditorOutcome::FailedKeepEdit : EditorOutcome::FailedDropEdit;
}

bool MayHaveHandedOff(const EditorEnd& end, const EditorHabits& habits) {
  if (!end.quick || end.workFileChanged || end.kind != EditorEndKind::Exited) return false;
  return end.status == 0 || habits.handOffsExitNonZero;
}

}  // namespace

EditorOutcome DecideEditorOutcome(const EditorEnd& end, const EditorHabits& habits,
                                  const std::function<Answer()>& answerWhenAsked) {
  switch (end.kind) {
    case EditorEndKind::NotStarted:
      return EditorOutcome::FailedDropEdit;
    case EditorEndKind::WaitFailed:
      return EditorOutcome::FailedKeepEdit;
    case EditorEndKind::Stopped:
    case EditorEndKind::Killed:
    case EditorEndKind::ProgramNotFound:
      return Failed(end);
    case EditorEndKind::Exited:
      break;
  }
  if (MayHaveHandedOff(end, habits)) {
    switch (answerWhenAsked()) {
      case Answer::Continue:
        return EditorOutcome::WriteBack;
      case Answer::Cancel:
        return EditorOutcome::Cancelled;
      case Answer::Unasked:
        break;
    }
  }
  // An Unasked answer falls through to here, so the exit status alone decides, as it does for
  // every other Exited end.
  return end.status == 0 ? EditorOutcome::WriteBack : Failed(end);
}

}  // namespace refkanji
