// What the Linux program adds to the command line: help, version, and a
// usage note instead of a silent wait on a terminal.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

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
      ASSERT_FALSE(terminal.Name().empty()) << "no pseudo-terminal";
      // The runner opens "stdin" in the scratch directory as the input.
      ASSERT_EQ(symlink(terminal.Name().c_str(), runner.Path("stdin").c_str()), 0);
    }
    const RunResult result = runner.Run(arguments, {}, c.inputIsTerminal ? "" : "&#x3042;\n");
    EXPECT_EQ(result.exitCode, c.exitCode) << result.standardError;
    EXPECT_TRUE(Matches(result.standardOutput, c.standardOutput)) << result.standardOutput;
    EXPECT_TRUE(Matches(result.standardError, c.standardError)) << result.standardError;
  }
}

}  // namespace
}  // namespace refkanji
