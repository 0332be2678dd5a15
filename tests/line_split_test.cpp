#include "textio/line_split.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bytepath/kernels/plain/utf8_plain.h"
#include "tests/kernel_tiers.h"

namespace refkanji {
namespace {

class LineSplitTest : public testing::EveryTier {};

// Each tier's break scan finds what the byte loop finds: a break at every
// place of two vectors and of the bytes after them, either kind, and none
// at all.
TEST_P(LineSplitTest, TheScanFindsTheFirstBreak) {
  for (const char brk : {'\r', '\n', '\0'}) {
    for (std::size_t at = 0; at < 140; ++at) {
      std::string text(140, 'a');
      if (brk != '\0') text[at] = brk;
      text[139] = brk == '\n' ? '\r' : '\n';  // a second break, later
      for (std::size_t from : {std::size_t{0}, std::size_t{1}, std::size_t{17}}) {
        if (from > at) continue;
        const char* const begin = text.data() + from;
        const char* const end = text.data() + text.size();
        const char* const expected = FindLineBreakByBytes(begin, end);
        ASSERT_EQ(expected, text.data() + (brk != '\0' ? at : 139));
        EXPECT_EQ(Kernels().findLineBreak(begin, end), expected) << int(brk) << " at " << at;
      }
    }
  }
}

// Lines as TextReader reads them: LF, CR LF, a lone CR; the last line
// with or without a break.
TEST_P(LineSplitTest, ForEachLineSplitsAtEveryKindOfBreak) {
  const std::string block = std::string(40, 'a') + "\r\n\n" + std::string(33, 'b') + "\rc\r\nd";
  std::vector<std::string> lines;
  ForEachLine(block, Kernels().findLineBreak, [&](std::string_view line) {
    lines.emplace_back(line);
    return true;
  });
  EXPECT_EQ(lines, (std::vector<std::string>{std::string(40, 'a'), "", std::string(33, 'b'), "c", "d"}));
}

INSTANTIATE_FOR_EVERY_TIER(LineSplitTest);

}  // namespace
}  // namespace refkanji
