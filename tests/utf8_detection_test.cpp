// Telling a UTF-8 text from one in the ANSI code page: a table of texts,
// each answered the same by the byte check, by the 16-bit reader, and
// line by line as the cycle reads them.
#include "bytepath/utf8_detection.h"

#include <gtest/gtest.h>

#include <string>

#include "codec/utf8_form.h"

namespace refkanji {
namespace {

struct DetectionCase {
  const char* name;
  std::string text;
  bool utf8;
};

void PrintTo(const DetectionCase& c, std::ostream* os) { *os << c.name; }

// The 16-bit path's answer: the whole text decodes, and some character
// is not ASCII; or the byte-order mark comes first.
bool DecodesAsUtf8(const std::string& text) {
  if (text.starts_with("\xEF\xBB\xBF")) return true;
  std::u16string units;
  if (!DecodeUtf8(text, units)) return false;
  for (const char16_t unit : units)
    if (unit >= 0x80) return true;
  return false;
}

// Fed as TextReader splits it: at LF, CR LF or a lone CR.
bool DetectedLineByLine(const std::string& text) {
  Utf8Detector detector;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    detector.Take(std::string_view(text).substr(start, i - start));
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) detector.Take(std::string_view(text).substr(start));
  return detector.LooksUtf8();
}

std::string Repeated(const std::string& piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

// 日本語のテキスト in UTF-8 and in CP932.
const std::string kJapaneseUtf8 =
    "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE3\x83\x86\xE3\x82\xAD\xE3\x82\xB9\xE3"
    "\x83\x88";
const std::string kJapaneseCp932 = "\x93\xFA\x96\x7B\x8C\xEA\x82\xCC\x83\x65\x83\x4C\x83\x58\x83\x67";

class Utf8DetectionTest : public ::testing::TestWithParam<DetectionCase> {};

TEST_P(Utf8DetectionTest, AnswersAsTheReaderWould) {
  const DetectionCase& c = GetParam();
  EXPECT_EQ(LooksLikeUtf8(c.text), c.utf8);
  EXPECT_EQ(DecodesAsUtf8(c.text), c.utf8);
  EXPECT_EQ(DetectedLineByLine(c.text), c.utf8);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Utf8DetectionTest,
    ::testing::Values(
        DetectionCase{"utf8_japanese", kJapaneseUtf8 + "\r\n&#x3042;\r\n", true},
        DetectionCase{"cp932_japanese", kJapaneseCp932 + "\r\n&#x3042;\r\n", false},
        // ﾈｺ in CP932 is C8 BA, which is also U+023A in UTF-8.
        DetectionCase{"cp932_halfwidth_katakana_that_is_utf8", "\xC8\xBA\r\n", true},
        DetectionCase{"cp932_halfwidth_katakana_that_is_not", "\xB1\xB2\xB3\r\n", false},
        DetectionCase{"ascii", "plain text &#x3042;\r\n\tand more\r\n", false},
        DetectionCase{"empty", "", false},
        DetectionCase{"byte_order_mark_alone", "\xEF\xBB\xBF", true},
        DetectionCase{"byte_order_mark_then_cp932", "\xEF\xBB\xBF" "a\r\n\x82\xA0", true},
        DetectionCase{"byte_order_mark_not_first", "a\xEF\xBB\xBF", true},
        DetectionCase{"byte_order_mark_on_the_second_line", "a\r\n\xEF\xBB\xBF\x82\xA0", false},
        DetectionCase{"utf8_only_on_the_last_line", Repeated("ascii line\n", 50) + "\xC3\xA9", true},
        DetectionCase{"cp932_only_on_the_last_line",
                      Repeated(kJapaneseUtf8 + "\r\n", 50) + kJapaneseCp932, false},
        DetectionCase{"cp932_after_a_long_utf8_line", Repeated(kJapaneseUtf8, 40) + "\x82\xA0",
                      false},
        DetectionCase{"beyond_the_plane", "\xF0\x9F\x98\x80", true},
        DetectionCase{"surrogate_pair_in_six_bytes", "\xED\xA0\xBD\xED\xB8\x80", true},
        DetectionCase{"sequence_cut_by_a_line_break", "\xE3\x81\r\n\x82", false},
        DetectionCase{"overlong", "\xC0\xAF", false},
        DetectionCase{"cut_at_the_end", "\xE3\x81\x82\xE3\x81", false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace refkanji
