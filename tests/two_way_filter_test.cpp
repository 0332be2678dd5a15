// The edit cycle and the main form against an in-memory platform.
#include "cycle/two_way_filter.h"

#include <algorithm>
#include <new>

#include <gtest/gtest.h>

#include <map>

#include "messages/errors.h"
#include "cycle/kanji_filter.h"
#include "messages/texts.h"
#include "shell/kept_edit.h"
#include "shell/main_form.h"
#include "tests/fake_platform.h"
#include "tests/kernel_tiers.h"
#include "tests/test_repertoire.h"

namespace refkanji {
namespace {

using testing::FakePlatform;
using testing::Operation;

constexpr char kWork[] = "/tmp/refkanji20080302090503007.txt";
constexpr char kBom[] = "\xEF\xBB\xBF";

class CycleTest : public ::testing::Test {
 protected:
  CycleTest() { platform.arguments = {"-u", "src.txt"}; }

  // Runs the program's main form; returns its exit code.
  int Run() { return CreateMainForm(platform, setup_); }

  // The editor sees the work file, remembers it, and leaves it alone.
  void RecordingEditor() {
    platform.editor = [this](const ByteString& path) { seen = platform.files[path]; };
  }

  const SafeChars safeChars_ = testing::AsciiAndHiraganaA();
  const ConversionSetup setup_ = testing::SetupWith(safeChars_);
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

// An edit kept by a failure is remembered with its source; the next run
// names it before the editor starts, and one asked to recover it starts
// from it, then forgets it once the text is written back.
TEST_F(CycleTest, FindsAKeptEditAgain) {
  constexpr char kKept[] = "/tmp/kept.txt";
  const LocalTime keptAt{2008, 3, 1, 8, 4, 0, 0};
  enum class Editor { Leaves, Appends };
  struct {
    const char* name;
    bool recover;
    bool recorded;   // a record names kKept before the run
    bool keptThere;  // ... and kKept is there
    Editor editor;
    unsigned long status;  // the editor's exit status
    int exitCode;
    std::string seen;      // what the editor saw; empty: it never ran
    std::string back;      // the source afterwards
    std::string shown;     // the message before the editor, or the error box
    const char* recordAfter;  // the work file recorded afterwards; null: none
    bool keptAfter;           // kKept is still there
  } const cases[] = {
      {"a failure remembers the edit", false, false, false, Editor::Appends, 1, 1, "old\r\n",
       "old\n", "", kWork, false},
      {"the next run names the kept edit", false, true, true, Editor::Appends, 0, 0, "old\r\n",
       "old\r\nmore\r\n", KeptEditNotice(kKept, keptAt), kKept, true},
      {"a record whose edit has gone is dropped", false, true, false, Editor::Appends, 0, 0,
       "old\r\n", "old\r\nmore\r\n", "", nullptr, false},
      {"recovering starts from the kept edit", true, true, true, Editor::Appends, 0, 0,
       "kept\r\n", "kept\r\nmore\r\n", "", nullptr, false},
      {"recovering and cancelling keeps it", true, true, true, Editor::Leaves, 0, 0, "kept\r\n",
       "old\n", "", kKept, true},
      {"recovering and failing again remembers the newer edit", true, true, true,
       Editor::Appends, 1, 1, "kept\r\n", "old\n", "", kWork, true},
      {"recovering with nothing kept", true, false, false, Editor::Appends, 0, 1, "", "old\n",
       texts::kNoKeptEdit + std::string("."), nullptr, false},
      {"recovering an edit that has gone", true, true, false, Editor::Appends, 0, 1, "", "old\n",
       texts::kNoKeptEdit + std::string("."), nullptr, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    platform = FakePlatform();
    platform.arguments = {"-u", "src.txt"};
    platform.remembersKeptEdits = true;
    platform.recover = c.recover;
    platform.answer = Answer::Cancel;  // to the hand-off guard, when the editor leaves it all
    platform.editorEnd.code = c.status;
    platform.editorEnd.runMilliseconds = 0;
    platform.files = {{"src.txt", "old\n"}};
    if (c.recorded) platform.keptEdits["src.txt"] = {kKept, keptAt};
    if (c.keptThere) platform.files[kKept] = std::string(kBom) + "kept\r\n";
    seen.clear();
    platform.editor = [&](const ByteString& path) {
      seen = platform.files[path];
      if (c.editor == Editor::Appends) platform.files[path] += "more\r\n";
    };
    EXPECT_EQ(Run(), c.exitCode);
    EXPECT_EQ(seen, c.seen.empty() ? "" : kBom + c.seen);
    EXPECT_EQ(platform.files.at("src.txt"), c.back);
    if (c.exitCode == 1 && c.seen.empty()) {
      EXPECT_EQ(platform.errorBoxes, std::vector<std::string>{c.shown});
      EXPECT_EQ(std::count(platform.startUp.begin(), platform.startUp.end(), "reserve"), 0);
    } else {
      EXPECT_EQ(platform.messages,
                c.shown.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.shown});
    }
    if (c.recordAfter) {
      ASSERT_EQ(platform.keptEdits.count("src.txt"), 1u);
      EXPECT_EQ(platform.keptEdits["src.txt"].workFile, c.recordAfter);
    } else {
      EXPECT_EQ(platform.keptEdits.count("src.txt"), 0u);
    }
    EXPECT_EQ(platform.files.count(kKept), c.keptAfter ? 1u : 0u);
  }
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

// Not only the first line: a leading U+FEFF goes from every line, both
// ways, in ANSI mode as in UTF-8 mode.
TEST_F(CycleTest, AnsiModeDropsALeadingByteOrderMarkFromEveryLine) {
  platform.arguments = {"src.txt"};
  platform.codePageExtras = {{0x80, u'\uFEFF'}};
  platform.files = {{"src.txt", "\x80" "a\n\x80" "b\nc\x80"}};
  platform.editor = [this](const ByteString& path) {
    seen = platform.files[path];
    platform.files[path] = "\xEF\xBB\xBF" "A\r\n\xEF\xBB\xBF" "B\r\nC\xEF\xBB\xBF\r\n";
  };
  ASSERT_EQ(Run(), 0);
  EXPECT_EQ(seen, std::string(kBom) + "a\r\nb\r\nc\xEF\xBB\xBF\r\n");
  EXPECT_EQ(platform.files.at("src.txt"), "A\r\nB\r\nC&#xFEFF;\r\n");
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

TEST_F(CycleTest, WaitsThroughTimeOutsDispatchingMessages) {
  struct {
    int timeOuts;
  } const cases[] = {{0}, {1}, {5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.timeOuts);
    FakePlatform fresh;
    fresh.arguments = {"-u", "src.txt"};
    fresh.files = {{"src.txt", "x"}};
    fresh.waitResults.assign(c.timeOuts, WaitResult::TimedOut);
    fresh.waitResults.push_back(WaitResult::Ended);
    fresh.editor = [&fresh](const ByteString& path) { fresh.files[path] = "edited\n"; };
    ASSERT_EQ(CreateMainForm(fresh, setup_), 0);
    EXPECT_EQ(fresh.counts[Operation::Wait], c.timeOuts + 1);
    // Once before the first wait, then after every time-out.
    EXPECT_EQ(fresh.dispatches, c.timeOuts + 1);
    EXPECT_EQ(fresh.files.at("src.txt"), "edited\r\n");
  }
}

// The wait's time-out, on the fake clock: messages are handled before the
// first wait and after every 100 ms the editor still runs.
TEST_F(CycleTest, HandlesMessagesEvery100MillisecondsWhileTheEditorRuns) {
  platform.files = {{"src.txt", "x"}};
  platform.editorRunsFor = 350;
  platform.editor = [this](const ByteString& path) { platform.files[path] = "edited\n"; };
  ASSERT_EQ(Run(), 0);
  EXPECT_EQ(platform.dispatchTimes, (std::vector<unsigned long long>{0, 100, 200, 300}));
  EXPECT_EQ(platform.counts[Operation::Wait], 4);
  EXPECT_EQ(platform.files.at("src.txt"), "edited\r\n");
}

// Each step closes the file it read before the file it wrote.
TEST_F(CycleTest, ClosesTheFileReadBeforeTheFileWritten) {
  platform.files = {{"src.txt", "x"}};
  ASSERT_EQ(Run(), 0);
  EXPECT_EQ(platform.closed, (std::vector<ByteString>{"src.txt", kWork, kWork, "src.txt"}));
}

// The main form takes its inputs in a fixed order: the command line, the
// settings, then the temp folder and the clock for the work file's name.
TEST_F(CycleTest, FormCreateTakesItsInputsInOrder) {
  platform.files = {{"src.txt", "x"}};
  ASSERT_EQ(Run(), 0);
  EXPECT_EQ(platform.startUp,
            (std::vector<std::string>{"arguments", "settings", "temp", "clock", "reserve"}));
}

TEST_F(CycleTest, AWorkFileNoLongerOursIsNeitherReadNorNamedNorDeleted) {
  platform.files = {{"src.txt", "keep me"}};
  platform.editor = [this](const ByteString& path) {
    platform.files[path] = "planted\n";
    platform.foreign.insert(path);
  };
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(platform.files.at("src.txt"), "keep me");
  EXPECT_EQ(platform.errorBoxes, std::vector<std::string>{"foreign " + std::string(kWork) + "."});
  EXPECT_EQ(platform.files.at(kWork), "planted\n");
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

TEST_F(CycleTest, RunningOutOfMemorySaysSoInJapanese) {
  platform.files["src.txt"] = "text";
  platform.editor = [](const ByteString&) { throw std::bad_alloc(); };
  EXPECT_EQ(Run(), 1);
  ASSERT_EQ(platform.errorBoxes.size(), 1u);
  EXPECT_EQ(platform.errorBoxes[0].rfind(texts::kOutOfMemory + std::string("."), 0), 0u)
      << platform.errorBoxes[0];
}

TEST_F(CycleTest, EmptyPathMeansTheStandardStreams) {
  platform.arguments = {};
  platform.files = {{"", "&#x3042;"}};
  ASSERT_EQ(Run(), 0);
  EXPECT_EQ(platform.files.at(""), "\xE3\x81\x82\r\n");  // no arguments: UTF-8
}

// --- the editor's outcome ------------------------------------------------

constexpr unsigned long long kLong = 60000;  // milliseconds: no hand-off
constexpr unsigned long long kQuick = 10;

// How the editor ends: exit status or signal, and after how long.
struct EditorEnd {
  bool bySignal;
  unsigned long code;
  const char* signalName;
  unsigned long long runMilliseconds;
};

struct OutcomeCase {
  const char* name;
  EditorEnd end;
  bool edits;            // the editor saves "y" over the work file
  Answer answer;         // to the guard's question, if it comes
  bool asked;
  int exitCode;
  std::string source;    // afterwards ("x" untouched)
  std::string message;   // of the error box, without the full stop and
                         // the recovery line; empty: none
  bool workKept;         // and named
};

void PrintTo(const OutcomeCase& c, std::ostream* os) { *os << c.name; }

class EditorOutcome : public CycleTest, public ::testing::WithParamInterface<OutcomeCase> {};

TEST_P(EditorOutcome, DecidesWhetherTheWorkFileGoesBack) {
  const OutcomeCase& c = GetParam();
  platform.files = {{"src.txt", "x"}};
  platform.profile["editor/program"] = "ed";
  platform.editorEnd = {c.end.bySignal, c.end.code, c.end.signalName, c.end.runMilliseconds, ""};
  platform.answer = c.answer;
  if (c.edits) platform.editor = [this](const ByteString& path) { platform.files[path] = "y\n"; };
  EXPECT_EQ(Run(), c.exitCode);
  EXPECT_EQ(platform.files.at("src.txt"), c.source);
  // The question names a status other than 0.
  const std::string ended = c.end.code == 0 ? std::string(texts::kHandOffSuffix)
                                            : texts::kHandOffWithCode +
                                                  std::to_string(c.end.code) +
                                                  texts::kHandOffAfterCode;
  EXPECT_EQ(platform.questions,
            c.asked ? std::vector<std::string>{texts::kEditorPrefix + std::string("ed") + ended}
                    : std::vector<std::string>{});
  if (c.message.empty()) {
    EXPECT_TRUE(platform.errorBoxes.empty());
  } else {
    const std::string recovery =
        c.workKept ? "\n" + std::string(texts::kRecoveryPrefix) + kWork : "";
    EXPECT_EQ(platform.errorBoxes, std::vector<std::string>{c.message + "." + recovery});
  }
  EXPECT_EQ(platform.files.count(kWork), c.workKept ? 1u : 0u);
  if (c.workKept) {
    EXPECT_EQ(platform.files.at(kWork), "y\n");
  }
}

std::string EndedWith(const std::string& status) {
  return texts::kEditorPrefix + std::string("ed") + status + texts::kEndedSuffix;
}
const std::string kStatus1 = EndedWith(texts::kEndedWithCode + std::string("1"));

const OutcomeCase kOutcomes[] = {
    {"status_0", {false, 0, "", kLong}, true, Answer::Cancel, false, 0, "y\r\n", "", false},
    {"status_0_untouched", {false, 0, "", kLong}, false, Answer::Cancel, false, 0, "x\r\n", "",
     false},
    {"status_1_after_saving", {false, 1, "", kLong}, true, Answer::Continue, false, 1, "x",
     kStatus1, true},
    {"status_1_untouched", {false, 1, "", kLong}, false, Answer::Continue, false, 1, "x",
     kStatus1, false},
    {"killed_after_saving", {true, 11, "SIGSEGV", kLong}, true, Answer::Continue, false, 1, "x",
     EndedWith(texts::kEndedWithSignal + std::string("11 (SIGSEGV)")), true},
    {"windows_crash_code", {false, 0xC0000005, "", kLong}, true, Answer::Continue, false, 1, "x",
     EndedWith(texts::kEndedWithCode + std::string("0xC0000005")), true},
    // A quick end with the file untouched: the user decides.
    {"quick_status_0_unasked", {false, 0, "", kQuick}, false, Answer::Unasked, true, 0, "x\r\n",
     "", false},
    {"quick_status_0_continue", {false, 0, "", kQuick}, false, Answer::Continue, true, 0,
     "x\r\n", "", false},
    {"quick_status_0_cancel", {false, 0, "", kQuick}, false, Answer::Cancel, true, 0, "x", "",
     false},
    {"quick_status_1_continue", {false, 1, "", kQuick}, false, Answer::Continue, true, 0,
     "x\r\n", "", false},
    {"quick_status_1_cancel", {false, 1, "", kQuick}, false, Answer::Cancel, true, 0, "x", "",
     false},
    {"quick_status_1_unasked", {false, 1, "", kQuick}, false, Answer::Unasked, true, 1, "x",
     kStatus1, false},
    // A quick editor that did save is not a hand-off.
    {"quick_status_0_after_saving", {false, 0, "", kQuick}, true, Answer::Cancel, false, 0,
     "y\r\n", "", false},
    {"quick_status_1_after_saving", {false, 1, "", kQuick}, true, Answer::Continue, false, 1,
     "x", kStatus1, true},
};

INSTANTIATE_TEST_SUITE_P(, EditorOutcome, ::testing::ValuesIn(kOutcomes),
                         [](const auto& info) { return std::string(info.param.name); });

// Linux editors get no byte-order mark, and a quick status other than 0
// is the user's abort there, not a hand-off to ask about.
TEST_F(CycleTest, FollowsLinuxHabits) {
  platform.habits = EditorHabits{.workFileByteOrderMark = false, .handOffsExitNonZero = false};
  platform.files = {{"src.txt", "x"}};
  RecordingEditor();
  ASSERT_EQ(Run(), 0);
  EXPECT_EQ(seen, "x\r\n");

  platform.files = {{"src.txt", "x"}};
  platform.questions.clear();
  platform.profile["editor/program"] = "ed";
  platform.editorEnd = {false, 1, "", kQuick, ""};
  platform.answer = Answer::Continue;
  EXPECT_EQ(Run(), 1);
  EXPECT_TRUE(platform.questions.empty());
  EXPECT_EQ(platform.errorBoxes, std::vector<std::string>{kStatus1 + "."});
  EXPECT_EQ(platform.files, (std::map<ByteString, std::string>{{"src.txt", "x"}}));
}

// A text that comes back byte for byte as it was leaves the source alone,
// replaced or written in place: no new file, no write, no new time.
TEST_F(CycleTest, AnEditOfNothingLeavesTheSourceAlone) {
  for (const bool inPlace : {false, true}) {
    SCOPED_TRACE(inPlace ? "in place" : "replaced");
    FakePlatform fresh;
    fresh.arguments = {"-u", "src.txt"};
    fresh.files = {{"src.txt", "a\r\n&#x00E9;\r\n"}};
    if (inPlace) fresh.inPlace = {"src.txt"};
    // Saved again as it was: not a hand-off.
    fresh.editor = [&fresh](const ByteString& path) {
      fresh.files[path] = "\xEF\xBB\xBF" "a\r\n\xC3\xA9\r\n";
    };
    const FileIdentity before = fresh.Identify("src.txt");
    ASSERT_EQ(CreateMainForm(fresh, setup_), 0);
    EXPECT_EQ(fresh.Identify("src.txt"), before) << "touched";
    EXPECT_EQ(fresh.files, (std::map<ByteString, std::string>{{"src.txt", "a\r\n&#x00E9;\r\n"}}))
        << "the work file and any copy go";
    EXPECT_TRUE(fresh.errorBoxes.empty());
  }
}

// Written, but without something the file had: named on one line, and
// the run still succeeds.
TEST_F(CycleTest, WhatCouldNotBeKeptIsNamedAfterTheWriteBack) {
  platform.files = {{"src.txt", "a\r\n"}};
  platform.inPlace = {"src.txt"};
  platform.notKept["src.txt"] = {"setgid", "security.capability"};
  platform.editor = [this](const ByteString& path) { platform.files[path] = "b\r\n"; };
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(platform.files["src.txt"], "b\r\n");
  EXPECT_EQ(platform.messages, std::vector<std::string>{texts::kNotKeptPrefix +
                                                        std::string("setgid, security.capability")});
  EXPECT_TRUE(platform.errorBoxes.empty());
}

TEST_F(CycleTest, AStopWhileTheEditorRunsKeepsOnlyAnEdit) {
  const std::string stopped = std::string("SIGTERM") + texts::kStoppedSuffix + ".";
  platform.stopSignal = "SIGTERM";
  platform.files = {{"src.txt", "x"}};
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(platform.errorBoxes, std::vector<std::string>{stopped});
  EXPECT_EQ(platform.files.count(kWork), 0u);

  platform.errorBoxes.clear();
  platform.editor = [this](const ByteString& path) { platform.files[path] = "y"; };
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(platform.errorBoxes,
            std::vector<std::string>{stopped + "\n" + texts::kRecoveryPrefix + kWork});
  EXPECT_EQ(platform.files.at("src.txt"), "x");
}

TEST_F(CycleTest, ASourceThatCannotBeWrittenBackIsRefusedBeforeTheEditor) {
  platform.files = {{"src.txt", "x"}};
  platform.notWritable = {"src.txt"};
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(platform.errorBoxes, std::vector<std::string>{texts::kAccessDenied + std::string(".")});
  EXPECT_TRUE(platform.commandLines.empty()) << "the editor started";
  EXPECT_EQ(platform.files.count(kWork), 0u);
}

TEST_F(CycleTest, HoldsTheWriteBackTogetherFromItsCreationToItsClose) {
  platform.files = {{"src.txt", "x"}};
  ASSERT_EQ(Run(), 0);
  const std::vector<std::string> whole = {"starts", "create", "close", "ended"};
  EXPECT_EQ(platform.writeBackEvents, whole);

  platform.writeBackEvents.clear();
  platform.counts.clear();
  platform.files["src.txt"] = "x";  // not yet as it would be written back
  // The source's, the last one (the work file is checked while converting,
  // so it has no close of its own for the check).
  platform.failAt[Operation::Close] = 4;
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(platform.writeBackEvents, whole);

  platform.writeBackEvents.clear();
  platform.failAt.clear();
  platform.editorEnd.runMilliseconds = 0;
  platform.answer = Answer::Cancel;
  EXPECT_EQ(Run(), 0);
  EXPECT_TRUE(platform.writeBackEvents.empty());
}

TEST_F(CycleTest, OnlyAFilterKeepsItsStandardStreamsFromTheEditor) {
  platform.files = {{"src.txt", "x"}, {"", "y"}};
  ASSERT_EQ(Run(), 0);
  platform.arguments = {};
  ASSERT_EQ(Run(), 0);
  EXPECT_EQ(platform.streamsCarriedText, (std::vector<bool>{false, true}));
}

TEST(AbstractFilterTest, FailsAtTheFirstLineAndLeavesTheWorkFileEmpty) {
  FakePlatform platform;
  platform.files = {{"src", "a\n"}, {"work", ""}};
  const SafeChars safeChars = testing::AsciiAndHiraganaA();
  const ConversionSetup setup = testing::SetupWith(safeChars);
  TTwoWayFilter filter(platform, "editor", "src", "work", false, setup);
  EXPECT_THROW(filter.Execute(), EAbstractError);
  EXPECT_EQ(platform.files.at("work"), "");
  EXPECT_EQ(platform.counts[Operation::Start], 0);

  platform.files = {{"src", ""}, {"work", ""}};
  TTwoWayFilter empty(platform, "editor", "src", "work", false, setup);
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
      // The I/O errors by code, as the boxes show them.
      {InOutErrorMessage(2), "\u30D5\u30A1\u30A4\u30EB\u304C\u898B\u3064\u304B\u308A\u307E\u305B\u3093."},
      {InOutErrorMessage(3), "\u4E0D\u6B63\u306A\u30D5\u30A1\u30A4\u30EB\u540D\u3067\u3059."},
      {InOutErrorMessage(4),
       "\u30AA\u30FC\u30D7\u30F3\u3057\u305F\u30D5\u30A1\u30A4\u30EB\u304C\u591A\u3059\u304E"
       "\u307E\u3059."},
      {InOutErrorMessage(5),
       "\u30D5\u30A1\u30A4\u30EB\u3078\u306E\u30A2\u30AF\u30BB\u30B9\u304C\u62D2\u5426\u3055"
       "\u308C\u307E\u3057\u305F."},
      {InOutErrorMessage(100),
       "\u30D5\u30A1\u30A4\u30EB\u306E\u672B\u5C3E\u4EE5\u964D\u3092\u8AAD\u307F\u8FBC\u307F"
       "\u307E\u3057\u305F."},
      {InOutErrorMessage(101), "\u30C7\u30A3\u30B9\u30AF\u304C\u3044\u3063\u3071\u3044\u3067\u3059."},
      {InOutErrorMessage(106),
       "\u5165\u529B\u5024\u304C\u6570\u5024\u3067\u306F\u3042\u308A\u307E\u305B\u3093."},
      {InOutErrorMessage(105), "I/O \u30A8\u30E9\u30FC (105)"},
      // No process on the other end of a pipe: a number without a text
      // of its own in the boxes.
      {InOutErrorMessage(233), "I/O \u30A8\u30E9\u30FC (233)"},
  };
  for (const auto& c : cases) EXPECT_EQ(ErrorBoxText(c.message, ""), c.text);
}

TEST(ErrorBoxTextTest, NamesTheOldContentBeforeTheEdit) {
  EXPECT_EQ(ErrorBoxText(InOutErrorMessage(101), "/tmp/work.txt", "/tmp/old.txt"),
            InOutErrorMessage(101) + ".\n" + texts::kOriginalCopyPrefix + "/tmp/old.txt\n" +
                texts::kRecoveryPrefix + "/tmp/work.txt");
}

}  // namespace
}  // namespace refkanji
