#include "codec/safe_chars.h"

#include "codec/cp932_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace refkanji {
namespace {

int WordsInUse(const SafeChars& set) {
  const auto words = set.Words();
  return static_cast<int>(std::count_if(words.begin(), words.end(), [](std::uint32_t w) { return w != 0; }));
}

TEST(SafeCharsTest, PlacesEachCodeAtItsBit) {
  EXPECT_EQ(SafeChars(std::vector<char16_t>{0x0020}).Words()[1], 1u);
  EXPECT_EQ(SafeChars(std::vector<char16_t>{0xFFFF}).Words()[2047], 0x80000000u);
  EXPECT_EQ(SafeChars(std::vector<char16_t>{0x001F}).Words()[0], 0x80000000u);
  // A code given twice: the same bit.
  const SafeChars three(std::vector<char16_t>{0x0020, 0xFFFF, 0x001F, 0x001F});
  EXPECT_EQ(three.Words()[0], 0x80000000u);
  EXPECT_EQ(WordsInUse(three), 3);
  EXPECT_EQ(WordsInUse(SafeChars({})), 0);
}

TEST(SafeCharsTest, AnswersForHighCodesFromTheUpperWords) {
  const SafeChars set(std::vector<char16_t>{0x8000});
  EXPECT_EQ(set.Words()[1024], 1u);
  EXPECT_TRUE(set.IsSafeChar(0x8000));
  EXPECT_FALSE(set.IsSafeChar(0x8001));
  EXPECT_FALSE(set.IsSafeChar(0x0000));
}

TEST(SafeCharsTest, CharBitGivesIndexAndMask) {
  std::uint32_t index, mask;
  CharBit(0xFFFF, index, mask);
  EXPECT_EQ(index, 2047u);
  EXPECT_EQ(mask, 0x80000000u);
  CharBit(0x0041, index, mask);
  EXPECT_EQ(index, 2u);
  EXPECT_EQ(mask, 2u);
}

// The shape the vector encoders rely on is found when the set is built:
// printable ASCII, no other ASCII, and no surrogate half.
TEST(SafeCharsTest, KnowsItsShapeFromTheStart) {
  std::vector<char16_t> printable;
  for (char16_t c = 0x20; c <= 0x7E; ++c) printable.push_back(c);
  const struct {
    const char* what;
    std::vector<char16_t> more;
    bool printableAsciiOnly;
    bool noSurrogateMember;
  } cases[] = {
      {"printable ASCII", {}, true, true},
      {"with kana", {0x3042, 0xFFFF}, true, true},
      {"with TAB", {u'\t'}, false, true},
      {"with DEL", {0x7F}, false, true},
      {"with a high half", {0xD800}, true, false},
      {"with a low half", {0xDFFF}, true, false},
  };
  for (const auto& c : cases) {
    std::vector<char16_t> members = printable;
    members.insert(members.end(), c.more.begin(), c.more.end());
    const SafeChars set(members);
    EXPECT_EQ(set.PrintableAsciiOnly(), c.printableAsciiOnly) << c.what;
    EXPECT_EQ(set.NoSurrogateMember(), c.noSurrogateMember) << c.what;
  }
  std::vector<char16_t> withoutQ = printable;
  std::erase(withoutQ, u'q');
  EXPECT_FALSE(SafeChars(withoutQ).PrintableAsciiOnly());
  EXPECT_FALSE(SafeChars({}).PrintableAsciiOnly());
  EXPECT_TRUE(SafeChars({}).NoSurrogateMember());
}

// What code page 932 writes for each member: a pair with its lead byte
// low (the order written), a single byte high, nothing for a member the
// code page does not carry or a code outside the set.
TEST(SafeCharsTest, NamesWhatCodePage932WritesForEachMember) {
  const SafeChars set(std::vector<char16_t>{u'\u3042', u'\uFF71', u'\u00E9', u'\u00A7', 0xFFFF});
  const std::uint16_t* const written = set.Cp932Written();
  EXPECT_EQ(written[0x3042], 0xA082);  // あ: 82 A0
  EXPECT_EQ(written[0xFF71], 0xB100);  // ｱ: B1 alone
  EXPECT_EQ(written[0x00A7], 0x9881);  // §: 81 98
  EXPECT_EQ(written[0x00E9], 0);       // é: a member the code page lacks
  EXPECT_EQ(written[0x3044], 0);       // い: carried, not a member
  EXPECT_EQ(written[0xFFFF], 0);
  EXPECT_EQ(written[0x10000], 0);  // the entry past FFFF
}

}  // namespace
}  // namespace refkanji
