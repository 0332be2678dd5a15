// The UTF-8 byte path of every kernel tier held equal to the 16-bit
// reference path, line by line and file by file, on the cases that are
// easy to get wrong.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <ostream>
#include <utility>
#include <vector>

#include "bytepath/kernels/plain/byte_scan.h"
#include "bytepath/utf8_kernels.h"
#include "codec/reference_codec.h"
#include "codec/safe_chars.h"
#include "codec/utf8_form.h"
#include "cycle/kanji_filter.h"
#include "messages/errors.h"
#include "tests/fake_platform.h"
#include "tests/kernel_tiers.h"
#include "tests/test_repertoire.h"

namespace refkanji {
namespace {

// The 16-bit path of one line; empty when the line is refused.
std::optional<std::string> SixteenBitPath(std::string_view line, bool decode,
                                          const SafeChars& safeChars = InitializeConv()) {
  std::u16string units;
  if (!DecodeUtf8(line, units)) return std::nullopt;
  if (!units.empty() && units.front() == u'\uFEFF') units.erase(0, 1);
  units = decode ? DecodeReferences(std::move(units))
                 : EncodeReferences(std::move(units), safeChars);
  std::string out;
  AppendUtf8(units, out);
  return out;
}

// One step into a buffer of the capacity the step asks for.
std::optional<std::string> BytePath(std::string_view line, Utf8Step step, bool decode,
                                    const SafeChars& safeChars = InitializeConv()) {
  const std::size_t capacity = decode ? DecodeCapacity(line) : EncodeCapacity(line);
  const auto buffer = std::make_unique<char[]>(capacity + 1);
  char* const end = step(line, buffer.get(), safeChars);
  if (!end) return std::nullopt;
  return std::string(buffer.get(), end);
}

struct LineCase {
  const char* name;
  std::string line;
  std::optional<std::string> work;  // step 1's bytes; empty: refused
  std::optional<std::string> back;  // step 3's bytes on the same line
};

// Cases show by their names in test listings, not as byte dumps.
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

const std::string kSmile = "\xF0\x9F\x98\x80";         // U+1F600
const std::string kHigh = "\xED\xA0\xBD";              // D83D in three bytes
const std::string kLow = "\xED\xB8\x80";               // DE00 in three bytes
const std::string kBom = "\xEF\xBB\xBF";
const std::string kRefsOfSmile = "&#xD83D;&#xDE00;";

const std::string kA = "\xE3\x81\x82";  // U+3042, a member in three bytes

std::string Times(int n, const std::string& s) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// n bytes of ASCII, to put what follows at a given place of a block.
std::string Pad(int n) { return std::string(n, 'a'); }

const std::string kHalfWidthA = "\xEF\xBD\xB1";  // U+FF71, not a member
const std::string kEAcute = "\xC3\xA9";           // U+00E9, not a member

const LineCase kLines[] = {
    {"lone_high_half", "a" + kHigh + "b", "a" + kHigh + "b", "a&#xD83D;b"},
    {"lone_low_half", kLow, kLow, "&#xDE00;"},
    {"pair_in_four_bytes", kSmile, kSmile, kRefsOfSmile},
    {"pair_in_two_halves", kHigh + kLow, kSmile, kRefsOfSmile},
    {"halves_the_wrong_way_round", kLow + kHigh, kLow + kHigh, "&#xDE00;&#xD83D;"},
    {"high_half_twice_then_low", kHigh + kHigh + kLow, kHigh + kSmile,
     "&#xD83D;" + kRefsOfSmile},
    {"pair_then_low_half", kSmile + kLow, kSmile + kLow, kRefsOfSmile + "&#xDE00;"},
    {"references_to_both_halves", kRefsOfSmile, kSmile, kRefsOfSmile},
    {"decimal_references_to_both_halves", "&#55357;&#56832;", kSmile, "&#55357;&#56832;"},
    {"reference_to_high_then_low_half", "&#xD83D;" + kLow, kSmile, "&#xD83D;&#xDE00;"},
    {"high_half_then_reference_to_low", kHigh + "&#xDE00;", kSmile, "&#xD83D;&#xDE00;"},
    {"reference_to_lone_high_half", "&#xD800;x", "\xED\xA0\x80x", "&#xD800;x"},
    {"reference_to_10000", "&#x10000;", "\xF0\x90\x80\x80", "&#x10000;"},
    {"reference_to_10FFFF", "&#1114111;", "\xF4\x8F\xBF\xBF", "&#1114111;"},
    {"reference_beyond_10FFFF", "&#x110000;", "&#x110000;", "&#x110000;"},
    {"reference_to_pair_after_high_half", kHigh + "&#x1F600;", kHigh + kSmile, "&#xD83D;&#x1F600;"},
    {"leading_byte_order_mark", kBom + "a", "a", "a"},
    {"two_leading_marks", kBom + kBom + "a", kBom + "a", "&#xFEFF;a"},
    {"mark_inside_the_line", "a" + kBom, "a" + kBom, "a&#xFEFF;"},
    {"reference_to_a_leading_mark", "&#xFEFF;a", kBom + "a", "&#xFEFF;a"},
    {"mark_alone", kBom, "", ""},
    {"tab_and_nul", std::string("\t\0", 2), std::string("\t\0", 2), "&#x0009;&#x0000;"},
    {"reference_to_line_feed", "a&#10;b&#13;", "a\nb\r", "a&#10;b&#13;"},
    {"japanese_and_outsiders", "\xE3\x81\x82\xC3\xA9\xEF\xBD\xB1",
     "\xE3\x81\x82\xC3\xA9\xEF\xBD\xB1", "\xE3\x81\x82&#x00E9;&#xFF71;"},
    {"long_ascii_with_a_control", "0123456789abcdefghij\x7Fxyz0123456789abcdef",
     "0123456789abcdefghij\x7Fxyz0123456789abcdef",
     "0123456789abcdefghij&#x007F;xyz0123456789abcdef"},
    {"invalid_references_stay", "&#;&#x4G;&amp;&#65 ;&#", "&#;&#x4G;&amp;&#65 ;&#",
     "&#;&#x4G;&amp;&#65 ;&#"},
    {"overlong_two_bytes", "\xC0\x80", std::nullopt, std::nullopt},
    {"overlong_three_bytes", "\xE0\x80\x80", std::nullopt, std::nullopt},
    {"overlong_four_bytes", "\xF0\x80\x80\x80", std::nullopt, std::nullopt},
    {"beyond_10FFFF_in_bytes", "\xF4\x90\x80\x80", std::nullopt, std::nullopt},
    {"byte_F5", "a\xF5", std::nullopt, std::nullopt},
    {"stray_continuation", "&#65;\x80", std::nullopt, std::nullopt},
    {"cut_off_sequence", "\xE3\x81", std::nullopt, std::nullopt},
    {"cut_off_half", kHigh.substr(0, 2), std::nullopt, std::nullopt},
    {"invalid_after_long_ascii", std::string(40, 'a') + "\xFF", std::nullopt, std::nullopt},
    // Runs longer than one 16-byte block, broken at different places.
    {"long_kana_run_with_outsiders", Times(7, kA) + "\xEF\xBD\xB1" + Times(7, kA) + "\xC3\xA9",
     Times(7, kA) + "\xEF\xBD\xB1" + Times(7, kA) + "\xC3\xA9",
     Times(7, kA) + "&#xFF71;" + Times(7, kA) + "&#x00E9;"},
    {"mixed_run_then_reference", "ab" + Times(5, kA) + "cd&#x3042;e" + Times(3, kA),
     "ab" + Times(5, kA) + "cd" + kA + "e" + Times(3, kA),
     "ab" + Times(5, kA) + "cd&#x3042;e" + Times(3, kA)},
    {"mixed_run_with_a_control", "a" + Times(5, kA) + "\x1F" + Times(6, kA),
     "a" + Times(5, kA) + "\x1F" + Times(6, kA), "a" + Times(5, kA) + "&#x001F;" + Times(6, kA)},
    {"kana_run_cut_off_at_the_end", Times(6, kA) + "\xE3\x81", std::nullopt, std::nullopt},
    {"kana_run_then_stray_continuation", "a" + Times(6, kA) + "\x80" + kA, std::nullopt,
     std::nullopt},
    // The edges of the 16- and 32-byte blocks of the scans: a character
    // across the edge or last in a block, a reference or "&" there, a
    // fault there, in lines longer and shorter than a block.
    {"kana_across_the_16_byte_edge", Pad(15) + kA + Pad(30), Pad(15) + kA + Pad(30),
     Pad(15) + kA + Pad(30)},
    {"kana_across_the_32_byte_edge", Pad(31) + kA + Pad(10), Pad(31) + kA + Pad(10),
     Pad(31) + kA + Pad(10)},
    {"kana_across_the_32_byte_edge_by_one", Pad(30) + kA + Pad(10), Pad(30) + kA + Pad(10),
     Pad(30) + kA + Pad(10)},
    {"kana_across_the_64_byte_edge", Pad(62) + kA + Pad(10), Pad(62) + kA + Pad(10),
     Pad(62) + kA + Pad(10)},
    {"kana_last_before_a_short_end", Pad(33) + kA, Pad(33) + kA, Pad(33) + kA},
    {"outsider_across_the_32_byte_edge", Pad(30) + kHalfWidthA + Pad(10),
     Pad(30) + kHalfWidthA + Pad(10), Pad(30) + "&#xFF71;" + Pad(10)},
    {"two_bytes_last_in_a_block", Pad(31) + kEAcute + Pad(10), Pad(31) + kEAcute + Pad(10),
     Pad(31) + "&#x00E9;" + Pad(10)},
    {"control_last_in_a_block", Pad(31) + "\x01" + Pad(10), Pad(31) + "\x01" + Pad(10),
     Pad(31) + "&#x0001;" + Pad(10)},
    {"four_bytes_across_the_32_byte_edge", Pad(30) + kSmile + Pad(10),
     Pad(30) + kSmile + Pad(10), Pad(30) + kRefsOfSmile + Pad(10)},
    {"e0_lead_across_the_32_byte_edge", Pad(31) + "\xE0\xA0\x80" + Pad(10),
     Pad(31) + "\xE0\xA0\x80" + Pad(10), Pad(31) + "&#x0800;" + Pad(10)},
    {"ed_lead_across_the_32_byte_edge", Pad(31) + "\xED\x9F\xBF" + Pad(10),
     Pad(31) + "\xED\x9F\xBF" + Pad(10), Pad(31) + "&#xD7FF;" + Pad(10)},
    {"halves_across_the_32_byte_edge", Pad(29) + kHigh + kLow + Pad(10),
     Pad(29) + kSmile + Pad(10), Pad(29) + kRefsOfSmile + Pad(10)},
    {"ampersand_last_in_a_block", Pad(31) + "&#x3042;" + Pad(10), Pad(31) + kA + Pad(10),
     Pad(31) + "&#x3042;" + Pad(10)},
    {"reference_across_the_32_byte_edge", Pad(28) + "&#12354;" + Pad(10),
     Pad(28) + kA + Pad(10), Pad(28) + "&#12354;" + Pad(10)},
    {"ampersand_last_in_the_line", Pad(40) + "&", Pad(40) + "&", Pad(40) + "&"},
    {"invalid_reference_across_the_edge_then_a_valid_one", Pad(30) + "&#x4G;&#65;" + Pad(30),
     Pad(30) + "&#x4G;A" + Pad(30), Pad(30) + "&#x4G;&#65;" + Pad(30)},
    {"line_of_exactly_32_bytes", Times(10, kA) + "ab", Times(10, kA) + "ab",
     Times(10, kA) + "ab"},
    {"outsiders_between_members_in_one_block",
     "a" + kA + "\t" + kA + kHalfWidthA + "b" + kSmile + kA + Pad(20),
     "a" + kA + "\t" + kA + kHalfWidthA + "b" + kSmile + kA + Pad(20),
     "a" + kA + "&#x0009;" + kA + "&#xFF71;b" + kRefsOfSmile + kA + Pad(20)},
    {"kana_over_many_blocks_with_an_outsider", Times(40, kA) + kEAcute + Times(20, kA),
     Times(40, kA) + kEAcute + Times(20, kA), Times(40, kA) + "&#x00E9;" + Times(20, kA)},
    {"invalid_reference_holding_another", Pad(10) + "&#x&#65;" + Pad(10),
     Pad(10) + "&#x&#65;" + Pad(10), Pad(10) + "&#x&#65;" + Pad(10)},
    {"twenty_two_references_in_one_block", Times(22, "&#;") + "&#65;", Times(22, "&#;") + "A",
     Times(22, "&#;") + "&#65;"},
    {"sixty_four_controls_in_one_block", Times(64, "\t"), Times(64, "\t"), Times(64, "&#x0009;")},
    {"reference_across_the_2048_byte_edge", Pad(2045) + "&#12354;" + Pad(10),
     Pad(2045) + kA + Pad(10), Pad(2045) + "&#12354;" + Pad(10)},
    {"invalid_reference_across_the_2048_byte_edge_holding_another", Pad(2044) + "&#x&#65;" + Pad(3000),
     Pad(2044) + "&#x&#65;" + Pad(3000), Pad(2044) + "&#x&#65;" + Pad(3000)},
    {"outsider_across_the_2048_byte_edge", Pad(2047) + kSmile + Pad(10), Pad(2047) + kSmile + Pad(10),
     Pad(2047) + kRefsOfSmile + Pad(10)},
    {"overlong_across_the_32_byte_edge", Pad(31) + "\xE0\x80\x80" + Pad(10), std::nullopt,
     std::nullopt},
    {"cut_off_at_the_end_of_a_block", Pad(30) + "\xE3\x81", std::nullopt, std::nullopt},
    {"cut_off_at_the_end_of_two_blocks", Pad(62) + "\xF0\x9F", std::nullopt, std::nullopt},
    {"stray_continuation_first_in_a_block", Pad(32) + "\x80" + Pad(10), std::nullopt,
     std::nullopt},
    {"beyond_10FFFF_across_the_32_byte_edge", Pad(30) + "\xF4\x90\x80\x80" + Pad(10),
     std::nullopt, std::nullopt},
};

using LineTest = testing::EveryTierOf<LineCase>;

TEST_P(LineTest, BothPathsGiveTheSameBytes) {
  const LineCase& c = TestCase();
  const Utf8Kernels& k = Kernels();
  EXPECT_EQ(SixteenBitPath(c.line, true), c.work);
  EXPECT_EQ(BytePath(c.line, k.decode, true), c.work);
  EXPECT_EQ(SixteenBitPath(c.line, false), c.back);
  EXPECT_EQ(BytePath(c.line, k.encode, false), c.back);
  // A line the whole-block check passes, converted without its own check;
  // the check never passes a line the steps refuse.
  if (k.knownPlainUtf8 && k.knownPlainUtf8(c.line)) {
    EXPECT_TRUE(c.work.has_value());
    EXPECT_EQ(BytePath(c.line, k.decodeChecked, true), c.work);
    EXPECT_EQ(BytePath(c.line, k.encodeChecked, false), c.back);
  }
}

INSTANTIATE_CASES_FOR_EVERY_TIER(LineTest, kLines, LineCase);

class Utf8BytePathTest : public testing::EveryTier {};

// Step 1 on the spellings of a number text, valid or not, with the "&" at
// each place of a 32- and a 64-byte vector and near the line's end: the
// vector tiers read the 16 bytes behind "&#" at once and leave the longer
// texts, minus signs and surrogate halves to the general steps.
TEST_P(Utf8BytePathTest, ReadsEverySpellingAsTheCodecDoes) {
  const std::string numbers[] = {
      // Valid.
      "65", "0065", "+65", " 65", "  00065", "x41", "X41", "$41", "0x41", "0X41", "x0041",
      "x000000041", "0", "x0", "-0", "-00", "x3042", "12354", "xff71", "x1F600", "128512",
      "x10FFFF", "1114111", "xD83D", "55357", "xDE00", "   x41", "000000000000065",
      "x00000000000041", "0000000000000065", "00000000000000000065", "0x0000000000041",
      // Invalid.
      "", " ", "x", "$", "0x", "+", "-", "65 ", "6 5", "x4G", "00x41", "x-41", "+x41", "\t65",
      "2147483648", "-2147483649", "-1", "-x41", "1114112", "x110000", "xFFFFFFFF",
      "x100000000", "-$41", "+0x41", "x123456789", "99999999999", "&#65", "65&#66",
      "\xEF\xBC\x96\xEF\xBC\x95", "ab", "x41x", "0xx41", "0x 41", "               65",
      "000000000000000000000000000000065"};
  const std::string tails[] = {"", "z", "&#66;", kA};
  const int pads[] = {0, 1, 30, 31, 32, 45, 46, 47, 48, 61, 62, 63, 64, 70};
  const Utf8Kernels& k = Kernels();
  for (const std::string& number : numbers) {
    for (const std::string& tail : tails) {
      for (const int pad : pads) {
        for (const bool closed : {true, false}) {
          const std::string line = Pad(pad) + "&#" + number + (closed ? ";" : "") + tail;
          const auto expected = SixteenBitPath(line, true);
          EXPECT_EQ(BytePath(line, k.decode, true), expected) << line;
          if (k.knownPlainUtf8 && k.knownPlainUtf8(line)) {
            EXPECT_EQ(BytePath(line, k.decodeChecked, true), expected) << line;
          }
        }
      }
    }
  }
}

// Step 3 on characters of each length, in the repertoire or not, at each
// place around the end of a 64-byte vector and of the line: the AVX-512
// tier takes a vector less a character its end cuts.
TEST_P(Utf8BytePathTest, EncodesAtEveryPlaceOfAVector) {
  const std::string alpha = "\xCE\xB1";  // U+03B1, a member in two bytes
  const std::string characters[] = {kA, kHalfWidthA, kEAcute, alpha, kSmile, "\t", "\x7F", "a"};
  const Utf8Kernels& k = Kernels();
  for (const std::string& c : characters) {
    for (const std::string& before : {Pad(1), kA}) {
      for (int at = 52; at <= 70; ++at) {
        for (const int after : {0, 1, 2, 3, 40, 70}) {
          // `at` bytes before the character: ASCII, or kana and one to
          // three bytes of ASCII to put it there.
          std::string line = before == kA ? Times(at / 3, kA) + Pad(at % 3) : Pad(at);
          line += c + Times(after / 3, kHalfWidthA) + Pad(after % 3);
          const auto expected = SixteenBitPath(line, false);
          EXPECT_EQ(BytePath(line, k.encode, false), expected) << line;
          if (k.knownPlainUtf8 && k.knownPlainUtf8(line)) {
            EXPECT_EQ(BytePath(line, k.encodeChecked, false), expected) << line;
          }
        }
      }
    }
  }
}

// A repertoire that holds surrogate halves: the encoder must join a
// member high half and a member low half into one four-byte sequence, as
// WriteUtf8 does, and leave nothing to its printable-ASCII shortcut.
TEST_P(Utf8BytePathTest, MemberSurrogatesAndAnOddRepertoire) {
  const SafeChars odd = testing::AsciiAndHiraganaA({0xD83D, 0xDE00, u'\t'});
  const Utf8Kernels& k = Kernels();
  const std::string lines[] = {kHigh + kLow, kSmile, kHigh + "x" + kLow, "\t" + kSmile + "\x01",
                               "\xF0\x9F\x98\x81" /* D83D DE01 */, kLow + kHigh};
  for (const std::string& line : lines) {
    EXPECT_EQ(BytePath(line, k.encode, false, odd), SixteenBitPath(line, false, odd)) << line;
    EXPECT_EQ(BytePath(line, k.decode, true, odd), SixteenBitPath(line, true, odd)) << line;
    if (k.knownPlainUtf8 && k.knownPlainUtf8(line)) {
      EXPECT_EQ(BytePath(line, k.encodeChecked, false, odd), SixteenBitPath(line, false, odd)) << line;
    }
  }
  EXPECT_EQ(BytePath(kHigh + kLow, k.encode, false, odd), kSmile);
  EXPECT_EQ(BytePath("\xF0\x9F\x98\x81", k.encode, false, odd), kHigh + "&#xDE01;");
}

INSTANTIATE_FOR_EVERY_TIER(Utf8BytePathTest);

// The scans, vector and word-wise, against their plain loops, at every
// start in lines long enough for several blocks.
TEST(ByteScanTest, ScansEqualTheirPlainLoops) {
  const std::string lines[] = {
      std::string(40, 'a') + "&" + std::string(20, 'b') + "\x7F" + "c",
      "0123456789abcdef\t0123456789abcdef\xE3\x81\x82\xE3\x81\x82\xE3\x81\x82\xE3\x81\x82"
      "\xE3\x81\x82\xE3\x81\x82x",
      "\xE4\xB8\x80\xE4\xB8\x80\xE0\xA0\x80\xE4\xB8\x80\xED\x9F\xBF\xE4\xB8\x80\xE4\xB8\x80",
      std::string(33, ' ') + std::string(1, '\0') + "~~~~~~~~~~~~~~~~~~~~",
      // Sequences across the end of a block, a cut one, a stray continuation.
      "ab" + Times(6, kA) + "&" + Times(5, kA) + "\xE3\x81" + "c\x80" + Times(2, kA) + "\xE3",
  };
  for (const std::string& line : lines) {
    const auto* p = reinterpret_cast<const unsigned char*>(line.data());
    for (std::size_t from = 0; from < line.size(); ++from) {
      const std::size_t n = line.size() - from;
      EXPECT_EQ(AsciiPrefix(p + from, n), AsciiPrefixPlain(p + from, n));
      EXPECT_EQ(AsciiPrefixWords(p + from, n), AsciiPrefixPlain(p + from, n));
      EXPECT_EQ(AsciiPrefix(p + from, n, '&'), AsciiPrefixPlain(p + from, n, '&'));
      EXPECT_EQ(AsciiPrefixWords(p + from, n, '&'), AsciiPrefixPlain(p + from, n, '&'));
      EXPECT_EQ(PrintablePrefixWords(p + from, n), PrintablePrefixPlain(p + from, n));
      const auto window = static_cast<unsigned>(std::min<std::size_t>(n, 16));
      unsigned leads = 0, plainLeads = 0;
      for (const bool printable : {false, true}) {
        const unsigned run =
            printable ? (window == 16 ? PlainRun<RunAscii::kPrintable>(p + from, leads)
                                      : PlainRunShort<RunAscii::kPrintable>(p + from, window, leads))
                      : (window == 16 ? PlainRun<RunAscii::kButAmpersand>(p + from, leads)
                                      : PlainRunShort<RunAscii::kButAmpersand>(p + from, window, leads));
        const unsigned plain =
            printable ? PlainRunPlain<RunAscii::kPrintable>(p + from, window, plainLeads)
                      : PlainRunPlain<RunAscii::kButAmpersand>(p + from, window, plainLeads);
        EXPECT_EQ(run, plain) << "from " << from << (printable ? ", printable" : "");
        EXPECT_EQ(leads, plainLeads) << "from " << from << (printable ? ", printable" : "");
        if (window == 16) {
          const unsigned words = printable ? PlainRunWords<RunAscii::kPrintable>(p + from, leads)
                                           : PlainRunWords<RunAscii::kButAmpersand>(p + from, leads);
          EXPECT_EQ(words, plain) << "from " << from << (printable ? ", printable" : "");
          EXPECT_EQ(leads, plainLeads) << "from " << from << (printable ? ", printable" : "");
        }
      }
    }
  }
}

// The same filter with the byte path turned off: the reference.
class SixteenBitFilter : public TKanjiFilter {
 public:
  using TKanjiFilter::TKanjiFilter;
  bool HasUtf8BytePath() const override { return false; }
};

struct FileRun {
  std::string work;    // as the editor saw it
  std::string source;  // afterwards
  std::string error;   // the failure's message, if any
  std::size_t files = 0;  // left behind in all, the source included
};

template <class Filter>
FileRun RunFile(const std::string& source, const std::string& edited, bool inPlace,
                const Utf8Kernels& kernels) {
  testing::FakePlatform platform;
  platform.files = {{"src", source}};
  if (inPlace) platform.inPlace = {"src"};
  FileRun run;
  platform.editor = [&](const ByteString& path) {
    run.work = platform.files[path];
    if (!edited.empty()) platform.files[path] = edited;
  };
  Filter filter(platform, "editor", "src", "work", /*ansi=*/false,
                ConversionSetup{InitializeConv(), kernels});
  try {
    filter.Execute();
  } catch (const Exception& e) {
    run.error = e.Message();
  }
  run.source = platform.files["src"];
  run.files = platform.files.size();
  return run;
}

class WholeFileTest : public testing::EveryTier {};

TEST_P(WholeFileTest, WholeFilesComeOutTheSameAndAreRefusedAtTheSameLine) {
  struct {
    const char* what;
    std::string source;
    std::string edited;  // empty: the editor saves nothing
  } const cases[] = {
      {"breaks", "a\rb\nc\r\nd\n\r\ne", ""},
      {"marks_and_halves", kBom + "&#xFEFF;x\r\n" + kBom + kHigh + "\r\n" + kLow + "&#xD83D;\r", ""},
      {"pair_split_by_a_break", kHigh + "\n" + kLow, ""},
      {"bad_source_line_3", "ok\r\n&#x3042;\r\n\xC3\r\nnever", ""},
      {"bad_work_line_2", "x", "ok\r\n\xE0\x80\x80\r\n"},
      {"bad_work_last_line", "x", "a\nb\n" + kHigh.substr(0, 2)},
      {"edited_halves", "x", kHigh + "\r\n" + kLow + kHigh + "\n" + kHigh + kLow},
  };
  for (const auto& c : cases) {
    for (const bool inPlace : {false, true}) {
      const FileRun reference = RunFile<SixteenBitFilter>(c.source, c.edited, inPlace, Kernels());
      const FileRun bytes = RunFile<TKanjiFilter>(c.source, c.edited, inPlace, Kernels());
      EXPECT_EQ(bytes.work, reference.work) << c.what;
      EXPECT_EQ(bytes.source, reference.source) << c.what;
      EXPECT_EQ(bytes.error, reference.error) << c.what;
      EXPECT_EQ(bytes.files, reference.files) << c.what;
    }
  }
  // The refusals name the line, and leave the source as it was, with no
  // copy of its old content left behind (source and work file remain).
  for (const bool inPlace : {false, true}) {
    const FileRun bad = RunFile<TKanjiFilter>("x", "ok\r\n\xE0\x80\x80\r\n", inPlace, Kernels());
    EXPECT_NE(bad.error.find("2"), std::string::npos) << bad.error;
    EXPECT_EQ(bad.source, "x");
    EXPECT_EQ(bad.files, 2u);
  }
}

INSTANTIATE_FOR_EVERY_TIER(WholeFileTest);

}  // namespace
}  // namespace refkanji
