// The CP932 byte path of every kernel tier, line by line and file by
// file, on the cases that are easy to get wrong: against the bytes they
// must give, and against the 16-bit path over a model of the system's
// converter made from the same table (the table itself is held to iconv
// and to Windows by the code page tests of each system).
#include "bytepath/cp932_kernels.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <random>
#include <ostream>
#include <type_traits>
#include <utility>
#include <vector>

#include "bytepath/kernels/cp932_second_bytes.h"
#include "bytepath/kernels/plain/cp932_scan.h"
#include "codec/cp932_table.h"
#include "codec/reference_codec.h"
#include "codec/repertoire_fill.h"
#include "codec/safe_chars.h"
#include "codec/utf8_form.h"
#include "cycle/kanji_filter.h"
#include "messages/errors.h"
#include "messages/texts.h"
#include "tests/fake_platform.h"
#include "tests/kernel_tiers.h"
#include "tests/test_repertoire.h"

namespace refkanji {
namespace {

// MultiByteToWideChar over code page 932, from the table; empty when a
// sequence is undefined.
std::optional<std::u16string> ReadCodePage(std::string_view bytes) {
  std::u16string units;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (!cp932::IsLeadByte(b)) {
      units.push_back(cp932::kByteUnits[b]);
      continue;
    }
    if (++i == bytes.size()) return std::nullopt;
    const unsigned trail = static_cast<unsigned char>(bytes[i]);
    if (trail < cp932::kFirstTrail) return std::nullopt;
    const char16_t unit = cp932::kPairUnits[cp932::LeadRow(b)][trail - cp932::kFirstTrail];
    if (unit == 0) return std::nullopt;
    units.push_back(unit);
  }
  return units;
}

// WideCharToMultiByte over code page 932 without best fit, one unit;
// false when the unit has no exact bytes.
bool WriteCodePage(char16_t unit, std::string& out) {
  const std::uint16_t bytes = cp932::kUnitBytes[unit];
  if (bytes == 0 && unit != 0) return false;
  if (bytes > 0xFF) out += static_cast<char>(bytes >> 8);
  out += static_cast<char>(bytes);
  return true;
}

// The 16-bit path of one line over the model: step 1 (decode) from
// CP932, step 3 from UTF-8. Empty when the line is refused.
std::optional<std::string> SixteenBitPath(std::string_view line, bool decode,
                                          const SafeChars& safeChars = InitializeConv()) {
  std::string out;
  if (decode) {
    const auto units = ReadCodePage(line);
    if (!units) return std::nullopt;
    AppendUtf8(DecodeReferences(*units), out);
    return out;
  }
  std::u16string units;
  if (!DecodeUtf8(line, units)) return std::nullopt;
  if (!units.empty() && units.front() == u'\uFEFF') units.erase(0, 1);
  for (const char16_t unit : EncodeReferences(std::move(units), safeChars))
    if (!WriteCodePage(unit, out)) AppendReference(unit, out);
  return out;
}

// One step into a buffer of exactly the capacity the step asks for.
std::optional<std::string> BytePath(std::string_view line, Cp932Step step, bool decode,
                                    const SafeChars& safeChars = InitializeConv()) {
  const std::size_t capacity = decode ? Cp932DecodeCapacity(line) : Cp932EncodeCapacity(line);
  const auto buffer = std::make_unique<char[]>(capacity + 1);
  char* const end = step(line, buffer.get(), safeChars);
  if (!end) return std::nullopt;
  EXPECT_LE(static_cast<std::size_t>(end - buffer.get()), capacity);
  return std::string(buffer.get(), end);
}

// The CP932 table of the tier a suite of kernel_tiers.h runs on.
const Cp932Kernels& Cp932Of(const Utf8Kernels& kernels) {
  return *BuiltCp932Kernels(kernels.tier);
}

struct LineCase {
  const char* name;
  std::string line;
  std::optional<std::string> expected;  // empty: refused
};

void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

std::string Pad(int n) { return std::string(n, 'a'); }
std::string Times(int n, const std::string& s) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

const std::string kA = "\x82\xA0";                 // あ in CP932
const std::string kA8 = "\xE3\x81\x82";            // あ in UTF-8
const std::string kSmile = "\xF0\x9F\x98\x80";     // U+1F600
const std::string kHigh = "\xED\xA0\xBD";          // D83D in three bytes
const std::string kLow = "\xED\xB8\x80";           // DE00 in three bytes
const std::string kBom = "\xEF\xBB\xBF";
const std::string kKan = "\x8A\xBF";                // 漢 in CP932
const std::string kKan8 = "\xE6\xBC\xA2";          // 漢 in UTF-8
const std::string kEAcute8 = "\xC3\xA9";            // U+00E9, outside the repertoire
const std::string kWaveDash8 = "\xEF\xBD\x9E";     // U+FF5E, outside the repertoire
const std::string kCircledOne8 = "\xE2\x91\xA0";   // U+2460, outside the repertoire

// Step 1: CP932 lines into the work file's UTF-8.
const LineCase kDecodeLines[] = {
    {"kana", kA, kA8},
    {"halfwidth_katakana", "\xB1\xDF", "\xEF\xBD\xB1\xEF\xBE\x9F"},
    // What glibc's CP932 refuses and Windows reads.
    {"bytes_80_A0_FD_FE_FF", "\x80\xA0\xFD\xFE\xFF",
     "\xC2\x80\xEF\xA3\xB0\xEF\xA3\xB1\xEF\xA3\xB2\xEF\xA3\xB3"},
    {"trail_bytes_that_look_like_ascii", "\x83\x5C\x83\x41\x95\x5C",
     "\xE3\x82\xBD\xE3\x82\xA2\xE8\xA1\xA8"},
    {"trail_bytes_80_and_A0", "\x81\x80\x81\xA0", "\xC3\xB7\xE2\x96\xA1"},
    {"nec_row_13", "\x87\x40\x87\x90", "\xE2\x91\xA0\xE2\x89\x92"},
    {"ibm_rows", "\xFA\x40\xED\x40", "\xE2\x85\xB0\xE7\xBA\x8A"},
    {"user_defined_rows", "\xF0\x40\xF9\xFC", "\xEE\x80\x80\xEE\x9D\x97"},
    {"nul_and_controls", std::string("a\0\t\x7F", 4), std::string("a\0\t\x7F", 4)},
    {"references_between_pairs", kA + "&#x3042;" + kA + "&#65;", kA8 + kA8 + kA8 + "A"},
    {"number_text_holding_a_pair", "&#12" + kA + ";&#65;", "&#12" + kA8 + ";A"},
    {"hex_digit_as_a_trail_byte", "&#x\x83\x41;", "&#x\xE3\x82\xA2;"},
    {"invalid_reference_holding_another", "&#x&#65;", "&#x&#65;"},
    {"no_semicolon_left", "&#65 " + kA + "&#66", "&#65 " + kA8 + "&#66"},
    {"invalid_references_stay", "&#;&#x4G;&amp;&#65 ;&#", "&#;&#x4G;&amp;&#65 ;&#"},
    {"reference_beyond_10FFFF", "&#x110000;", "&#x110000;"},
    {"reference_to_a_pair", "&#x1F600;", kSmile},
    {"references_to_both_halves", "&#xD83D;&#xDE00;", kSmile},
    {"halves_parted_by_a_pair", "&#xD83D;" + kA + "&#xDE00;", kHigh + kA8 + kLow},
    {"halves_the_wrong_way_round", "&#xDE00;&#xD83D;", kLow + kHigh},
    {"high_half_twice_then_low", "&#xD83D;&#xD83D;&#xDE00;", kHigh + kSmile},
    {"reference_to_a_mark", "&#xFEFF;a", kBom + "a"},
    {"lead_byte_last", "a\x82", std::nullopt},
    {"undefined_pair", "\x85\x40", std::nullopt},
    {"trail_byte_below_40", "\x81\x20", std::nullopt},
    {"trail_byte_7F", "\x81\x7F", std::nullopt},
    {"trail_byte_FD", "\x81\xFD", std::nullopt},
    {"lead_byte_before_a_reference", "\x82&#65;", std::nullopt},
    {"undefined_pair_after_a_reference", "&#65;\xEB\x40", std::nullopt},
    // The edges of the 16-byte runs.
    {"pair_across_the_16_byte_edge", Pad(15) + kA + Pad(20), Pad(15) + kA8 + Pad(20)},
    {"pair_after_16_bytes", Pad(16) + kA + Pad(20), Pad(16) + kA8 + Pad(20)},
    {"reference_across_the_16_byte_edge", Pad(13) + "&#12354;" + Pad(20),
     Pad(13) + kA8 + Pad(20)},
    {"ampersand_last_in_the_line", Pad(40) + "&", Pad(40) + "&"},
    {"katakana_runs_between_ascii", Pad(17) + "\xB1\xB2" + Pad(31) + "\xB3",
     Pad(17) + "\xEF\xBD\xB1\xEF\xBD\xB2" + Pad(31) + "\xEF\xBD\xB3"},
    {"long_kana_run", Times(40, kA), Times(40, kA8)},
    {"eight_pairs_then_ascii", Times(8, kA) + "ok" + Times(8, kA) + "\xB1",
     Times(8, kA8) + "ok" + Times(8, kA8) + "\xEF\xBD\xB1"},
    {"lead_byte_last_after_16_bytes", Pad(32) + "\x82", std::nullopt},
    {"undefined_pair_after_a_long_run", Pad(40) + Times(9, kA) + "\x85\x40", std::nullopt},
};

// Step 3: work-file lines back into CP932.
const LineCase kEncodeLines[] = {
    {"kana_and_kanji", kA8 + "\xE6\xBC\xA2", "\x82\xA0\x8A\xBF"},
    {"ascii", "abc ~\\", "abc ~\\"},
    // Members the code page cannot carry, never a look-alike.
    {"members_without_bytes",
     "\xC2\xA5\xE2\x80\xBE\xE3\x80\x9C\xE2\x80\x96\xE2\x88\x92\xC2\xA2\xC2\xA3\xC2\xAC",
     "&#x00A5;&#x203E;&#x301C;&#x2016;&#x2212;&#x00A2;&#x00A3;&#x00AC;"},
    {"outsiders", "\xC3\xA9\xEF\xBD\x9E\xEF\xBD\xB1\xE2\x91\xA0",
     "&#x00E9;&#xFF5E;&#xFF71;&#x2460;"},
    {"units_of_bytes_80_A0_FD_FE_FF", "\xC2\x80\xEF\xA3\xB0\xEF\xA3\xB1\xEF\xA3\xB2\xEF\xA3\xB3",
     "&#x0080;&#xF8F0;&#xF8F1;&#xF8F2;&#xF8F3;"},
    {"controls", std::string("\t\0\x7F", 3), "&#x0009;&#x0000;&#x007F;"},
    {"pair_in_four_bytes", kSmile, "&#xD83D;&#xDE00;"},
    {"halves_in_three_bytes", kHigh + kLow, "&#xD83D;&#xDE00;"},
    {"leading_mark", kBom + "a", "a"},
    {"two_leading_marks", kBom + kBom + "a", "&#xFEFF;a"},
    // Where two rows hold a character, the one Windows writes.
    {"rows_repeated_in_nec_row_13", "\xE2\x89\x92\xE2\x88\xB5\xE2\x88\xA9\xE2\x88\x9A",
     "\x81\xE0\x81\xE6\x81\xBF\x81\xE3"},
    {"references_stay", "&#x3042;&#65;", "&#x3042;&#65;"},
    {"cut_off_sequence", kA8.substr(0, 2), std::nullopt},
    {"overlong", "a\xE0\x80\x80", std::nullopt},
    {"stray_continuation", "\x80", std::nullopt},
    {"bad_after_a_long_run", Pad(20) + Times(9, kA8) + "\xFF", std::nullopt},
    {"kana_across_the_16_byte_edge", Pad(15) + kA8 + Pad(20), Pad(15) + kA + Pad(20)},
    {"outsider_across_the_16_byte_edge", Pad(14) + kSmile + Pad(20),
     Pad(14) + "&#xD83D;&#xDE00;" + Pad(20)},
    {"control_after_16_bytes", Pad(16) + "\t" + Pad(17), Pad(16) + "&#x0009;" + Pad(17)},
    {"e0_and_ed_leads", "\xE0\xA0\x80\xED\x9F\xBF", "&#x0800;&#xD7FF;"},
    {"two_byte_members", "\xCE\xB1\xD0\x96", "\x83\xBF\x84\x47"},
    // Lines of several 64-byte vectors.
    {"kanji_run_across_vectors", Times(70, kKan8), Times(70, kKan)},
    {"kana_and_kanji_run_after_one_byte", "x" + Times(35, kA8 + kKan8),
     "x" + Times(35, kA + kKan)},
    {"long_ascii_line", Pad(300), Pad(300)},
    {"tabs_in_a_long_ascii_line", Pad(63) + "\t" + Pad(64) + "\t" + Pad(70),
     Pad(63) + "&#x0009;" + Pad(64) + "&#x0009;" + Pad(70)},
    {"outsiders_at_start_middle_and_end_of_vectors",
     kEAcute8 + Times(10, kKan8) + kWaveDash8 + Times(10, kA8) + kCircledOne8 + Times(30, kKan8) +
         "\t" + kEAcute8,
     "&#x00E9;" + Times(10, kKan) + "&#xFF5E;" + Times(10, kA) + "&#x2460;" + Times(30, kKan) +
         "&#x0009;&#x00E9;"},
    {"outsiders_back_to_back_in_a_long_run",
     Times(20, kA8) + Times(3, kEAcute8 + kWaveDash8) + Times(20, kA8),
     Times(20, kA) + Times(3, std::string("&#x00E9;&#xFF5E;")) + Times(20, kA)},
    {"pairs_in_four_bytes_in_a_long_run", Times(20, kKan8) + kSmile + Times(21, kKan8) + kSmile + kSmile,
     Times(20, kKan) + "&#xD83D;&#xDE00;" + Times(21, kKan) + "&#xD83D;&#xDE00;&#xD83D;&#xDE00;"},
    {"ascii_and_kana_mixed_across_vectors", Times(30, "ab" + kA8 + "c"),
     Times(30, "ab" + kA + "c")},
};

using DecodeLineTest = testing::EveryTierOf<LineCase>;
using EncodeLineTest = testing::EveryTierOf<LineCase>;

TEST_P(DecodeLineTest, BothPathsGiveTheSameBytes) {
  const LineCase& c = TestCase();
  EXPECT_EQ(SixteenBitPath(c.line, true), c.expected);
  EXPECT_EQ(BytePath(c.line, Cp932Of(Kernels()).decode, true), c.expected);
}

TEST_P(EncodeLineTest, BothPathsGiveTheSameBytes) {
  const LineCase& c = TestCase();
  const Cp932Kernels& k = Cp932Of(Kernels());
  EXPECT_EQ(SixteenBitPath(c.line, false), c.expected);
  EXPECT_EQ(BytePath(c.line, k.encode, false), c.expected);
  // A line the whole-block check passes, converted without its own check;
  // the check never passes a line the step refuses.
  if (k.knownUtf8 && k.knownUtf8(c.line)) {
    EXPECT_TRUE(c.expected.has_value());
    EXPECT_EQ(BytePath(c.line, k.encodeChecked, false), c.expected);
  }
}

INSTANTIATE_CASES_FOR_EVERY_TIER(DecodeLineTest, kDecodeLines, LineCase);
INSTANTIATE_CASES_FOR_EVERY_TIER(EncodeLineTest, kEncodeLines, LineCase);

class Cp932BytePathTest : public testing::EveryTier {};

// Every single byte and every pair, defined or not, in both steps, each
// at the end of a line and before more text: the byte path reads and
// writes the whole table as the model does.
TEST_P(Cp932BytePathTest, EveryByteAndPairBothWays) {
  const Cp932Kernels& k = Cp932Of(Kernels());
  for (unsigned lead = 0; lead < 0x100; ++lead) {
    const bool pair = cp932::IsLeadByte(static_cast<unsigned char>(lead));
    for (unsigned trail = 0; trail < (pair ? 0x100u : 1u); ++trail) {
      std::string sequence(1, static_cast<char>(lead));
      if (pair) sequence += static_cast<char>(trail);
      for (const std::string& line : {sequence, "x" + sequence + "y" + sequence}) {
        const auto work = SixteenBitPath(line, true);
        ASSERT_EQ(BytePath(line, k.decode, true), work) << ::testing::PrintToString(line);
        if (!work) continue;
        ASSERT_EQ(BytePath(*work, k.encode, false), SixteenBitPath(*work, false))
            << ::testing::PrintToString(line);
      }
    }
  }
}

// A repertoire with members beyond JIS X 0208: each is written as the
// bytes Windows chooses where rows repeat it, the units of bytes 80, A0
// and FD..FF as those bytes, U+0000 as byte 00; with no printable-ASCII
// shortcut.
TEST_P(Cp932BytePathTest, AWiderRepertoire) {
  const SafeChars wider = testing::AsciiAndHiraganaA(
      {u'\u2170', u'\u2160', u'\uFFE2', u'\uFF07', u'\u7E8A', u'\u0080', u'\uF8F0', u'\uF8F3',
       u'\uFF71', u'\t', u'\0', u'\xD83D'});
  const std::string line =
      "\xE2\x85\xB0\xE2\x85\xA0\xEF\xBF\xA2\xEF\xBC\x87\xE7\xBA\x8A\xC2\x80\xEF\xA3\xB0\xEF\xA3\xB3"
      "\xEF\xBD\xB1\t" + kHigh + std::string("\x01\0", 2);
  const std::string expected =
      "\xFA\x40\x87\x54\x81\xCA\xFA\x56\xFA\x5C\x80\xA0\xFF\xB1\t&#xD83D;&#x0001;" +
      std::string(1, '\0');
  const Cp932Kernels& k = Cp932Of(Kernels());
  EXPECT_EQ(SixteenBitPath(line, false, wider), expected);
  EXPECT_EQ(BytePath(line, k.encode, false, wider), expected);
  EXPECT_EQ(BytePath(line, k.encodeChecked, false, wider), expected);
}

// Step 3 on characters of each length, carried or not, members or not,
// at each place around the ends of the first two 64-byte vectors (and
// 32-byte ones) and of the line, after ASCII or after kana; with the
// program's repertoire, with one that leaves nothing to the
// printable-ASCII shortcut, and with one that keeps it but has members
// the code page carries as a single byte.
TEST_P(Cp932BytePathTest, EncodesAtEveryPlaceOfAVector) {
  const SafeChars wider = testing::AsciiAndHiraganaA(
      {u'\t', u'\0', u'\u6F22', u'\u03B1', u'\uFF71', u'\uFF5E', u'\u2460', u'\uFFFF'});
  const SafeChars singleBytes = testing::AsciiAndHiraganaA(
      {u'\u6F22', u'\u03B1', u'\uFF71', u'\uFF5E', u'\uFFFF', u'\u0080'});
  ASSERT_TRUE(singleBytes.PrintableAsciiOnly());
  const std::string characters[] = {
      kA8,          kKan8,        "\xCE\xB1" /* U+03B1 */, kEAcute8,
      kWaveDash8,   kCircledOne8, "\xEF\xBD\xB1" /* U+FF71 */,
      "\xEF\xBF\xBF" /* U+FFFF, the last unit */,      kSmile, "\t", "a",
      "\xC2\x80" /* U+0080, byte 80 */};
  const Cp932Kernels& k = Cp932Of(Kernels());
  for (const SafeChars* safeChars : {&InitializeConv(), &wider, &singleBytes}) {
    for (const std::string& c : characters) {
      for (const bool kana : {false, true}) {
        for (const int at : {0, 1, 2, 3, 28, 29, 30, 31, 32, 33, 34, 52, 58, 59, 60, 61, 62, 63,
                             64, 65, 66, 67, 68, 70, 124, 125, 126, 127, 128, 129, 130}) {
          for (const int after : {0, 1, 2, 3, 40, 70}) {
            // `at` bytes before the character: ASCII, or kana and one or
            // two bytes of ASCII to put it there; kanji after it.
            std::string line = kana ? Times(at / 3, kA8) + Pad(at % 3) : Pad(at);
            line += c + Times(after / 3, kKan8) + Pad(after % 3);
            const auto expected = SixteenBitPath(line, false, *safeChars);
            ASSERT_TRUE(k.knownUtf8 == nullptr || k.knownUtf8(line));
            EXPECT_EQ(BytePath(line, k.encodeChecked, false, *safeChars), expected)
                << ::testing::PrintToString(line);
          }
        }
      }
    }
  }
}

// The system converter of code page 932 as the model gives it, so that
// the 16-bit path runs over the same table as the byte path.
class CodePage932Platform : public testing::FakePlatform {
 public:
  CodePage932Platform() { codePage932 = true; }
  bool AnsiToUtf16(std::string_view bytes, std::u16string& out) override {
    const auto units = ReadCodePage(bytes);
    if (units) out = *units;
    return units.has_value();
  }
  bool Utf16ToAnsi(std::u16string_view text, std::string& out) override {
    out.clear();
    for (const char16_t unit : text)
      if (!WriteCodePage(unit, out)) return false;
    return true;
  }
};

// The same filter with the byte paths turned off: the reference.
class SixteenBitFilter : public TKanjiFilter {
 public:
  using TKanjiFilter::TKanjiFilter;
  bool HasUtf8BytePath() const override { return false; }
};

struct FileRun {
  std::string work;
  std::string source;
  std::string error;
  std::size_t files = 0;
};

template <class Filter>
FileRun RunFile(const std::string& source, const std::string& edited, bool inPlace,
                const Utf8Kernels& kernels, bool explicitAnsi = false) {
  CodePage932Platform platform;
  platform.files = {{"src", source}};
  if (inPlace) platform.inPlace = {"src"};
  FileRun run;
  platform.editor = [&](const ByteString& path) {
    run.work = platform.files[path];
    if (!edited.empty()) platform.files[path] = edited;
  };
  Filter filter(platform, "editor", "src", "work", /*ansi=*/true,
                ConversionSetup{InitializeConv(), kernels});
  filter.SetAnsiModeExplicit(explicitAnsi);
  EXPECT_EQ(filter.UsesCp932BytePath(), (std::is_same_v<Filter, TKanjiFilter>));
  try {
    filter.Execute();
  } catch (const Exception& e) {
    run.error = e.Message();
  }
  run.source = platform.files["src"];
  run.files = platform.files.size();
  return run;
}

TEST_P(Cp932BytePathTest, WholeFilesComeOutTheSameAndAreRefusedAtTheSameLine) {
  struct {
    const char* what;
    std::string source;
    std::string edited;  // empty: the editor saves nothing
  } const cases[] = {
      {"breaks", "a\rb\n" + kA + "\r\nd\n\r\n\x80\xFF", ""},
      {"references", "&#xD83D;\r\n&#xDE00;&#x00A5;" + kA + "\r\n", ""},
      {"bad_source_line_3", "ok\r\n&#x3042;\r\n\x85\x40\r\nnever", ""},
      {"lead_byte_before_a_break", "ok\r\n\x82\r\nnever", ""},
      {"edited", "x", kBom + kA8 + "\xC2\xA5\r\n\xC3\xA9" + kSmile + "\n" + kBom + kBom},
      {"bad_work_line_2", "x", "ok\r\n\xE0\x80\x80\r\n"},
      {"bad_work_last_line", "x", "a\nb\n" + kHigh.substr(0, 2)},
      // Sources whose bytes are UTF-8: refused unless the code page was
      // named (they read as CP932 too), or at a line CP932 does not
      // define, whatever the rest.
      {"utf8_source", "ok\r\n\xE6\x97\xA5\xE6\x9C\xAC\r\n", ""},
      {"utf8_with_a_mark", kBom + "ok\r\n", ""},
      {"utf8_line_cp932_lacks", "ok\r\n" + kA8 + "\r\n" + Pad(300000) + "\r\n\xC3\xA9", ""},
      {"cp932_line_it_lacks", "ok\r\n" + kA + "\x85\x40\r\n" + kA8, ""},
  };
  for (const auto& c : cases) {
    for (const bool inPlace : {false, true}) {
      const bool explicitAnsi = inPlace;  // each case once each way
      const FileRun reference =
          RunFile<SixteenBitFilter>(c.source, c.edited, inPlace, Kernels(), explicitAnsi);
      const FileRun bytes =
          RunFile<TKanjiFilter>(c.source, c.edited, inPlace, Kernels(), explicitAnsi);
      EXPECT_EQ(bytes.work, reference.work) << c.what;
      EXPECT_EQ(bytes.source, reference.source) << c.what;
      EXPECT_EQ(bytes.error, reference.error) << c.what;
      EXPECT_EQ(bytes.files, reference.files) << c.what;
    }
  }
  const FileRun bad =
      RunFile<TKanjiFilter>("ok\r\n&#x3042;\r\n\x85\x40\r\nnever", "", false, Kernels());
  EXPECT_EQ(bad.error, std::string("src") + texts::kLineOf + "3" + texts::kBadAnsiSuffix);
  EXPECT_EQ(bad.source, "ok\r\n&#x3042;\r\n\x85\x40\r\nnever");
}

// Each kind of character and reference, and each way a line is refused,
// at every place of the first vectors of the widest tier (64 bytes):
// behind pairs that start on even and on odd bytes, so that a pair the
// vector's end cuts comes at both, and behind mostly ASCII; before more
// pairs and text.
TEST_P(Cp932BytePathTest, EachPieceAtEveryPlaceOfTheVectors) {
  const Cp932Kernels& k = Cp932Of(Kernels());
  const struct {
    const char* name;
    std::string piece;
  } pieces[] = {
      {"pair", kA},
      {"two_byte_form", "\x81\x80"},
      {"halfwidth_katakana", "\xB1"},
      {"byte_A0", "\xA0"},
      {"reference", "&#x3042;"},
      {"reference_to_a_pair", "&#128512;"},
      {"reference_with_a_minus", "&#-1;"},
      {"reference_with_no_semicolon", "&#65"},
      {"lead_byte_before_a_reference", "\x82&#65;"},
      {"undefined_pair", "\x85\x40"},
      {"lead_byte_last", "\x82"},
  };
  // Behind pairs, and behind ASCII with a few characters beyond it.
  const auto before = [](int at, bool pairs) {
    if (pairs) return Times(at / 2, kA) + (at % 2 ? "a" : "");
    std::string text = Pad(at);
    for (int k = 5; k + 2 <= at; k += 11) text.replace(k, 2, kA);
    return text;
  };
  const std::string tails[] = {"", Times(40, kA) + "\xB1z", Pad(30) + kA + "\xB1" + Pad(40)};
  for (const auto& [name, piece] : pieces) {
    for (int at = 0; at < 140; ++at) {
      for (const bool pairs : {true, false}) {
        for (const std::string& tail : tails) {
          const std::string line = before(at, pairs) + piece + tail;
          SCOPED_TRACE(::testing::Message() << name << " at " << at << (pairs ? " behind pairs" : ""));
          const auto work = SixteenBitPath(line, true);
          ASSERT_EQ(BytePath(line, k.decode, true), work);
          if (!work) continue;
          ASSERT_EQ(BytePath(*work, k.encode, false), SixteenBitPath(*work, false));
        }
      }
    }
  }
}

INSTANTIATE_FOR_EVERY_TIER(Cp932BytePathTest);

// The scan for eight pairs against its plain loop: every byte at each
// place of a window of lead bytes.
TEST(Cp932ScanTest, EightPairsEqualsItsPlainLoop) {
  for (unsigned b = 0; b < 0x100; ++b) {
    for (int at = 0; at < 16; ++at) {
      unsigned char window[16];
      for (int k = 0; k < 16; ++k) window[k] = k % 4 == 0 ? 0x81 : k % 4 == 2 ? 0xFC : 0x9F;
      window[at] = static_cast<unsigned char>(b);
      const bool pairs = EightPairsPlain(window);
      EXPECT_EQ(pairs, at % 2 == 1 || cp932::IsLeadByte(static_cast<unsigned char>(b)));
      EXPECT_EQ(EightPairs(window), pairs) << b << " at " << at;
      EXPECT_EQ(EightPairsWords(window), pairs) << b << " at " << at;
    }
  }
}

// The second bytes of pairs found all at once against one byte after
// another: runs of bytes that may lead of every length at every place,
// and random masks.
TEST(Cp932ScanTest, SecondBytesEqualsItsPlainLoop) {
  for (int from = 0; from < 64; ++from) {
    for (int length = 0; from + length <= 64; ++length) {
      const std::uint64_t run = length == 64 ? ~0ull : ((1ull << length) - 1) << from;
      EXPECT_EQ(cp932::SecondBytes(run), cp932::SecondBytesPlain(run)) << from << "+" << length;
    }
  }
  std::mt19937_64 random(932);
  for (int k = 0; k < 100000; ++k) {
    const std::uint64_t mayLead = random() | random();
    ASSERT_EQ(cp932::SecondBytes(mayLead), cp932::SecondBytesPlain(mayLead)) << mayLead;
  }
}

// Only ANSI mode on code page 932 takes the path.
TEST(Cp932BytePathChoiceTest, TakenOnlyWhereTheCodePageIs932) {
  for (const bool ansi : {false, true}) {
    for (const bool is932 : {false, true}) {
      testing::FakePlatform platform;
      platform.codePage932 = is932;
      TKanjiFilter filter(platform, "editor", "src", "work", ansi,
                          testing::SetupWith(InitializeConv()));
      EXPECT_EQ(filter.UsesCp932BytePath(), ansi && is932) << ansi << is932;
      EXPECT_EQ(filter.UsesUtf8BytePath(), !ansi);
    }
  }
}

}  // namespace
}  // namespace refkanji
