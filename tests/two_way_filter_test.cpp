// The edit cycle and the main form against an in-memory platform.
#include "conv/two_way_filter.h"

#include <gtest/gtest.h>

#include "conv/errors.h"
#include "conv/kanji_filter.h"
#include "conv/texts.h"
#include "shell/main_form.h"
#include "tests/fake_platform.h"
#include "tests/scoped_safe_chars.h"

namespace refkanji {
namespace {

using testing::FakePlatform;
using testing::Operation;

constexpr char kWork[] = "/tmp/refkanji20080302090503007.txt";
constexpr char kBom[] = "\xEF\xBB\xBF";

class CycleTest : public ::testing::Test {
 protected:
  CycleTest() {
    testing::AddAsciiAndHiraganaA();
    platform.arguments = {"-u", "src.txt"};
  }

  // Runs the program's main form; returns its exit code.
  int Run() { return CreateMainForm(platform); }

  // The editor sees the work file, remembers it, and leaves it alone.
  void RecordingEditor() {
    platform.editor = [this](const ByteString& path) { seen = platform.files[path]; };
  }

  testing::ScopedSafeChars scope_;
  FakePlatform platform;
  std::string seen;
};

TEST_F(CycleTest, CarriesTheTextBothWays) {
  struct {
    std::string source;
    std::string work;
    std::string back;
  } const cases[] = {
      {"", "", ""},
      {"a", "a\r\n", "a\r\n"},
      {"a\nb\r\n\r\n", "a\r\nb\r\n\r\n", "a\r\nb\r\n\r\n"},
      {"\xEF\xBB\xBF" "a", "a\r\n", "a\r\n"},
      {"\xEF\xBB\xBF", "", ""},
      {"\xEF\xBB\xBF\r\n", "\r\n", "\r\n"},
      {"&#x3042;&#233;\t", "\xE3\x81\x82\xC3\xA9\t\r\n", "\xE3\x81\x82&#x00E9;&#x0009;\r\n"},
      // A leading U+FEFF goes once per pass; the work file's own mark is
      // the one that goes on the way back.
      {"&#xFEFF;&#xFEFF;x", "\xEF\xBB\xBF\xEF\xBB\xBFx\r\n", "&#xFEFF;&#xFEFF;x\r\n"},
      {"\xEF\xBB\xBF\xEF\xBB\xBFx", "\xEF\xBB\xBFx\r\n", "&#xFEFF;x\r\n"},
      {std::string("a\0b", 3), std::string("a\0b\r\n", 5), "a&#x0000;b\r\n"},
      {"&#xD83D;&#xDE00;", "\xF0\x9F\x98\x80\r\n", "&#xD83D;&#xDE00;\r\n"},
      {"&#x1F600;", "\xF0\x9F\x98\x80\r\n", "&#xD83D;&#xDE00;\r\n"},
      {"a&#10;b", "a\nb\r\n", "a\r\nb\r\n"},  // a decoded LF splits the line
  };
  for (const auto& c : cases) {
    platform.files = {{"src.txt", c.source}};
    RecordingEditor();
    ASSERT_EQ(Run(), 0) << c.source;
    EXPECT_EQ(seen, kBom + c.work) << c.source;
    EXPECT_EQ(platform.files.at("src.txt"), c.back) << c.source;
    EXPECT_EQ(platform.files.count(kWork), 0u);
    EXPECT_TRUE(platform.errorBoxes.empty());
  }
}

TEST_F(CycleTest, WritesTheEditBack) {
  platform.files = {{"src.txt", "x\n"}};
  platform.editor = [this](const ByteString& path) {
    platform.files[path] = "\xE3\x81\x82\r\n\xC3\xA9\nlast";
  };
  ASSERT_EQ(Run(), 0);
  EXPECT_EQ(platform.files.at("src.txt"), "\xE3\x81\x82\r\n&#x00E9;\r\nlast\r\n");
  EXPECT_EQ(platform.commandLines, std::vector<ByteString>{std::string("editor \"") + kWork + "\""});
}

TEST_F(CycleTest, AnsiModeReadsAndWritesTheCodePage) {
  platform.arguments = {"src.txt"};
  platform.files = {{"src.txt", "caf\xE9"}};  // 0xE9: undefined in the fake code page
  EXPECT_EQ(Run(), 1);
  ASSERT_EQ(platform.errorBoxes.size(), 1u);
  EXPECT_EQ(platform.errorBoxes[0], std::string("src.txt") + texts::kLineOf + "1" +
                                        texts::kBadAnsiSuffix + ".");
  EXPECT_EQ(platform.files.count(kWork), 0u);  // nothing of the user's in it

  platform.errorBoxes.clear();
  platform.files = {{"src.txt", "a&#xE9;&#x3042;&#x4E00;"}};
  RecordingEditor();
  ASSERT_EQ(Run(), 0);
  EXPECT_EQ(seen, std::string(kBom) + "a\xC3\xA9\xE3\x81\x82\xE4\xB8\x80\r\n");
  // é is carried by the code page but not in the set; あ is in the set but
  // not carried; 一 is neither. None becomes a look-alike.
  EXPECT_EQ(platform.files.at("src.txt"), "a&#x00E9;&#x3042;&#x4E00;\r\n");
}

TEST_F(CycleTest, AnsiModeWritesTheUncarriedUnitsBetweenRunsItConverts) {
  platform.arguments = {"src.txt"};
  platform.files = {{"src.txt", "&#x3042;ab&#x3042;&#x3042;c&#x3042;"}};
  ASSERT_EQ(Run(), 0);
  EXPECT_EQ(platform.files.at("src.txt"), "&#x3042;ab&#x3042;&#x3042;c&#x3042;\r\n");
}

TEST_F(CycleTest, RefusesAWorkFileThatIsNotUtf8AndKeepsIt) {
  platform.files = {{"src.txt", "keep me\r\n"}};
  platform.editor = [this](const ByteString& path) { platform.files[path] = "ok\n\x82\xA0\n"; };
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(platform.files.at("src.txt"), "keep me\r\n");
  ASSERT_EQ(platform.errorBoxes.size(), 1u);
  EXPECT_EQ(platform.errorBoxes[0], std::string(kWork) + texts::kLineOf + "2" +
                                        texts::kBadUtf8Suffix + ".\n" +
                                        texts::kRecoveryPrefix + kWork);
  EXPECT_EQ(platform.files.at(kWork), "ok\n\x82\xA0\n");
}

TEST_F(CycleTest, AFailedEditorStartEndsTheCycle) {
  platform.files = {{"src.txt", "keep me"}};
  platform.startError = 2;
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(platform.messages, std::vector<std::string>{texts::kCannotRunPrefix + std::string("2)")});
  EXPECT_TRUE(platform.errorBoxes.empty());
  EXPECT_EQ(platform.files.at("src.txt"), "keep me");
  EXPECT_EQ(platform.files.count(kWork), 0u);
}

TEST_F(CycleTest, AShellThatFindsNoEditorIsAFailedStart) {
  platform.files = {{"src.txt", "keep me"}};
  platform.waitResult = WaitResult::ProgramNotFound;
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(platform.messages, std::vector<std::string>{texts::kCannotRunPrefix + std::string("2)")});
  EXPECT_EQ(platform.files.at("src.txt"), "keep me");
  EXPECT_EQ(platform.files.count(kWork), 0u);
}

TEST_F(CycleTest, ACommandLineOf512BytesIsRefused) {
  platform.files = {{"src.txt", "x"}};
  const std::size_t fixed = std::string(" \"\"").size() + std::string(kWork).size();
  platform.profile["editor/program"] = std::string(511 - fixed, 'e');
  ASSERT_EQ(Run(), 0);
  EXPECT_EQ(platform.commandLines.back().size(), 511u);

  platform.profile["editor/program"] = std::string(512 - fixed, 'e');
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(platform.errorBoxes, std::vector<std::string>{texts::kRangeError + std::string(".")});
  EXPECT_EQ(platform.commandLines.size(), 1u);  // no second start
}

TEST_F(CycleTest, AFailedWaitKeepsTheWorkFileAndNamesIt) {
  platform.files = {{"src.txt", "x"}};
  platform.waitResult = WaitResult::Failed;
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(platform.errorBoxes,
            std::vector<std::string>{texts::kRangeError + std::string(".\n") +
                                     texts::kRecoveryPrefix + kWork});
  EXPECT_EQ(platform.files.at(kWork), std::string(kBom) + "x\r\n");
}

TEST_F(CycleTest, AMissingSourceFailsBeforeAnythingIsLeftBehind) {
  platform.files.clear();
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(platform.errorBoxes, std::vector<std::string>{texts::kFileNotFound + std::string(".")});
  EXPECT_TRUE(platform.files.empty());
}

TEST_F(CycleTest, AnEditorThatDeletesTheWorkFileLeavesTheSourceAlone) {
  platform.files = {{"src.txt", "keep me"}};
  platform.editor = [this](const ByteString& path) { platform.files.erase(path); };
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(platform.files.at("src.txt"), "keep me");
  ASSERT_EQ(platform.errorBoxes.size(), 1u);
  EXPECT_EQ(platform.errorBoxes[0].rfind(texts::kFileNotFound, 0), 0u);
}

TEST_F(CycleTest, ASourceChangedDuringTheEditIsNotOverwritten) {
  platform.files = {{"src.txt", "old"}};
  platform.editor = [this](const ByteString& path) {
    platform.files["src.txt"] = "someone else's";
    platform.files[path] = "mine";
  };
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(platform.files.at("src.txt"), "someone else's");
  EXPECT_EQ(platform.files.at(kWork), "mine");
  EXPECT_EQ(platform.errorBoxes,
            std::vector<std::string>{texts::kSourceChanged + std::string(".\n") +
                                     texts::kRecoveryPrefix + kWork});
}

TEST_F(CycleTest, EmptyPathMeansTheStandardStreams) {
  platform.arguments = {};
  platform.files = {{"", "&#x3042;"}};
  ASSERT_EQ(Run(), 0);
  EXPECT_EQ(platform.files.at(""), "\xE3\x81\x82\r\n");  // no arguments: UTF-8
}

TEST(AbstractFilterTest, FailsAtTheFirstLineAndLeavesTheWorkFileEmpty) {
  FakePlatform platform;
  platform.files = {{"src", "a\n"}, {"work", ""}};
  TTwoWayFilter filter(platform, "editor", "src", "work", false);
  EXPECT_THROW(filter.Execute(), EAbstractError);
  EXPECT_EQ(platform.files.at("work"), "");
  EXPECT_EQ(platform.counts[Operation::Start], 0);

  platform.files = {{"src", ""}, {"work", ""}};
  TTwoWayFilter empty(platform, "editor", "src", "work", false);
  EXPECT_NO_THROW(empty.Execute());  // neither transform is called
}

TEST(ErrorBoxTextTest, AppliesTheFullStopRule) {
  struct {
    std::string message;
    std::string text;
  } const cases[] = {
      {"", ""},
      {"abc", "abc."},
      {"abc.", "abc."},
      {"I/O (21)", "I/O (21)"},
      {"ends in blank ", "ends in blank "},
      {"-", "-"},
      {"/", "/."},
      {"1", "1."},
      {texts::kFileNotFound, texts::kFileNotFound + std::string(".")},
  };
  for (const auto& c : cases) EXPECT_EQ(ErrorBoxText(c.message, ""), c.text);
}

}  // namespace
}  // namespace refkanji
