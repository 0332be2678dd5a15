// The program on a terminal: the filter's editor gets the terminal, the
// line that says what the program waits for, and signals held back during
// the write-back.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "messages/texts.h"
#include "platform/posix/signals.h"
#include "tests/posix/program_runner.h"

namespace refkanji {
namespace {

using testing::ProgramRunner;
using testing::RunResult;

// A terminal editor: it insists on a terminal, paints on it, and appends
// the line the user types to the file.
constexpr char kTerminalEditor[] =
    "[ -t 0 ] && [ -t 1 ] || exit 3\n"
    "printf '\\033[2J\\033[Heditor> '\n"
    "read line\n"
    "printf '%s\\n' \"$line\" >> \"$1\"\n";

// The text arrives on the pipe, while the editor insists on the terminal for both of its streams.
// Output lines end in CR LF.
TEST(TerminalTest, AFilterGivesItsEditorTheTerminalAndKeepsThePipeForTheText) {
  if (!ProgramRunner::PseudoTerminalsWork()) GTEST_SKIP() << "no pseudo-terminal here";
  ProgramRunner runner;
  runner.SetEditorCommand(runner.MakeEditor(kTerminalEditor));
  const RunResult result =
      runner.RunOnTerminal({}, {{"editor> ", "typed\n"}}, "&#x3042;\n");
  EXPECT_EQ(result.exitCode, 0) << result.standardError;
  EXPECT_EQ(result.standardOutput, "\xE3\x81\x82\r\ntyped\r\n");
  EXPECT_NE(result.terminal.find("editor> "), std::string::npos) << result.terminal;
  // No work file is left behind in TMPDIR.
  EXPECT_TRUE(runner.TempFiles().empty());
}

// Without a terminal, the editor's check fails and it exits 3. The program reports that code,
// exits 1 and prints none of the text.
TEST(TerminalTest, AFilterWithoutATerminalGivesItsEditorThePipeAndReportsItsFailure) {
  ProgramRunner runner;
  runner.SetEditorCommand(runner.MakeEditor(kTerminalEditor));
  const RunResult result = runner.Run({}, {}, "&#x3042;\n");
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.standardOutput, "");
  EXPECT_NE(result.standardError.find(texts::kEndedWithCode + std::string("3")),
            std::string::npos)
      << result.standardError;
  EXPECT_TRUE(runner.TempFiles().empty());
}

// The editor's output goes to standard error, which leaves standard output for the text alone.
TEST(TerminalTest, AFilterWithoutATerminalSendsWhatItsEditorPrintsToStandardError) {
  ProgramRunner runner;
  runner.SetEditorCommand(runner.MakeEditor("echo 'editor says'; exit 0"));
  const RunResult result = runner.Run({}, {}, "&#x3042;\n");
  EXPECT_EQ(result.exitCode, 0) << result.standardError;
  EXPECT_EQ(result.standardOutput, "\xE3\x81\x82\r\n");
  EXPECT_EQ(result.standardError, "editor says\n");
}

TEST(TerminalTest, SaysWhichFileIsOpenInWhichEditorAndErasesTheLine) {
  if (!ProgramRunner::PseudoTerminalsWork()) GTEST_SKIP() << "no pseudo-terminal here";
  ProgramRunner runner;
  runner.WriteFile("src.txt", "a");
  // The editor records the work file's path in $DIR/path, so the expected waiting line can be
  // built from it: command, opening text, path, suffix.
  const std::string editor = runner.MakeEditor(
      "printf %s \"$1\" > \"$DIR/path\"; printf 'b\\n' > \"$1\"; printf 'editor ran\\n'");
  runner.SetEditorCommand(editor);
  const RunResult result =
      runner.RunOnTerminal({"-u", runner.Path("src.txt")}, {}, "", /*terminalStreams=*/true);
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(runner.ReadFile("src.txt"), "b\r\n");
  const std::string line =
      editor + texts::kWaitingOpen + runner.ReadFile("path") + texts::kWaitingSuffix;
  const std::size_t shown = result.terminal.find(line);
  ASSERT_NE(shown, std::string::npos) << result.terminal;
  const std::size_t ran = result.terminal.find("editor ran", shown);
  EXPECT_NE(ran, std::string::npos);
  // After the editor has run, a carriage return followed by erase-to-end-of-line clears the
  // waiting line.
  EXPECT_NE(result.terminal.find("\r\033[K", ran), std::string::npos) << "erased";
}

TEST(TerminalTest, TheWaitingLineEscapesControlCharacters) {
  if (!ProgramRunner::PseudoTerminalsWork()) GTEST_SKIP() << "no pseudo-terminal here";
  ProgramRunner runner;
  runner.WriteFile("src.txt", "a");
  // A command whose text would clear the screen, were it printed as it is.
  const std::string editor = runner.MakeEditor("printf 'b\\n' > \"$1\"");
  // ':' is the shell's no-op, so the command still only runs the editor.
  runner.SetEditorCommand(": '\x1B[2J'; " + editor);
  const RunResult result =
      runner.RunOnTerminal({"-u", runner.Path("src.txt")}, {}, "", /*terminalStreams=*/true);
  EXPECT_EQ(result.exitCode, 0);
  // The ESC byte shows as the four characters \x1B in the waiting line.
  EXPECT_NE(result.terminal.find(": '\\x1B[2J'; " + editor + texts::kWaitingOpen),
            std::string::npos)
      << result.terminal;
  EXPECT_EQ(result.terminal.find("\x1B[2J"), std::string::npos) << "printed as it is";
}

TEST(TerminalTest, SaysNothingWhenStandardErrorIsNoTerminal) {
  if (!ProgramRunner::PseudoTerminalsWork()) GTEST_SKIP() << "no pseudo-terminal here";
  ProgramRunner runner;
  runner.WriteFile("src.txt", "a");
  runner.SetEditorCommand(runner.MakeEditor("printf 'b\\n' > \"$1\""));
  // There is a terminal, but the streams are files, so the waiting line is not shown and standard
  // error stays empty.
  const RunResult result = runner.RunOnTerminal({"-u", runner.Path("src.txt")}, {});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.standardError, "");
  EXPECT_EQ(result.terminal.find(texts::kWaitingSuffix), std::string::npos);
}

TEST(TerminalTest, PutsTheTerminalBackAfterAKilledEditor) {
  if (!ProgramRunner::PseudoTerminalsWork()) GTEST_SKIP() << "no pseudo-terminal here";
  ProgramRunner runner;
  runner.WriteFile("src.txt", "a");
  runner.SetEditorCommand(
      runner.MakeEditor("stty -F /dev/tty raw -echo; printf 'b\\n' > \"$1\"; kill -9 $$"));
  const RunResult result = runner.RunOnTerminal({"-u", runner.Path("src.txt")}, {});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(runner.ReadFile("src.txt"), "a");
  EXPECT_TRUE(result.terminalCooked);
}

// In a child process: its exit status, or 128 + the signal that ended it.
template <typename Body>
int InChild(Body body) {
  const pid_t pid = fork();
  if (pid == 0) {
    body();
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // Unlike AsOrdinaryUser, a death by signal maps to 128 plus its number, so a test can tell which
  // signal ended the child.
  return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}

TEST(WriteBackSignalsTest, WaitUntilTheProgramHasFinished) {
  // Each signal raised while held must act neither at once nor on release, only at
  // DeliverHeldSignal.
  for (int signal : {SIGHUP, SIGTERM, SIGINT}) {
    SCOPED_TRACE(posix::SignalName(signal));
    // Held during the write-back, still held after it, delivered at the end.
    EXPECT_EQ(InChild([signal] {
                posix::HoldStopSignals();
                raise(signal);
                posix::ReleaseStopSignals();
                // (the program finishes and reports here)
                if (write(STDOUT_FILENO, "", 0) != 0) _exit(2);
                posix::DeliverHeldSignal();
                _exit(3);  // not reached
              }),
              128 + signal);
  }
  // Without one, the end is the program's own.
  EXPECT_EQ(InChild([] {
              posix::HoldStopSignals();
              posix::ReleaseStopSignals();
              posix::DeliverHeldSignal();
              _exit(4);
            }),
            4);
}

// Once SetUpProgramSignals has run, a raised SIGXFSZ no longer ends the process, so it exits with
// its own 5.
TEST(WriteBackSignalsTest, AnOversizedWriteIsAnErrorNotADeath) {
  EXPECT_EQ(InChild([] {
              posix::SetUpProgramSignals();
              raise(SIGXFSZ);
              _exit(5);
            }),
            5);
}

}  // namespace
}  // namespace refkanji
