#include "textio/text_reader.h"

#include <gtest/gtest.h>

#include "textio/byte_block.h"
#include "textio/line_split.h"
#include "tests/fake_platform.h"
#include "tests/kernel_tiers.h"

namespace refkanji {
namespace {

using Lines = std::vector<std::string>;

Lines ReadAll(const std::string& content, bool utf8, std::size_t chunk) {
  testing::FakePlatform platform;
  platform.readChunk = chunk;
  platform.files["f"] = content;
  TextReader reader(platform, "f", utf8, testing::ProgramKernels().findLineBreak);
  Lines lines;
  std::string_view line;
  while (reader.ReadLine(line)) lines.emplace_back(line);
  reader.Close();
  return lines;
}

// The same lines taken in blocks of at least `block` bytes, each split
// by ForEachLine; every block must end where a line does.
Lines ReadAllInBlocks(const std::string& content, bool utf8, std::size_t chunk,
                      std::size_t block) {
  testing::FakePlatform platform;
  platform.readChunk = chunk;
  platform.files["f"] = content;
  TextReader reader(platform, "f", utf8, testing::ProgramKernels().findLineBreak);
  Lines lines;
  ByteBlock bytes;
  while (reader.ReadLines(bytes, block)) {
    EXPECT_NE(bytes.size(), 0u);
    ForEachLine(bytes.view(), reader.FindsLineBreaksWith(), [&](std::string_view line) {
      lines.emplace_back(line);
      return true;
    });
  }
  EXPECT_FALSE(reader.ReadLines(bytes, block));  // the end stays the end
  reader.Close();
  return lines;
}

TEST(TextReaderTest, SplitsLinesAtEveryKindOfBreak) {
  struct {
    std::string content;
    Lines lines;
  } const cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\r\n", {"a"}},
      {"a\r\n\r\n", {"a", ""}},
      {"a\nb", {"a", "b"}},
      {"\n", {""}},
      {"a\rb", {"a", "b"}},        // a lone CR ends a line
      {"a\r", {"a"}},
      {"a\r\r\nb", {"a", "", "b"}},
      {"a\n\rb", {"a", "", "b"}},
      {std::string("a\0b\x1A" "c\n", 6), {std::string("a\0b\x1A" "c", 5)}},  // NUL, Ctrl-Z
      {"\xEF\xBB\xBF\r\n", {"\xEF\xBB\xBF"}},
      {"\xEF\xBB\xBF", {}},        // nothing but the mark: no line
      {"\xEF\xBB\xBFx", {"\xEF\xBB\xBFx"}},
  };
  // Chunk sizes that cut the content everywhere, a CR LF among the cuts.
  for (std::size_t chunk : {1u, 2u, 3u, 7u, 4096u})
    for (const auto& c : cases)
      EXPECT_EQ(ReadAll(c.content, true, chunk), c.lines)
          << ::testing::PrintToString(c.content) << " chunk " << chunk;
}

// Lines of 1 to 20 bytes ending in LF, CR and CR LF in turn, so that
// breaks fall at every place of the 8-byte words searched back through.
std::string RaggedLines() {
  std::string text;
  for (std::size_t n = 1; n <= 20; ++n)
    text += std::string(n, 'y') + (n % 3 == 0 ? "\n" : n % 3 == 1 ? "\r" : "\r\n");
  return text;
}

TEST(TextReaderTest, BlocksOfLinesSplitAsLinesDo) {
  const std::string longLine(100000, 'x');
  const std::string contents[] = {
      "",
      "a",
      "a\r\nb\r\n",
      "a\r\n\r\n",
      "\n\n\n",
      "a\rb\rc",                 // lone CRs only, no LF anywhere
      "a\r",
      "a\r\r\nb",
      "a\n\rb\r",
      std::string("a\0b\x1A" "c\n", 6),
      "\xEF\xBB\xBF",              // nothing but the mark: no line
      "\xEF\xBB\xBF\r\n",
      "\xEF\xBB\xBF" "a\n\xEF\xBB\xBF",  // the mark alone on a last line is a line
      longLine + "\r\n" + longLine,  // lines longer than any block
      "abc\r" + longLine + "\r\n",
      RaggedLines(),
  };
  // Blocks and reads that cut the content everywhere, a CR LF among the cuts.
  for (std::size_t block : {1u, 2u, 3u, 5u, 64u, 1u << 20})
    for (std::size_t chunk : {1u, 2u, 7u, 4096u})
      for (const auto& content : contents)
        EXPECT_EQ(ReadAllInBlocks(content, true, chunk, block), ReadAll(content, true, 4096))
            << ::testing::PrintToString(content.substr(0, 40)) << " block " << block
            << " chunk " << chunk;
  EXPECT_EQ(ReadAllInBlocks("\xEF\xBB\xBF", false, 7, 64), Lines{"\xEF\xBB\xBF"});
}

TEST(TextReaderTest, ForEachLineStopsWhenAsked) {
  Lines seen;
  ForEachLine("a\nb\nc\n", testing::ProgramKernels().findLineBreak, [&](std::string_view line) {
    seen.emplace_back(line);
    return line != "b";
  });
  EXPECT_EQ(seen, (Lines{"a", "b"}));
}

TEST(TextReaderTest, KeepsTheMarkOnlyFileAsALineOutsideUtf8) {
  EXPECT_EQ(ReadAll("\xEF\xBB\xBF", false, 4096), Lines{"\xEF\xBB\xBF"});
}

TEST(TextReaderTest, ReadsLinesLongerThanItsBuffer) {
  const std::string longLine(1 << 20, 'x');
  const Lines lines = ReadAll(longLine + "\r\n" + longLine + "y", true, 1 << 16);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], longLine);
  EXPECT_EQ(lines[1], longLine + "y");
}

TEST(TextReaderTest, CountsLines) {
  testing::FakePlatform platform;
  platform.files["f"] = "a\nb\n";
  TextReader reader(platform, "f", true, testing::ProgramKernels().findLineBreak);
  std::string_view line;
  ASSERT_TRUE(reader.ReadLine(line));
  EXPECT_EQ(reader.LineNumber(), 1u);
  ASSERT_TRUE(reader.ReadLine(line));
  EXPECT_EQ(reader.LineNumber(), 2u);
  EXPECT_FALSE(reader.ReadLine(line));
}

}  // namespace
}  // namespace refkanji
