#include "textio/line_block_converter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>

#include "messages/errors.h"
#include "textio/text_reader.h"
#include "textio/text_writer.h"
#include "codec/safe_chars.h"
#include "tests/fake_platform.h"
#include "tests/kernel_tiers.h"

namespace refkanji {
namespace {

// A conversion easy to follow: every byte twice; a line holding "!" is
// refused. It needs no repertoire.
const SafeChars kNoRepertoire({});

char* Doubled(std::string_view line, char* out, const SafeChars&) {
  if (line.find('!') != std::string_view::npos) return nullptr;
  for (char c : line) {
    *out++ = c;
    *out++ = c;
  }
  return out;
}

// The same check made once for a whole block, and the conversion of a
// line of a block that passed: a "!" it is wrongly given shows in the
// output rather than being refused.
bool NoBang(std::string_view block) { return block.find('!') == std::string_view::npos; }
char* DoubledUnchecked(std::string_view line, char* out, const SafeChars&) {
  for (char c : line) {
    *out++ = c;
    *out++ = c;
  }
  return out;
}

// What converting line by line gives: the output, and the number of the
// first refused line (0: none).
struct Result {
  std::string output;
  std::size_t refused = 0;
  bool operator==(const Result&) const = default;
};

void PrintTo(const Result& r, std::ostream* os) {
  *os << ::testing::PrintToString(r.output) << ", refused line " << r.refused;
}

Result OneByOne(const std::string& content) {
  testing::FakePlatform platform;
  platform.files["in"] = content;
  TextReader reader(platform, "in", true, testing::ProgramKernels().findLineBreak);
  Result result;
  std::string_view line;
  while (reader.ReadLine(line)) {
    std::string converted(2 * line.size(), '\0');
    char* const end = Doubled(line, converted.data(), kNoRepertoire);
    if (!end) {
      result.refused = reader.LineNumber();
      break;
    }
    result.output.append(converted.data(), end) += "\r\n";
  }
  return result;
}

Result InBlocks(const std::string& content, LineBlockOptions options,
                const LineConversion& conversion = {Doubled, kNoRepertoire}) {
  testing::FakePlatform platform;
  platform.files["in"] = content;
  TextReader reader(platform, "in", true, testing::ProgramKernels().findLineBreak);
  Result result;
  {
    TextWriter writer(platform, "out", [&] { return platform.CreateWorkFile("out"); });
    LineBlockConverter converter(options);
    result.refused = converter.Run(reader, writer, conversion, 2);
    writer.Close();
  }
  result.output = platform.files["out"];
  return result;
}

struct Case {
  const char* name;
  std::string content;
};

const Case kCases[] = {
    {"empty", ""},
    {"one_line_without_break", "abc"},
    {"crlf_lines", "ab\r\ncd\r\n\r\nef\r\n"},
    {"lone_cr_and_lf_breaks", "a\rb\nc\r\rd"},
    {"mark_only", "\xEF\xBB\xBF"},
    {"many_short_lines", [] {
       std::string s;
       for (int i = 0; i < 3000; ++i) s += std::to_string(i) + (i % 3 ? "\n" : "\r\n");
       return s;
     }()},
    {"line_longer_than_blocks", std::string(50000, 'x') + "\r\nshort\r\n" + std::string(70000, 'y')},
    {"lines_of_many_blocks_in_parts", [] {
       std::string s;
       for (int i = 0; i < 40000; ++i) s += "ab,cd. ";
       return s + "\r\n" + s + "\r" + s;
     }()},
    {"refused_first_line", "no!\r\nfine\r\n"},
    {"refused_line_deep_in", [] {
       std::string s;
       for (int i = 0; i < 2000; ++i) s += (i == 1234 ? "bad!" : "line") + std::string("\r\n");
       return s;
     }()},
    {"refused_last_line_without_break", "a\nb\nc!"},
    {"two_refused_lines_first_counts", "a\nx!\nb\ny!\n"},
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class LineBlockConverterTest
    : public ::testing::TestWithParam<std::tuple<Case, unsigned, std::size_t, bool>> {};

TEST_P(LineBlockConverterTest, GivesWhatLineByLineGives) {
  const auto& [c, workers, block, blockCheck] = GetParam();
  const LineConversion conversion =
      blockCheck ? LineConversion{Doubled, NoBang, DoubledUnchecked, kNoRepertoire}
                 : LineConversion{Doubled, kNoRepertoire};
  EXPECT_EQ(InBlocks(c.content, {workers, block}, conversion), OneByOne(c.content));
}

INSTANTIATE_TEST_SUITE_P(
    Table, LineBlockConverterTest,
    ::testing::Combine(::testing::ValuesIn(kCases), ::testing::Values(1u, 2u, 3u),
                       ::testing::Values(std::size_t{1}, std::size_t{7}, std::size_t{4096},
                                         std::size_t{1} << 20),
                       ::testing::Bool()),
    [](const auto& info) {
      return std::string(std::get<0>(info.param).name) + "_" +
             std::to_string(std::get<1>(info.param)) + "_workers_block_" +
             std::to_string(std::get<2>(info.param)) +
             (std::get<3>(info.param) ? "_checked_whole" : "_checked_by_line");
    });

// A line many blocks long is read in parts where it can be cut, so that
// no block grows with it; one with no place to cut comes whole.
TEST(LineBlockConverterTest, ALongLineComesInPartsOfAboutABlock) {
  struct {
    const char* name;
    std::string line;
    bool inParts;
  } const cases[] = {
      {"commas", [] {
         std::string s;
         while (s.size() < (4u << 20)) s += "abc,def.";
         return s;
       }(), true},
      {"no place to cut", std::string(1u << 20, 'x'), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::FakePlatform platform;
    platform.files["in"] = c.line + "\r\n";
    TextReader reader(platform, "in", true, testing::ProgramKernels().findLineBreak);
    std::size_t largest = 0, blocks = 0;
    {
      TextWriter writer(platform, "out", [&] { return platform.CreateWorkFile("out"); });
      LineBlockConverter converter({2, 64 * 1024});
      EXPECT_EQ(converter.Run(reader, writer, {Doubled, kNoRepertoire}, 2,
                              [&](std::string_view block) {
                                largest = std::max(largest, block.size());
                                ++blocks;
                              }),
                0u);
      writer.Close();
    }
    EXPECT_EQ(platform.files["out"], OneByOne(c.line).output);
    if (c.inParts) {
      EXPECT_GT(blocks, 8u);
      EXPECT_LE(largest, 1u << 20) << "a block grew with the line";
    } else {
      EXPECT_EQ(blocks, 1u);
    }
  }
}

// A read that fails part way: the blocks read before it are written first
// (as when lines go one by one), then the failure comes out.
TEST(LineBlockConverterTest, AReadFailureComesAfterTheBlocksBeforeIt) {
  for (unsigned workers : {1u, 2u, 3u}) {
    testing::FakePlatform platform;
    std::string content;
    for (int i = 0; i < 500; ++i) content += "line\r\n";
    platform.files["in"] = content;
    platform.readChunk = 100;
    platform.failAt[testing::Operation::Read] = 20;
    TextReader reader(platform, "in", true, testing::ProgramKernels().findLineBreak);
    TextWriter writer(platform, "out", [&] { return platform.CreateWorkFile("out"); });
    LineBlockConverter converter({workers, 64});
    EXPECT_THROW(converter.Run(reader, writer, {Doubled, kNoRepertoire}, 2), EInOutError) << workers;
    writer.Close();
    // The whole lines the 19 good reads brought (of at most 64 bytes
    // each, a block's size), converted, in order.
    const std::string& out = platform.files["out"];
    const std::size_t lines = out.size() / std::strlen("lliinnee\r\n");
    std::string expected;
    for (std::size_t i = 0; i < lines; ++i) expected += "lliinnee\r\n";
    EXPECT_EQ(out, expected) << workers;
    EXPECT_GE(lines, 150u) << workers;
  }
}

// The prefault is given new capacity before anything is kept in it: one
// that fills it with rubbish changes nothing, on one thread or several,
// also when a long line makes a buffer grow part way through a block.
std::atomic<std::size_t> gPrefaulted{0};
void ScribblingPrefault(char* at, std::size_t size) {
  std::memset(at, '#', size);
  gPrefaulted += size;
}

TEST(LineBlockConverterTest, ThePrefaultOnlySeesFreshCapacity) {
  std::string content;
  for (int i = 0; i < 3000; ++i)
    content += std::to_string(i) + (i == 1500 ? std::string(9000, 'z') : "") + "\r\n";
  for (unsigned workers : {1u, 2u}) {
    gPrefaulted = 0;
    const LineBlockOptions options{
        .workers = workers, .blockBytes = 512, .prefault = ScribblingPrefault};
    EXPECT_EQ(InBlocks(content, options), OneByOne(content)) << workers;
    EXPECT_GT(gPrefaulted.load(), 0u) << workers;
  }
}

// The refused line's number comes out even when a later line would be
// refused too and a read failure waits behind both.
TEST(LineBlockConverterTest, ARefusedLineComesBeforeALaterReadFailure) {
  testing::FakePlatform platform;
  std::string content = "a\nb!\n";
  for (int i = 0; i < 500; ++i) content += "line\n";
  platform.files["in"] = content;
  platform.readChunk = 16;
  platform.failAt[testing::Operation::Read] = 5;
  TextReader reader(platform, "in", true, testing::ProgramKernels().findLineBreak);
  TextWriter writer(platform, "out", [&] { return platform.CreateWorkFile("out"); });
  LineBlockConverter converter({2, 8});
  EXPECT_EQ(converter.Run(reader, writer, {Doubled, kNoRepertoire}, 2), 2u);
}

// Each block as read, in order: together they are the whole file, and
// what the reader of the blocks throws ends the run after the blocks
// before it.
TEST(LineBlockConverterTest, ShowsEachBlockAsReadInOrder) {
  std::string content;
  for (int i = 0; i < 400; ++i) content += std::to_string(i) + "\r\n";
  for (unsigned workers : {1u, 3u}) {
    testing::FakePlatform platform;
    platform.files["in"] = content;
    TextReader reader(platform, "in", true, testing::ProgramKernels().findLineBreak);
    TextWriter writer(platform, "out", [&] { return platform.CreateWorkFile("out"); });
    LineBlockConverter converter({workers, 64});
    std::string seen;
    const auto see = [&](std::string_view block) {
      EXPECT_TRUE(block.ends_with("\r\n")) << workers;
      seen += block;
    };
    EXPECT_EQ(converter.Run(reader, writer, {Doubled, kNoRepertoire}, 2, see), 0u);
    EXPECT_EQ(seen, content) << workers;

    platform.files["in"] = content;
    TextReader again(platform, "in", true, testing::ProgramKernels().findLineBreak);
    std::size_t blocks = 0;
    EXPECT_THROW(converter.Run(again, writer, {Doubled, kNoRepertoire}, 2,
                               [&](std::string_view) {
                                 if (++blocks == 3) throw Exception("enough");
                               }),
                 Exception)
        << workers;
  }
}

}  // namespace
}  // namespace refkanji
