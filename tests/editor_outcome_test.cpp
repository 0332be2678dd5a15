// The editor's end decides what becomes of the work file: the whole rule
// as one table, on both systems' habits.
#include "cycle/editor_outcome.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace refkanji {
namespace {

// Which habits a row holds under; Both runs it under each.
enum class Systems { Both, Windows, Linux };

// Windows: the work file carries a byte order mark and launchers that hand off may exit non-zero.
// Linux has neither habit.
constexpr EditorHabits kWindows{.workFileByteOrderMark = true, .handOffsExitNonZero = true};
constexpr EditorHabits kLinux{.workFileByteOrderMark = false, .handOffsExitNonZero = false};

// answer is what the asker returns if it is called; asked says whether it must be called exactly
// once.
struct Row {
  const char* name;
  EditorEnd end;
  Systems systems;
  Answer answer;  // if the user is asked
  bool asked;
  EditorOutcome outcome;
};

void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

using enum EditorEndKind;
using enum EditorOutcome;
// Positional flags for EditorEnd's initialisers: its third value is kQuick or kSlow, its fourth
// kChanged or kUntouched.
constexpr bool kQuick = true, kSlow = false, kChanged = true, kUntouched = false;
// Unasked serves both where no question is expected and as the reply when no one can answer; then
// a quick status 0 still writes back, but a quick Windows status 1 becomes FailedDropEdit.
constexpr Answer kNone = Answer::Unasked;

// Rows that give an answer yet expect no question (killed_at_once_untouched,
// quick_status_1_is_an_abort) check that the answer is ignored, since the ask count must stay 0.
const Row kRows[] = {
    {"not_started", {NotStarted, 0, kSlow, kUntouched}, Systems::Both, kNone, false,
     FailedDropEdit},
    {"shell_found_no_program", {ProgramNotFound, 127, kQuick, kUntouched}, Systems::Linux, kNone,
     false, FailedDropEdit},
    {"shell_status_127_after_a_save", {ProgramNotFound, 127, kQuick, kChanged}, Systems::Linux,
     kNone, false, FailedKeepEdit},
    // The editor may still have the file.
    {"wait_failed", {WaitFailed, 0, kSlow, kUntouched}, Systems::Both, kNone, false,
     FailedKeepEdit},
    {"stopped_untouched", {Stopped, 0, kSlow, kUntouched}, Systems::Linux, kNone, false,
     FailedDropEdit},
    {"stopped_after_a_save", {Stopped, 0, kSlow, kChanged}, Systems::Linux, kNone, false,
     FailedKeepEdit},
    {"status_0", {Exited, 0, kSlow, kChanged}, Systems::Both, kNone, false, WriteBack},
    {"status_0_untouched", {Exited, 0, kSlow, kUntouched}, Systems::Both, kNone, false,
     WriteBack},
    {"status_1_after_saving", {Exited, 1, kSlow, kChanged}, Systems::Both, kNone, false,
     FailedKeepEdit},
    {"status_1_untouched", {Exited, 1, kSlow, kUntouched}, Systems::Both, kNone, false,
     FailedDropEdit},
    {"killed_after_saving", {Killed, 11, kSlow, kChanged}, Systems::Linux, kNone, false,
     FailedKeepEdit},
    {"killed_at_once_untouched", {Killed, 15, kQuick, kUntouched}, Systems::Linux,
     Answer::Continue, false, FailedDropEdit},
    // A quick end with the work file untouched: most likely a hand-off,
    // so the user decides.
    {"quick_status_0_continue", {Exited, 0, kQuick, kUntouched}, Systems::Both, Answer::Continue,
     true, WriteBack},
    {"quick_status_0_cancel", {Exited, 0, kQuick, kUntouched}, Systems::Both, Answer::Cancel,
     true, Cancelled},
    {"quick_status_0_no_one_to_ask", {Exited, 0, kQuick, kUntouched}, Systems::Both, kNone, true,
     WriteBack},
    // Windows launchers may exit non-zero as they hand off ...
    {"quick_status_1_continue", {Exited, 1, kQuick, kUntouched}, Systems::Windows,
     Answer::Continue, true, WriteBack},
    {"quick_status_1_cancel", {Exited, 1, kQuick, kUntouched}, Systems::Windows, Answer::Cancel,
     true, Cancelled},
    {"quick_status_1_no_one_to_ask", {Exited, 1, kQuick, kUntouched}, Systems::Windows, kNone,
     true, FailedDropEdit},
    // ... while on Linux it is the user's abort (vim's :cq).
    {"quick_status_1_is_an_abort", {Exited, 1, kQuick, kUntouched}, Systems::Linux,
     Answer::Continue, false, FailedDropEdit},
    // An editor that saved is no hand-off, however quick.
    {"quick_status_0_after_saving", {Exited, 0, kQuick, kChanged}, Systems::Both, Answer::Cancel,
     false, WriteBack},
    {"quick_status_1_after_saving", {Exited, 1, kQuick, kChanged}, Systems::Both,
     Answer::Continue, false, FailedKeepEdit},
};

class EditorOutcomeTable : public ::testing::TestWithParam<Row> {};

TEST_P(EditorOutcomeTable, DecidesOnce) {
  const Row& row = GetParam();
  // Every row runs under both habit sets unless it is limited to one system.
  for (const EditorHabits& habits : {kWindows, kLinux}) {
    // Only the Windows habits let hand-offs exit non-zero, so this flag tells the two sets apart.
    const bool windows = habits.handOffsExitNonZero;
    // A Linux-only row is skipped under the Windows habits and a Windows-only row under the Linux
    // ones.
    if (row.systems == (windows ? Systems::Linux : Systems::Windows)) continue;
    SCOPED_TRACE(windows ? "Windows" : "Linux");
    int asked = 0;
    // The asker counts its calls, so the test sees both the outcome and whether the user was asked
    // exactly once.
    const EditorOutcome outcome = DecideEditorOutcome(row.end, habits, [&] {
      ++asked;
      return row.answer;
    });
    EXPECT_EQ(outcome, row.outcome);
    EXPECT_EQ(asked, row.asked ? 1 : 0);
  }
}

// The empty prefix and the name generator make each case show as its row's name.
INSTANTIATE_TEST_SUITE_P(, EditorOutcomeTable, ::testing::ValuesIn(kRows),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace refkanji
