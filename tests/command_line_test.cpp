#include "shell/command_line.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "tests/case_names.h"

namespace refkanji {
namespace {

struct Choice {
  std::string commandLine;  // after the program's own name
  ByteString source;
  bool ansi;
};

void PrintTo(const Choice& c, std::ostream* os) { *os << ::testing::PrintToString(c.commandLine); }

class ChooseSourceTest : public ::testing::TestWithParam<Choice> {};

TEST_P(ChooseSourceTest, TakesPathAndMode) {
  const std::string line = "refkanji.exe " + GetParam().commandLine;
  const SourceChoice choice =
      ChooseSource(ArgumentsAfterProgram(CommandLineText{line, nullptr}));
  EXPECT_EQ(choice.sourceFileName, GetParam().source);
  EXPECT_EQ(choice.ansiMode, GetParam().ansi);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ChooseSourceTest,
    ::testing::Values(Choice{"", "", false}, Choice{"a.txt", "a.txt", true},
                      Choice{"-u a.txt", "a.txt", false}, Choice{"a.txt -u", "a.txt", false},
                      Choice{"-U a.txt", "a.txt", false}, Choice{"a.txt -s", "a.txt", true},
                      Choice{"-S a.txt", "a.txt", true}, Choice{"-x a.txt", "a.txt", true},
                      Choice{"a.txt u", "a.txt", true}, Choice{"a.txt -utf8", "a.txt", true},
                      Choice{"a.txt b.txt", "a.txt", true}, Choice{"-u", "-u", true},
                      Choice{"-u -s", "-s", false}, Choice{"- a.txt", "a.txt", true},
                      Choice{"a.txt -u -s", "", false}, Choice{"\"\" a.txt", "a.txt", true},
                      Choice{"a.txt \"\"", "a.txt", true},
                      Choice{"\"C:\\My Files\\a.txt\" -u", "C:\\My Files\\a.txt", false},
                      Choice{"C:\\x\\\"y z\"\\a.txt", "C:\\x\\y z\\a.txt", true},
                      Choice{"\t a.txt\x01-U  ", "a.txt", false}),
    [](const auto& info) {
      return testing::CaseName(info.index, std::string_view(info.param.commandLine));
    });

TEST(ChooseSourceTest, SaysWhetherTheModeWasNamed) {
  // Only a named mode lets the ANSI mode read a file that looks like UTF-8.
  struct {
    std::vector<ByteString> arguments;
    bool modeExplicit;
  } const cases[] = {
      {{"a.txt"}, false}, {{"-s", "a.txt"}, true},  {{"a.txt", "-S"}, true},
      {{"-u", "a.txt"}, true}, {{"a.txt", "-U"}, true}, {{"-x", "a.txt"}, false},
      {{"a.txt", "b.txt"}, false}, {{}, false},
  };
  for (const auto& c : cases) {
    const SourceChoice choice = ChooseSource(c.arguments);
    EXPECT_EQ(choice.modeExplicit, c.modeExplicit) << ::testing::PrintToString(c.arguments);
  }
}

TEST(SplitCommandLineTest, SplitsByTheRules) {
  using V = std::vector<ByteString>;
  struct {
    std::string line;
    V arguments;
  } const cases[] = {
      {"", V{}},
      {"p", V{"p"}},
      {"  p  a  ", V{"p", "a"}},
      {"p \"\"\"\" \"\" a", V{"p", "a"}},   // empty quoted pairs are dropped
      {"p a\"b c\"d", V{"p", "ab cd"}},      // quoted runs join the argument
      {"p \"a b", V{"p", "a b"}},            // a run may last to the end
      {"p a \"", V{"p", "a"}},               // a lone quote ends the count
      {"p \" \" b", V{"p", " ", "b"}},       // a quoted blank is an argument
      {"p a\\\"b\\\" c", V{"p", "a\\b\\", "c"}},  // no escapes
      {std::string("p a\0b", 5), V{"p", "a"}},
      {"p \x82\xA0 \x93\xFA\x96\x7B", V{"p", "\x82\xA0", "\x93\xFA\x96\x7B"}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitCommandLine(c.line), c.arguments) << c.line;
}

TEST(SplitCommandLineTest, StepsOverWholeCharacters) {
  // A step that treats 0x81 as a lead byte: its trail byte may then be a
  // blank or a quote without ending or opening anything.
  auto step = +[](std::string_view line, std::size_t pos) -> std::size_t {
    return static_cast<unsigned char>(line[pos]) == 0x81 ? pos + 2 : pos + 1;
  };
  EXPECT_EQ(SplitCommandLine("p a\x81 b \x81\"c", step),
            (std::vector<ByteString>{"p", "a\x81 b", "\x81\"c"}));
}

TEST(ArgumentsAfterProgramTest, DropsEmptyArgumentsThatTheSystemSplit) {
  const ProgramArguments given = ArgumentList{{"", "-u", "", "a.txt"}};
  EXPECT_EQ(ArgumentsAfterProgram(given), (std::vector<ByteString>{"-u", "a.txt"}));
}

}  // namespace
}  // namespace refkanji
