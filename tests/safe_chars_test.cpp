#include "codec/safe_chars.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/scoped_safe_chars.h"

namespace refkanji {
namespace {

class SafeCharsTest : public ::testing::Test {
 protected:
  testing::ScopedSafeChars empty_;
};

TEST_F(SafeCharsTest, PlacesEachCodeAtItsBit) {
  AddSafeChar(0x0020);
  EXPECT_EQ(SafeChars[1], 1u);
  AddSafeChar(0xFFFF);
  EXPECT_EQ(SafeChars[2047], 0x80000000u);
  AddSafeChar(0x001F);
  EXPECT_EQ(SafeChars[0], 0x80000000u);
  AddSafeChar(0x001F);  // again: no change
  EXPECT_EQ(SafeChars[0], 0x80000000u);
  EXPECT_EQ(std::count_if(std::begin(SafeChars), std::end(SafeChars),
                          [](std::uint32_t w) { return w != 0; }),
            3);
}

TEST_F(SafeCharsTest, AnswersForHighCodesFromTheUpperWords) {
  AddSafeChar(0x8000);
  EXPECT_EQ(SafeChars[1024], 1u);
  EXPECT_TRUE(IsSafeChar(0x8000));
  EXPECT_FALSE(IsSafeChar(0x8001));
  EXPECT_FALSE(IsSafeChar(0x0000));
}

TEST_F(SafeCharsTest, CharBitGivesIndexAndMask) {
  std::uint32_t index, mask;
  CharBit(0xFFFF, index, mask);
  EXPECT_EQ(index, 2047u);
  EXPECT_EQ(mask, 0x80000000u);
  CharBit(0x0041, index, mask);
  EXPECT_EQ(index, 2u);
  EXPECT_EQ(mask, 2u);
}

}  // namespace
}  // namespace refkanji
