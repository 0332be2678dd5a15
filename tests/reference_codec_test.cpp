/*
 * Checks the reference codec both ways. DecodeReferences turns numeric references into UTF-16 code
 * units and leaves any it rejects as written. EncodeReferences writes every code unit outside a
 * SafeChars set as a four-digit hex reference. Decoding is covered by a parameterized table and a
 * list of inputs that must come back unchanged. Encoding runs against a small set of printable
 * ASCII and U+3042.
 */
#include "codec/reference_codec.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>

#include "codec/safe_chars.h"
#include "tests/case_names.h"
#include "tests/test_repertoire.h"

namespace refkanji {
namespace {

struct Case {
  std::u16string in;
  std::u16string out;
};

// The line as ASCII, anything else as \uXXXX.
std::string Shown(const std::u16string& text) {
  std::string shown;
  for (const char16_t c : text) {
    if (c >= 0x20 && c < 0x7F) {
      shown += static_cast<char>(c);
    } else {
      char escape[8];
      // A char16_t is at most 0xFFFF, so the escape is six characters and fits the eight-byte
      // buffer with its terminator.
      std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(c));
      shown += escape;
    }
  }
  return shown;
}

void PrintTo(const Case& c, std::ostream* os) { *os << '"' << Shown(c.in) << '"'; }

class DecodeTest : public ::testing::TestWithParam<Case> {};

TEST_P(DecodeTest, GivesTheExpectedLine) {
  EXPECT_EQ(DecodeReferences(GetParam().in), GetParam().out);
}

// Each must come back from DecodeReferences exactly as given: stray signs or spaces, bad digits,
// values past U+10FFFF or 32 bits, no closing semicolon, fullwidth digits, an embedded NUL.
const std::u16string kUnchanged[] = {
    u"&#;", u"&# ;", u"&#x;", u"&#$;", u"&#0x;", u"&#+;", u"&#-;", u"&#65 ;", u"&#6 5;",
    u"&#x4G;", u"&#00x41;", u"&#x-41;", u"&#+x41;", u"&#\t65;", u"&#2147483648;",
    u"&#-2147483649;", u"&#x100000000;", u"&#&#65;", u"&#65&#66;", u"x &#65", u"&amp;",
    u"&#", u"no reference", u"", u"&#-1;", u"&#1114112;", u"&#x110000;", u"&#xFFFFFFFF;",
    u"&#-$41;", u"&#+0x41;", u"&#\uFF16\uFF15;", u"&#6\u00005;", u"&#\u00A065;"};

// Digits without x are decimal even with leading zeros, so &#0041; is U+0029. A value above U+FFFF
// becomes a surrogate pair: for 0x1F600, 0x1F600 - 0x10000 = 0xF600 gives 0xD800 + 0x3D and 0xDC00
// + 0x200, that is D83D DE00.
INSTANTIATE_TEST_SUITE_P(
    Table, DecodeTest,
    ::testing::Values(
        Case{u"&#65;&#66;", u"AB"}, Case{u"&#0041;", u")"}, Case{u"&#x3042;", u"\u3042"},
        Case{u"&#0;", std::u16string(1, u'\0')}, Case{u"&#-0;", std::u16string(1, u'\0')},
        Case{u"&#x0;", std::u16string(1, u'\0')},
        Case{u"&#xD83D;&#xDE00;", u"\xD83D\xDE00"}, Case{u"&#xD800;", u"\xD800"},
        Case{u"&#xFFFF;", u"\xFFFF"}, Case{u"&#abc; &#66;", u"&#abc; B"},
        Case{u"&#38;#65;", u"&#65;"}, Case{u"&&#65;", u"&A"}, Case{u"&#x41;;", u"A;"},
        // Every accepted spelling of the letter A.
        Case{u"&#65;&#0065;&#+65;&# 65;&#x41;&#X41;&#$41;&#0x41;&#0X41;&#x0041;&#x000000041;",
             u"AAAAAAAAAAA"},
        Case{u"&#2147483647;", u"&#2147483647;"}, Case{u"&#xFFFFFFFF;", u"&#xFFFFFFFF;"},
        // Beyond the 16-bit range: the character's surrogate pair.
        Case{u"&#x1F600;", u"\xD83D\xDE00"}, Case{u"&#128512;", u"\xD83D\xDE00"},
        Case{u"&#x10000;", u"\xD800\xDC00"}, Case{u"&#x10FFFF;", u"\xDBFF\xDFFF"},
        Case{u"a&#x3042;b&#12354;c", u"a\u3042b\u3042c"}),
    [](const auto& info) {
      // Names each instance from its index and input, so a failure points at its case.
      return testing::CaseName(info.index, std::u16string_view(info.param.in));
    });

TEST(DecodeTest, LeavesInvalidReferencesAsTheyStand) {
  for (const std::u16string& line : kUnchanged) EXPECT_EQ(DecodeReferences(line), line);
}

class EncodeTest : public ::testing::Test {
 protected:
  // The repertoire here: printable ASCII and hiragana あ, enough to show
  // the rule without depending on the generated list.
  const SafeChars safeChars_ = testing::AsciiAndHiraganaA();
};

TEST_F(EncodeTest, WritesEveryCodeOutsideTheSetAsAReference) {
  const Case cases[] = {
      {u"A&#65;", u"A&#65;"},
      {u"\u3042", u"\u3042"},
      {u"\u00E9", u"&#x00E9;"},
      {u"a\tb", u"a&#x0009;b"},
      {std::u16string(1, u'\0'), u"&#x0000;"},
      {u"\xD83D\xDE00", u"&#xD83D;&#xDE00;"},
      {u"\xFFFF", u"&#xFFFF;"},
      {u"", u""},
  };
  for (const Case& c : cases) EXPECT_EQ(EncodeReferences(c.in, safeChars_), c.out);
}

TEST_F(EncodeTest, DecodeThenEncodeGivesTheWrittenForm) {
  const Case cases[] = {
      {u"&#65;", u"A"},
      {u"&#x3042;", u"\u3042"},
      {u"&#233;&#xe9;&#x00E9;", u"&#x00E9;&#x00E9;&#x00E9;"},
      {u"&#\u00E9;", u"&#&#x00E9;;"},
      {u"&#&#x00E9;;", u"&#&#x00E9;;"},  // stable on every later pass
      {u"&#38;#65;", u"&#65;"},
      {u"&#x1F600;", u"&#xD83D;&#xDE00;"},
  };
  for (const Case& c : cases) EXPECT_EQ(EncodeReferences(DecodeReferences(c.in), safeChars_), c.out);
}

TEST(EmptySetTest, EveryCodeUnitBecomesAReference) {
  const SafeChars empty({});
  // With no members even printable ASCII is written out: A is U+0041 and the space U+0020.
  EXPECT_EQ(EncodeReferences(u"A ", empty), u"&#x0041;&#x0020;");
}

}  // namespace
}  // namespace refkanji
