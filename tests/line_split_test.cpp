#include "textio/line_split.h"

#include <gtest/gtest.h>

#include <string>

namespace refkanji {
namespace {

// Each build of the break scan finds what the plain loop finds: a break
// at every place of two vectors and of the bytes after them, either
// kind, and none at all.
TEST(LineSplitTest, EveryBuildOfTheScanFindsTheFirstBreak) {
  for (const char brk : {'\r', '\n', '\0'}) {
    for (std::size_t at = 0; at < 70; ++at) {
      std::string text(70, 'a');
      if (brk != '\0') text[at] = brk;
      text[69] = brk == '\n' ? '\r' : '\n';  // a second break, later
      for (std::size_t from : {std::size_t{0}, std::size_t{1}, std::size_t{17}}) {
        if (from > at) continue;
        const char* const begin = text.data() + from;
        const char* const end = text.data() + text.size();
        const char* const expected = FindLineBreakPlain(begin, end);
        ASSERT_EQ(expected, text.data() + (brk != '\0' ? at : 69));
        EXPECT_EQ(FindLineBreakSse2(begin, end), expected) << int(brk) << " at " << at;
#if REFKANJI_AVX2_KERNELS
        if (HasAvx2Kernels()) {
          EXPECT_EQ(FindLineBreakAvx2(begin, end), expected) << int(brk) << " at " << at;
        }
#endif
        EXPECT_EQ(FindLineBreak(begin, end), expected);
      }
    }
  }
}

}  // namespace
}  // namespace refkanji
