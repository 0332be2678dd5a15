/*
 * Checks FindProfileValue against a table of settings texts, each looked up as the Program key of
 * the Editor section, and checks that an over-long value is cut to fit the buffer size given.
 */
#include "platform/posix/profile_file.h"

#include <gtest/gtest.h>

namespace refkanji::posix {
namespace {

std::optional<std::string> Program(const std::string& content, std::size_t max = 2048) {
  return FindProfileValue(content, "Editor", "Program", max);
}

// The cases show the rules. Section and key match regardless of case, and spaces, tabs and a CR
// are trimmed. A paired quote is stripped but a lone one is kept. The first match in the right
// section wins. Lines starting with ';' and keys before any section are skipped, and a leading BOM
// is ignored.
TEST(ProfileFileTest, FindsTheValueByTheUsualRules) {
  struct {
    std::string content;
    std::optional<std::string> value;
  } const cases[] = {
      {"", std::nullopt},
      {"[Editor]\nProgram=vim\n", "vim"},
      {"[editor]\r\nPROGRAM = vim -n \r\n", "vim -n"},
      {"  [ Editor ]  \nprogram\t=\t\"my editor\"  \n", "my editor"},
      {"[Editor]\nProgram='x'\n", "x"},
      {"[Editor]\nProgram=\"x\n", "\"x"},
      {"[Editor]\nProgram=\n", ""},
      {"[Other]\nProgram=no\n[Editor]\nProgram=yes\nProgram=later\n", "yes"},
      {"[Editor]\n;Program=commented\nOther=1\n", std::nullopt},
      {"Program=outside\n[Editor]\n", std::nullopt},
      {"\xEF\xBB\xBF[Editor]\nProgram=bom", "bom"},
      {"[Editor]\nProgram=a=b", "a=b"},
  };
  for (const auto& c : cases) EXPECT_EQ(Program(c.content), c.value) << c.content;
}

TEST(ProfileFileTest, CutsALongValueToTheBuffer) {
  const std::string value(3000, 'v');
  // With max at its default of 2048, 2047 characters come back: one less than max.
  EXPECT_EQ(Program("[Editor]\nProgram=" + value), std::string(2047, 'v'));
}

}  // namespace
}  // namespace refkanji::posix
