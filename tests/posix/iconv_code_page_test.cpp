/*
 * Checks IconvCodePage, which is built from a charset name and converts bytes to UTF-16 with
 * ToUtf16 and UTF-16 to bytes with FromUtf16 and FromUtf16Prefix, each returning whether the text
 * converted. Every test builds its own instance, so no state is shared. Writing is held to a
 * stricter rule than reading: a unit converts only if its bytes read back to that same unit.
 * IsCodePage932 is checked against a reading of every one- and two-byte input.
 */
#include "platform/posix/iconv_code_page.h"

#include <gtest/gtest.h>

namespace refkanji::posix {
namespace {

TEST(IconvCodePageTest, ReadsCp932) {
  IconvCodePage cp932("CP932");
  std::u16string text;
  ASSERT_TRUE(cp932.ToUtf16("a\x82\xA0\x81\x60\xB1", text));
  EXPECT_EQ(text, u"a\u3042\uFF5E\uFF71");
  EXPECT_FALSE(cp932.ToUtf16("\x82", text));        // cut-off lead byte
  EXPECT_FALSE(cp932.ToUtf16("a\x85\x40", text));   // unassigned
}

TEST(IconvCodePageTest, WritesOnlyWhatReadsBackTheSame) {
  IconvCodePage cp932("CP932");
  std::string bytes;
  // The whole call returns false as soon as one unit fails, so each unit in the loop below is
  // tried in a string of its own.
  ASSERT_TRUE(cp932.FromUtf16(u"a\u3042\uFF5E\\~", bytes));
  EXPECT_EQ(bytes, "a\x82\xA0\x81\x60\\~");
  // iconv would quietly write look-alikes for these.
  for (char16_t unit : {u'\u00A5', u'\u203E', u'\u301C', u'\u2016', u'\u2212', u'\u00A2',
                        u'\u00A3', u'\u00AC', u'\u00E9', u'\xD800'})
    EXPECT_FALSE(cp932.FromUtf16(std::u16string(1, unit), bytes)) << int(unit);
}

TEST(IconvCodePageTest, ConvertsTheRunThatItCarries) {
  IconvCodePage cp932("CP932");
  struct {
    std::u16string text;
    std::size_t carried;
    std::string bytes;
  } const cases[] = {
      {u"", 0, ""},
      {u"a\u3042", 2, "a\x82\xA0"},
      {u"a\u3042\u00A5b", 2, "a\x82\xA0"},  // stops at the yen sign, a look-alike's victim
      {u"\u00E9abc", 0, ""},
      {u"ab\xD83D\xDE00", 2, "ab"},
  };
  for (const auto& c : cases) {
    std::string bytes = "left over";
    // FromUtf16Prefix returns the number of leading units it converted and replaces the bytes
    // rather than appending to them, as the "left over" seed shows. For example, a, U+3042,
    // U+00A5, b gives 2, and a surrogate pair is neither split nor carried.
    EXPECT_EQ(cp932.FromUtf16Prefix(c.text, bytes), c.carried);
    EXPECT_EQ(bytes, c.bytes);
  }
}

// The names taken for code page 932 are glibc's names of its CP932: each
// reads every byte and pair as CP932 does. Others are not taken.
TEST(IconvCodePageTest, KnowsTheNamesOfCodePage932) {
  IconvCodePage cp932("CP932");
  for (const char* name : {"CP932", "cp932", "WINDOWS-31J", "Windows-31J", "MS932", "SJIS-OPEN",
                           "SJIS-WIN", "CSWINDOWS31J"}) {
    IconvCodePage named(name);
    EXPECT_TRUE(named.IsCodePage932()) << name;
    for (unsigned lead = 0; lead < 0x100; ++lead) {
      // A lead below 0x80 steps its trail by 0x100, so the inner loop runs once and the byte is
      // tried alone. Leads from 0x80 up are paired with all 256 trails, which makes 128 + 128 ×
      // 256 = 32896 inputs per name.
      for (unsigned trail = 0; trail < 0x100; trail += lead >= 0x80 ? 1 : 0x100) {
        const std::string bytes = lead >= 0x80 ? std::string{char(lead), char(trail)}
                                               : std::string(1, char(lead));
        std::u16string a, b;
        const bool read = cp932.ToUtf16(bytes, a);
        // A name passes only if it accepts and refuses exactly the inputs that "CP932" does and
        // reads the accepted ones to the same text.
        ASSERT_EQ(named.ToUtf16(bytes, b), read) << name << " " << lead << " " << trail;
        if (read) {
          ASSERT_EQ(a, b) << name;
        }
      }
    }
  }
  for (const char* name : {"SHIFT_JIS", "SJIS", "IBM943", "EUC-JP", "UTF-8", "CP9320", ""})
    EXPECT_FALSE(IconvCodePage(name).IsCodePage932()) << name;
}

TEST(IconvCodePageTest, AnUnknownCharsetIsAClearError) {
  IconvCodePage unknown("NO-SUCH-CHARSET");
  std::u16string text;
  // The unknown name is refused at the first conversion, by a thrown exception, and not at
  // construction.
  EXPECT_THROW(unknown.ToUtf16("a", text), std::exception);
}

}  // namespace
}  // namespace refkanji::posix
