// REFKANJI_KERNELS, end to end: the tier it names is taken where the
// processor has it; otherwise the program says so in one line on the
// standard error, takes the best tier it has, and carries on.
#include <gtest/gtest.h>

#include <string>

#include "bytepath/kernel_choice.h"
#include "messages/texts.h"
#include "tests/posix/program_runner.h"

namespace refkanji {
namespace {

using testing::ProgramRunner;
using testing::RunResult;

TEST(KernelTierTest, ANamedTierIsTakenOrTheOneTakenInsteadIsSaid) {
  ProgramRunner runner;
  runner.SetEditorCommand(runner.MakeEditor("exit 0"));
  const std::string source = "A&#x3042;&#233;\t&#x1F600;\r\n";
  const std::string back = "A\xE3\x81\x82&#x00E9;&#x0009;&#xD83D;&#xDE00;\r\n";
  for (const std::string& forced :
       {std::string(testing::kUnset), std::string(""), std::string("plain"), std::string("avx2"),
        std::string("avx512"), std::string("fast")}) {
    SCOPED_TRACE(forced);
    runner.WriteFile("src.txt", source);
    const RunResult result =
        runner.Run({"-u", runner.Path("src.txt")}, {{"REFKANJI_KERNELS", forced}});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(runner.ReadFile("src.txt"), back);
    // What this processor makes of the name, as the program's one choice
    // makes it.
    const std::string note = ChooseUtf8Kernels(forced == testing::kUnset ? "" : forced).note;
    EXPECT_EQ(result.standardError,
              note.empty() ? "" : texts::kTitle + std::string(": ") + note + "\n");
  }
  // A name that is none always gets its line.
  EXPECT_NE(ChooseUtf8Kernels("fast").note, "");
}

}  // namespace
}  // namespace refkanji
