#include "codec/utf8_form.h"

#include <gtest/gtest.h>

namespace refkanji {
namespace {

struct Form {
  std::u16string units;
  std::string bytes;
};

// Both directions: the bytes written for the units read back as them.
const Form kForms[] = {
    {u"", ""},
    {u"a", "a"},
    {std::u16string(1, u'\0'), std::string(1, '\0')},
    {u"\u007F\u0080\u07FF\u0800", "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80"},
    {u"\u3042", "\xE3\x81\x82"},
    {u"\uFFFF", "\xEF\xBF\xBF"},
    {u"\xD83D\xDE00", "\xF0\x9F\x98\x80"},  // a pair: one four-byte sequence
    {u"\xD800", "\xED\xA0\x80"},            // lone halves keep three bytes
    {u"\xDE00", "\xED\xB8\x80"},
    {u"\xDE00\xD83D", "\xED\xB8\x80\xED\xA0\xBD"},
    {u"\xDBFF\xDFFF", "\xF4\x8F\xBF\xBF"},
    {u"0123456789abcdef\u3042xyz", "0123456789abcdef\xE3\x81\x82xyz"},
};

TEST(Utf8FormTest, WritesAndReadsEveryForm) {
  for (const Form& form : kForms) {
    std::string written;
    AppendUtf8(form.units, written);
    EXPECT_EQ(written, form.bytes);
    std::u16string read;
    ASSERT_TRUE(DecodeUtf8(form.bytes, read));
    EXPECT_EQ(read, form.units);
    EXPECT_TRUE(IsUtf8Form(form.bytes));
  }
}

TEST(Utf8FormTest, ReadsTheSixByteFormOfAPairAsThePair) {
  std::u16string read;
  ASSERT_TRUE(DecodeUtf8("\xED\xA0\xBD\xED\xB8\x80", read));
  EXPECT_EQ(read, u"\xD83D\xDE00");
}

TEST(Utf8FormTest, RefusesEveryOtherSequence) {
  const std::string bad[] = {
      "\x80",                 // stray continuation
      "a\xBF",                //
      "\xC0\x80",             // overlong two-byte
      "\xC1\xBF",             //
      "\xE0\x80\x80",         // overlong three-byte
      "\xE0\x9F\xBF",         //
      "\xF0\x8F\xBF\xBF",     // overlong four-byte
      "\xF4\x90\x80\x80",     // beyond U+10FFFF
      "\xF5\x80\x80\x80",     //
      "\xFF",                 //
      "\xC3",                 // cut off by the end of the line
      "\xE3\x81",             //
      "\xF0\x9F\x98",         //
      "\xE3\x41\x82",         // wrong continuation
      "\x82\xA0",             // Shift-JIS あ
      "\xA4\xA2",             // EUC-JP あ
      "abcdefgh\xE9",         // Latin-1 after a run of ASCII
  };
  for (const std::string& bytes : bad) {
    std::u16string read;
    EXPECT_FALSE(DecodeUtf8(bytes, read)) << ::testing::PrintToString(bytes);
    EXPECT_FALSE(IsUtf8Form(bytes)) << ::testing::PrintToString(bytes);
  }
}

}  // namespace
}  // namespace refkanji
