// The generated repertoire as the program sees it after start-up.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "codec/reference_codec.h"
#include "codec/repertoire_fill.h"
#include "codec/safe_chars.h"

namespace refkanji {
namespace {

// Every test here reads the set the program's start-up builds.
class RepertoireTest : public ::testing::Test {
 protected:
  // InitializeConv hands back the start-up set by reference, and the fixture holds that reference
  // rather than a copy.
  const SafeChars& safeChars = InitializeConv();
  bool IsSafeChar(char16_t code) const { return safeChars.IsSafeChar(code); }
};

// Members in [first, last], read from the bit set, not from the list.
int CountMembers(const SafeChars& set, std::uint32_t first, std::uint32_t last) {
  int n = 0;
  // The loop variable is 32-bit so that a range ending at 0xFFFF can end; a char16_t would wrap to
  // 0 and never stop. Each member adds the bool's 1.
  for (std::uint32_t code = first; code <= last; ++code)
    n += set.IsSafeChar(static_cast<char16_t>(code));
  return n;
}

std::vector<char16_t> AllMembers(const SafeChars& set) {
  std::vector<char16_t> members;
  for (std::uint32_t code = 0; code <= 0xFFFF; ++code)
    if (set.IsSafeChar(static_cast<char16_t>(code))) members.push_back(static_cast<char16_t>(code));
  return members;
}

// The CJK Unified Ideographs block, U+4E00 to U+9FFF.
bool IsIdeograph(char16_t code) { return code >= 0x4E00 && code <= 0x9FFF; }

// The fill list's parts, in order.
constexpr std::size_t kSingleBytes = 95;
constexpr std::size_t kOverline = 1;
constexpr std::size_t kSymbolRows = 524;  // rows 1..8
constexpr std::size_t kLevel1 = 2965;     // rows 16..47
// The parts sum to 95 + 1 + 524 + 2965 + 3390 = 6975, the total the later tests check against.
constexpr std::size_t kLevel2 = 3390;     // rows 48..84

TEST_F(RepertoireTest, FillListIsMadeOfItsParts) {
  const std::span<const char16_t> fill = RepertoireFill();
  ASSERT_EQ(fill.size(), kSingleBytes + kOverline + kSymbolRows + kLevel1 + kLevel2);
  ASSERT_EQ(fill.size(), 6975u);

  const auto single_bytes = fill.subspan(0, kSingleBytes);
  for (std::size_t i = 0; i < single_bytes.size(); ++i) {
    const char16_t byte = static_cast<char16_t>(0x20 + i);
    // Byte 0x5C is the one single byte that reads as U+00A5 rather than itself; a failure names
    // the byte value.
    EXPECT_EQ(single_bytes[i], byte == 0x5C ? u'\u00A5' : byte) << "byte " << i + 0x20;
  }
  EXPECT_EQ(fill[kSingleBytes], u'\u203E');

  const auto symbols = fill.subspan(kSingleBytes + kOverline, kSymbolRows);
  const auto level1 = fill.subspan(kSingleBytes + kOverline + kSymbolRows, kLevel1);
  // No length is given, so this part runs to the list's end.
  const auto level2 = fill.subspan(kSingleBytes + kOverline + kSymbolRows + kLevel1);
  ASSERT_EQ(level2.size(), kLevel2);

  // Each part starts and ends at its known cell.
  EXPECT_EQ(symbols.front(), u'\u3000');  // row 1 cell 1
  // Backslash comes back here, so U+005C stays a member though byte 0x5C reads as U+00A5.
  EXPECT_EQ(symbols[31], u'\u005C');      // row 1 cell 32, not U+FF3C
  EXPECT_EQ(symbols.back(), u'\u2542');   // row 8 cell 32
  EXPECT_EQ(level1.front(), u'\u4E9C');   // row 16 cell 1
  EXPECT_EQ(level1.back(), u'\u8155');    // row 47 cell 51
  EXPECT_EQ(level2.front(), u'\u5F0C');   // row 48 cell 1
  EXPECT_EQ(level2.last(2)[0], u'\u51DC');  // row 84 cell 5
  EXPECT_EQ(level2.last(2)[1], u'\u7199');  // row 84 cell 6

  // Kanji rows hold only ideographs; the symbol rows just one (U+4EDD).
  EXPECT_TRUE(std::all_of(level1.begin(), level1.end(), IsIdeograph));
  EXPECT_TRUE(std::all_of(level2.begin(), level2.end(), IsIdeograph));
  EXPECT_EQ(std::count_if(symbols.begin(), symbols.end(), IsIdeograph), 1);
}

TEST_F(RepertoireTest, FillListHasNoDuplicates) {
  std::vector<char16_t> sorted(RepertoireFill().begin(), RepertoireFill().end());
  std::sort(sorted.begin(), sorted.end());
  const auto twice = std::adjacent_find(sorted.begin(), sorted.end());
  // Sorting brings repeats side by side; the message, built only when the check fails, names the
  // first repeated code.
  EXPECT_EQ(twice, sorted.end()) << "U+" << std::hex << static_cast<int>(*twice);
}

TEST_F(RepertoireTest, SetHoldsTheWholeList) {
  int bits = 0;
  for (std::uint32_t word : safeChars.Words()) bits += std::popcount(word);
  // With the list free of duplicates, 6975 set bits plus every list code being set (below) means
  // the set holds the list and nothing else.
  EXPECT_EQ(bits, 6975);

  for (char16_t code : RepertoireFill()) EXPECT_TRUE(IsSafeChar(code)) << std::hex << int{code};

  const std::vector<char16_t> members = AllMembers(safeChars);
  ASSERT_EQ(members.size(), 6975u);
  std::uint64_t sum = 0;
  for (char16_t code : members) sum += code;
  // The sum of all member codes serves as a checksum over the whole set.
  EXPECT_EQ(sum, 198227200u);
  EXPECT_EQ(members.front(), u'\u0020');
  EXPECT_EQ(members.back(), u'\uFFE5');
}

TEST_F(RepertoireTest, MembersPerPage) {
  struct Page {
    std::uint32_t first, last;  // pages, inclusive
    int members;
  };
  const Page pages[] = {
      {0x00, 0x00, 107}, {0x03, 0x03, 48}, {0x04, 0x04, 66}, {0x20, 0x20, 16},
      {0x21, 0x21, 8},   {0x22, 0x22, 32}, {0x23, 0x23, 1},  {0x25, 0x25, 44},
      {0x26, 0x26, 7},   {0x30, 0x30, 199}, {0x4E, 0x9F, 6356}, {0xFF, 0xFF, 91},
  };
  int named = 0;
  for (const Page& p : pages) {
    // A page is a code's high byte, so pages 0x4E..0x9F become codes 0x4E00 to 0x9FFF.
    EXPECT_EQ(CountMembers(safeChars, p.first << 8, (p.last << 8) | 0xFF), p.members)
        << "pages " << std::hex << p.first << ".." << p.last;
    named += p.members;
  }
  // The table covers every member, so no other page holds any.
  EXPECT_EQ(named, 6975);
}

TEST_F(RepertoireTest, PagesZeroAndFFHoldExactlyTheseCodes) {
  std::vector<char16_t> page00;
  for (char16_t c = 0x20; c <= 0x7E; ++c) page00.push_back(c);
  // These are 95 printable ASCII codes and 12 from Latin-1, 107 in all, matching page 00's count.
  for (char16_t c : {0xA2, 0xA3, 0xA5, 0xA7, 0xA8, 0xAC, 0xB0, 0xB1, 0xB4, 0xB6, 0xD7, 0xF7})
    page00.push_back(c);
  std::vector<char16_t> pageFF;
  for (char16_t c = 0xFF01; c <= 0xFF5D; ++c)
    if (c != 0xFF02 && c != 0xFF07 && c != 0xFF0D && c != 0xFF3C) pageFF.push_back(c);
  pageFF.push_back(0xFFE3);
  pageFF.push_back(0xFFE5);

  const std::vector<char16_t> members = AllMembers(safeChars);
  ASSERT_EQ(members.size(), 6975u);
  // AllMembers returns codes in ascending order, so page 00's members are the first 107 and page
  // FF's the last 91.
  EXPECT_EQ(std::vector<char16_t>(members.begin(), members.begin() + 107), page00);
  EXPECT_EQ(std::vector<char16_t>(members.end() - 91, members.end()), pageFF);
  EXPECT_EQ(CountMembers(safeChars, 0x80, 0xFF), 12);
}

TEST_F(RepertoireTest, KnownMembersAndNonMembers) {
  // Both U+005C and U+00A5 are members: the first from the symbol rows, the second from byte 0x5C.
  const char16_t members[] = {
      0x0020, 0x005C, 0x007E, 0x00A5, 0x203E, 0x2015, 0x3000, 0x301C,
      0x30FB, 0x4EDD, 0xFFE3, 0xFFE5, 0x51DC, 0x7199,
  };
  const char16_t non_members[] = {
      0x0000, 0x0009, 0x001F, 0x007F, 0x00A0, 0x00A6, 0x00B7, 0x2014,
      0xFEFF, 0xFF3C, 0xFF5E, 0xFF61, 0xFF9F, 0xFFFF,
  };
  for (char16_t c : members) EXPECT_TRUE(IsSafeChar(c)) << "U+" << std::hex << int{c};
  for (char16_t c : non_members) EXPECT_FALSE(IsSafeChar(c)) << "U+" << std::hex << int{c};
  EXPECT_EQ(CountMembers(safeChars, 0xD800, 0xDFFF), 0);  // no lone surrogate goes back bare
}

TEST_F(RepertoireTest, SecondInitializeChangesNothing) {
  // Copied before the second call, so a rebuild that changed any bit would show.
  const std::vector<std::uint32_t> before(safeChars.Words().begin(), safeChars.Words().end());
  const SafeChars& again = InitializeConv();
  EXPECT_EQ(&again, &safeChars);  // the one set, not a new one
  EXPECT_EQ(std::vector<std::uint32_t>(again.Words().begin(), again.Words().end()), before);
  // Its shape, which the byte path's vector encoders need.
  EXPECT_TRUE(safeChars.PrintableAsciiOnly());
  EXPECT_TRUE(safeChars.NoSurrogateMember());
}

TEST_F(RepertoireTest, EncodeKeepsMembersAndWritesTheRestAsReferences) {
  // Each code here is a member, so encoding returns the line as it stands.
  const std::u16string members =
      u"Az ~\u00A5\u203E\\\u3000\u301C\u30FB\u4EDD\u6F22\u5B57\u7199\uFF21\uFFE5";
  EXPECT_EQ(EncodeReferences(members, safeChars), members);
  EXPECT_EQ(EncodeReferences(u"a\tb", safeChars), u"a&#x0009;b");
  // U+FF3C, U+2014 and U+00A0 are not members, so each is written as a reference, in order.
  EXPECT_EQ(EncodeReferences(u"\uFF3C\u2014\u00A0", safeChars), u"&#xFF3C;&#x2014;&#x00A0;");
}

}  // namespace
}  // namespace refkanji
