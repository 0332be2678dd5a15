// What the Linux program adds to the command line: help, version, and a
// usage note instead of a silent wait on a terminal.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/posix/command_options.h"
#include "tests/posix/program_runner.h"

namespace refkanji {
namespace {

using testing::ProgramRunner;
using testing::RunResult;

constexpr char kUsageStart[] = "Usage: refkanji [-u | -s] FILE\n";

// A pseudo-terminal whose other end stands in for the user's terminal.
class Terminal {
 public:
  Terminal() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ >= 0 && grantpt(master_) == 0 && unlockpt(master_) == 0)
      name_ = ptsname(master_);
  }
  ~Terminal() {
    if (master_ >= 0) close(master_);
  }
  const std::string& Name() const { return name_; }

 private:
  int master_ = -1;
  std::string name_;
};

struct OptionCase {
  const char* name;
  std::vector<std::string> arguments;
  bool inputIsTerminal;
  int exitCode;
  std::string standardOutput;  // the whole output, or its start when it ends in "..."
  std::string standardError;   // the same
};

bool Matches(const std::string& actual, const std::string& expected) {
  const std::string ellipsis = "...";
  if (expected.size() >= ellipsis.size() &&
      expected.compare(expected.size() - ellipsis.size(), ellipsis.size(), ellipsis) == 0) {
    const std::string start = expected.substr(0, expected.size() - ellipsis.size());
    return actual.compare(0, start.size(), start) == 0;
  }
  return actual == expected;
}

// Runs one case with a source file "src.txt" holding "x" and checks it,
// and that the file then holds `source`.
RunResult RunCase(const OptionCase& c, const std::string& source = "") {
  ProgramRunner runner;
  // An editor that changes the text, so that no question about an
  // unchanged file comes up.
  runner.SetEditorCommand(runner.MakeEditor("echo '!' >> \"$1\""));
  runner.WriteFile("src.txt", "x");
  std::vector<std::string> arguments = c.arguments;
  for (std::string& argument : arguments)
    if (argument == "src.txt") argument = runner.Path(argument);
  Terminal terminal;
  if (c.inputIsTerminal) {
    EXPECT_FALSE(terminal.Name().empty()) << "no pseudo-terminal";
    if (terminal.Name().empty()) return {};
    // The runner opens "stdin" in the scratch directory as the input.
    EXPECT_EQ(symlink(terminal.Name().c_str(), runner.Path("stdin").c_str()), 0);
  }
  const RunResult result = runner.Run(arguments, {}, c.inputIsTerminal ? "" : "&#x3042;\n");
  EXPECT_EQ(result.exitCode, c.exitCode) << result.standardError;
  EXPECT_TRUE(Matches(result.standardOutput, c.standardOutput)) << result.standardOutput;
  EXPECT_TRUE(Matches(result.standardError, c.standardError)) << result.standardError;
  if (!source.empty()) {
    EXPECT_EQ(runner.ReadFile("src.txt"), source);
  }
  return result;
}

TEST(CommandOptionsTest, HelpVersionAndUsage) {
  const std::string version = "refkanji " REFKANJI_EXPECTED_VERSION "\n";
  const std::string usage = kUsageStart + std::string("...");
  const OptionCase cases[] = {
      {"--help", {"--help"}, false, 0, usage, ""},
      {"-h", {"-h"}, false, 0, usage, ""},
      {"--help at a terminal", {"--help"}, true, 0, usage, ""},
      {"--version", {"--version"}, false, 0, version, ""},
      {"-V", {"-V"}, true, 0, version, ""},
      {"no argument at a terminal", {}, true, 2, "", usage},
      {"only empty arguments at a terminal", {"", ""}, true, 2, "", usage},
      {"three arguments at a terminal", {"a", "b", "c"}, true, 2, "", usage},
      {"no argument, text piped in", {}, false, 0, "\xE3\x81\x82\r\n!\r\n", ""},
      {"a file at a terminal", {"src.txt"}, true, 0, "", ""},
  };
  for (const OptionCase& c : cases) {
    SCOPED_TRACE(c.name);
    RunCase(c);
  }
}

// The Linux habits: help and version anywhere, "--", and usage errors
// for what a Linux user would expect one for. Nothing is edited unless
// the cycle runs.
TEST(CommandOptionsTest, ReadsTheLineAsLinuxToolsDo) {
  const std::string version = "refkanji " REFKANJI_EXPECTED_VERSION "\n";
  const std::string usage = kUsageStart + std::string("...");
  struct {
    OptionCase run;
    const char* problem;  // the line stderr must hold; null: none
    bool edited;
  } const cases[] = {
      {{"--help after a file", {"src.txt", "--help"}, false, 0, usage, ""}, nullptr, false},
      {{"-V among usage errors", {"-x", "src.txt", "-V", "b"}, false, 0, version, ""}, nullptr,
       false},
      {{"unknown option", {"-x", "src.txt"}, false, 2, "", usage},
       "refkanji: unknown option '-x' (a FILE whose name starts with - goes after --)\n", false},
      {{"unknown long option", {"src.txt", "--utf8"}, true, 2, "", usage},
       "refkanji: unknown option '--utf8'", false},
      {{"lone dash", {"-"}, false, 2, "", usage}, "refkanji: unknown option '-'", false},
      {{"-u without a file, text piped in", {"-u"}, false, 2, "", usage},
       "refkanji: -u without a FILE\n", false},
      {{"-s without a file", {"-s", "--"}, true, 2, "", usage}, "refkanji: -s without a FILE\n",
       false},
      {{"two files", {"src.txt", "-u", "other.txt"}, false, 2, "", usage},
       "refkanji: one FILE at a time: '", false},
      {{"file after --", {"--", "src.txt"}, false, 0, "", ""}, nullptr, true},
      {{"option before --", {"-u", "--", "src.txt"}, false, 0, "", ""}, nullptr, true},
      // After "--" even "--help" and "-u" are names of files (here missing).
      {{"--help after --", {"src.txt", "--", "--help"}, false, 2, "", usage},
       "refkanji: one FILE at a time: '", false},
      {{"-u after --", {"--", "-u"}, false, 1, "", "..."}, "-u: ", false},
      {{"--recover without a file", {"--recover"}, true, 2, "", usage},
       "refkanji: --recover without a FILE\n", false},
      {{"--recover with a mode, text piped in", {"-u", "--recover"}, false, 2, "", usage},
       "refkanji: --recover without a FILE\n", false},
      // Nothing kept for the file: a failure of the run, not of its line.
      {{"--recover with nothing kept", {"--recover", "src.txt"}, false, 1, "", "..."},
       "src.txt: ", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.run.name);
    const RunResult result = RunCase(c.run, c.edited ? "x\r\n!\r\n" : "x");
    if (c.problem) {
      EXPECT_NE(result.standardError.find(c.problem), std::string::npos) << result.standardError;
    }
  }
}

TEST(CommandOptionsTest, HandsTheCycleTheFileAndItsMode) {
  using V = std::vector<ByteString>;
  using Kind = posix::CommandRequest::Kind;
  struct {
    V arguments;
    Kind kind;
    V cycleArguments;
    bool recover = false;
  } const cases[] = {
      {{}, Kind::Edit, {}},
      {{"a.txt"}, Kind::Edit, {"a.txt"}},
      {{"a.txt", "-u"}, Kind::Edit, {"-u", "a.txt"}},
      {{"-S", "", "a.txt"}, Kind::Edit, {"-S", "a.txt"}},
      {{"-u", "-s", "a.txt"}, Kind::Edit, {"-s", "a.txt"}},  // the last one counts
      {{"--", "-dash.txt"}, Kind::Edit, {"-dash.txt"}},
      {{"-u", "--", "-u"}, Kind::Edit, {"-u", "-u"}},
      {{"./-dash.txt"}, Kind::Edit, {"./-dash.txt"}},
      {{"--"}, Kind::Edit, {}},
      {{"a.txt", "--version", "--help"}, Kind::Version, {}},
      {{"-h", "-x"}, Kind::Help, {}},
      {{"--", "-h"}, Kind::Edit, {"-h"}},
      {{"-x"}, Kind::UsageError, {}},
      {{"-utf8", "a.txt"}, Kind::UsageError, {}},
      {{"-U"}, Kind::UsageError, {}},
      {{"a.txt", "b.txt"}, Kind::UsageError, {}},
      {{"--recover", "a.txt"}, Kind::Edit, {"a.txt"}, true},
      {{"a.txt", "-s", "--recover"}, Kind::Edit, {"-s", "a.txt"}, true},
      {{"--", "--recover"}, Kind::Edit, {"--recover"}},
      {{"--recover"}, Kind::UsageError, {}},
      {{"--recover", "--help"}, Kind::Help, {}},
  };
  for (const auto& c : cases) {
    const posix::CommandRequest request = posix::ReadCommandLine(c.arguments);
    EXPECT_EQ(request.kind, c.kind) << ::testing::PrintToString(c.arguments);
    EXPECT_EQ(request.cycleArguments, c.cycleArguments) << ::testing::PrintToString(c.arguments);
    EXPECT_EQ(request.recover, c.recover) << ::testing::PrintToString(c.arguments);
  }
  // A name is shown with its control characters escaped.
  EXPECT_EQ(posix::ReadCommandLine({"-\x1B[2J"}).problem,
            "unknown option '-\\x1B[2J' (a FILE whose name starts with - goes after --)");
}

}  // namespace
}  // namespace refkanji
