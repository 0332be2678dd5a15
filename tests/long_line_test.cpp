// A line many blocks long goes through the block converter in parts, cut
// where the text allows it; on every step of both byte paths and every
// kernel tier it must come out as the whole line converted at once.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "bytepath/cp932_kernels.h"
#include "bytepath/utf8_detection.h"
#include "bytepath/utf8_kernels.h"
#include "codec/safe_chars.h"
#include "tests/fake_platform.h"
#include "tests/kernel_tiers.h"
#include "textio/byte_block.h"
#include "textio/line_block_converter.h"
#include "textio/text_reader.h"
#include "textio/text_writer.h"

namespace refkanji {
namespace {

struct Step {
  const char* name;
  LineFunction (*function)(const Utf8Kernels&);
  std::size_t capacityPerByte;
  bool utf8Text;  // the reader's text is UTF-8 (else the code page's)
  bool cp932Cuts;  // the reader may cut between CP932 characters
  // What the line is made of, at random. References to both halves of a
  // surrogate pair come often, so that a cut between them would show.
  std::vector<std::string> fragments;
};

const std::vector<std::string> kUtf8Source = {
    "&#xD83D;", "&#xDE00;", "&#xD83D;", "&#xDE00;", "&#x3042;", "&#12354;", "\xE6\x97\xA5",
    ",", ".", "(", "a", "&amp;", "&# 65;", "\xEF\xBB\xBF", "&#x4G;", "&#", "&#0x41;", "\t"};
const std::vector<std::string> kWorkText = {
    "\xE6\x97\xA5", "\xC3\xA9", "\t", "\xF0\x9F\x98\x80", ",", ".", "a", "&#x3042;",
    "\xEF\xBB\xBF", "~", "\xEF\xBD\x9E", ")", "\xEF\xBD\xB1", "?"};
const std::vector<std::string> kCp932Source = {
    "\x82\xA0", "\x83\x5C", "\xB1", "\x82\xF1", "\xE0\xC8", "&#xD842;", "&#xDFB7;", "&#xD842;", "&#xDFB7;",
    ",", "(", "a", "\x81\x60", "&#165;", "\x5C", "=", "&#x9DD7;", "\x8A\x4F"};
// Japanese without a single ASCII byte: pairs whose second byte may lead
// one, pairs led by E0..FC, half-width katakana.
const std::vector<std::string> kCp932Japanese = {
    "\x82\xA0", "\x83\x5C", "\x81\x42", "\x88\x9F", "\x89\xE0", "\xE0\xC8", "\xEA\xA4",
    "\xFA\x40", "\xB1", "\xDF", "\xED\x40", "\x81\x81"};

// Many references, few places to cut: one fragment in twenty lets the
// line be cut behind it, so that the bytes behind the last ";" of a block
// seldom hold a place and the place must come from before them.
const std::vector<std::string> kFewPlaces = {
    "&#65;", "&#x3042;", "ab", "&#66;", "c", "&#x1F600;", "d", "&#12354;", "e", "&#67;",
    "f", "&#x41;", "g", "&#68;", "h", "&#69;", "i", "&#70;", "j", "("};

const Step kSteps[] = {
    {"utf8_decode", [](const Utf8Kernels& k) { return k.decode; }, 1, true, false, kUtf8Source},
    {"utf8_encode", [](const Utf8Kernels& k) { return k.encode; }, kMaxEncodedBytesPerByte, true,
     false, kWorkText},
    {"cp932_decode", [](const Utf8Kernels& k) { return BuiltCp932Kernels(k.tier)->decode; },
     kMaxDecodedBytesPerCp932Byte, false, true, kCp932Source},
    {"cp932_decode_no_ascii", [](const Utf8Kernels& k) { return BuiltCp932Kernels(k.tier)->decode; },
     kMaxDecodedBytesPerCp932Byte, false, true, kCp932Japanese},
    {"cp932_encode", [](const Utf8Kernels& k) { return BuiltCp932Kernels(k.tier)->encode; },
     kMaxCp932EncodedBytesPerByte, true, false, kWorkText},
    {"utf8_decode_few_places", [](const Utf8Kernels& k) { return k.decode; }, 1, true, false,
     kFewPlaces},
    {"cp932_decode_few_places",
     [](const Utf8Kernels& k) { return BuiltCp932Kernels(k.tier)->decode; },
     kMaxDecodedBytesPerCp932Byte, false, true, kFewPlaces},
};

class LongLineTest : public testing::EveryTier {};

TEST_P(LongLineTest, ComesOutAsTheWholeLineConvertedAtOnce) {
  const SafeChars& safeChars = InitializeConv();
  for (const Step& step : kSteps) {
    SCOPED_TRACE(step.name);
    const LineFunction convert = step.function(Kernels());
    std::mt19937 random(20261216);
    std::string line;
    while (line.size() < (4u << 20))
      line += step.fragments[random() % step.fragments.size()];

    std::string whole(step.capacityPerByte * line.size(), '\0');
    char* const end = convert(line, whole.data(), safeChars);
    ASSERT_NE(end, nullptr);
    whole.resize(static_cast<std::size_t>(end - whole.data()));
    whole += "\r\n";

    testing::FakePlatform platform;
    platform.files["in"] = line + "\r\n";
    TextReader reader(platform, "in", step.utf8Text, Kernels().findLineBreak);
    if (step.cp932Cuts) reader.CutBetweenCp932Characters();
    std::size_t blocks = 0;
    {
      TextWriter writer(platform, "out", [&] { return platform.CreateWorkFile("out"); });
      LineBlockConverter converter({2, 4096});
      EXPECT_EQ(converter.Run(reader, writer, {convert, safeChars}, step.capacityPerByte,
                              [&](std::string_view) { ++blocks; }),
                0u);
      writer.Close();
    }
    EXPECT_GT(blocks, 16u) << "the line was not cut";
    const std::string& parts = platform.files["out"];
    std::size_t at = 0;
    while (at < parts.size() && at < whole.size() && parts[at] == whole[at]) ++at;
    EXPECT_TRUE(parts == whole) << "the parts differ from the whole at byte " << at << ": "
                                << ::testing::PrintToString(parts.substr(at < 40 ? 0 : at - 40, 80))
                                << " against "
                                << ::testing::PrintToString(whole.substr(at < 40 ? 0 : at - 40, 80));
  }
}

INSTANTIATE_FOR_EVERY_TIER(LongLineTest);

// A UTF-8 source read as CP932 (a UTF-8 file opened without -u) is cut
// only where UTF-8 characters start too, so that the check that tells it
// is UTF-8 sees whole characters in every part.
TEST(LongLineCutTest, AUtf8LineReadAsCp932IsCutBetweenUtf8Characters) {
  const std::vector<std::string> japanese = {"\xE6\x97\xA5", "\xE3\x81\x82", "\xE3\x80\x82",
                                             "\xEF\xBD\xB1", "\xE8\xAA\x9E", "\xC3\xA9"};
  std::mt19937 random(932);
  std::string line;
  while (line.size() < (1u << 20)) line += japanese[random() % japanese.size()];
  testing::FakePlatform platform;
  platform.files["in"] = line + "\r\n";
  TextReader reader(platform, "in", /*utf8=*/false,
                    BuiltUtf8Kernels(KernelTier::kPlain)->findLineBreak);
  reader.CutBetweenCp932Characters();
  ByteBlock block;
  std::string parts;
  std::size_t count = 0;
  while (reader.ReadLines(block, 4096)) {
    ++count;
    EXPECT_TRUE(LooksLikeUtf8(block.view())) << "part " << count;
    parts += block.view();
  }
  EXPECT_GT(count, 8u) << "the line was not cut";
  EXPECT_EQ(parts, line + "\r\n");
}

}  // namespace
}  // namespace refkanji
