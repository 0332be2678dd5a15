// refkanji.exe end to end: started with a real command line, its settings
// in the Windows directory, a scripted editor, and the exact bytes of both
// files checked afterwards. Message boxes are read and answered.
//
//   win32_e2e_tests [--program=PATH]   (default: the program of this build)
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <iostream>
#include <optional>
#include <regex>
#include <thread>
#include <string>
#include <vector>

#include "messages/texts.h"
#include "tests/win32/program_run.h"
#include "tests/win32/test_files.h"

namespace refkanji::testing {
namespace {

std::string gProgram = WindowsPath(REFKANJI_PROGRAM);
const std::string kEditor = WindowsPath(REFKANJI_TEST_EDITOR);

constexpr char kBom[] = "\xEF\xBB\xBF";

// Texts of the boxes, UTF-8.
// ファイルが見つかりません.
const std::string kFileNotFoundBox =
    "\xE3\x83\x95\xE3\x82\xA1\xE3\x82\xA4\xE3\x83\xAB\xE3\x81\x8C\xE8\xA6\x8B\xE3\x81\xA4\xE3"
    "\x81\x8B\xE3\x82\x8A\xE3\x81\xBE\xE3\x81\x9B\xE3\x82\x93.";
// ファイルへのアクセスが拒否されました.
const std::string kAccessDeniedBox =
    "\xE3\x83\x95\xE3\x82\xA1\xE3\x82\xA4\xE3\x83\xAB\xE3\x81\xB8\xE3\x81\xAE\xE3\x82\xA2\xE3"
    "\x82\xAF\xE3\x82\xBB\xE3\x82\xB9\xE3\x81\x8C\xE6\x8B\x92\xE5\x90\xA6\xE3\x81\x95\xE3\x82"
    "\x8C\xE3\x81\xBE\xE3\x81\x97\xE3\x81\x9F.";
// 実行できません (2)
const std::string kCannotRun2 =
    "\xE5\xAE\x9F\xE8\xA1\x8C\xE3\x81\xA7\xE3\x81\x8D\xE3\x81\xBE\xE3\x81\x9B\xE3\x82\x93 (2)";
// 編集したテキストは次のファイルに残っています: 
const std::string kRecoveryPrefix =
    "\xE7\xB7\xA8\xE9\x9B\x86\xE3\x81\x97\xE3\x81\x9F\xE3\x83\x86\xE3\x82\xAD\xE3\x82\xB9\xE3"
    "\x83\x88\xE3\x81\xAF\xE6\xAC\xA1\xE3\x81\xAE\xE3\x83\x95\xE3\x82\xA1\xE3\x82\xA4\xE3\x83"
    "\xAB\xE3\x81\xAB\xE6\xAE\x8B\xE3\x81\xA3\xE3\x81\xA6\xE3\x81\x84\xE3\x81\xBE\xE3\x81\x99: ";
// " の 2 行目にこのコードページにないバイト列があります."
const std::string kBadAnsiLine2 =
    " \xE3\x81\xAE 2 \xE8\xA1\x8C\xE7\x9B\xAE\xE3\x81\xAB\xE3\x81\x93\xE3\x81\xAE\xE3\x82\xB3"
    "\xE3\x83\xBC\xE3\x83\x89\xE3\x83\x9A\xE3\x83\xBC\xE3\x82\xB8\xE3\x81\xAB\xE3\x81\xAA\xE3"
    "\x81\x84\xE3\x83\x90\xE3\x82\xA4\xE3\x83\x88\xE5\x88\x97\xE3\x81\x8C\xE3\x81\x82\xE3\x82"
    "\x8A\xE3\x81\xBE\xE3\x81\x99.";

// Names with characters that code page 932 lacks, in UTF-8: 森鷗外 (鷗 is
// U+9DD7) and 𠮷 (U+20BB7, beyond the 16-bit plane).
#define MORI_OGAI "\xE6\xA3\xAE\xE9\xB7\x97\xE5\xA4\x96"
#define YOSHI "\xF0\xA0\xAE\xB7"

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

class EndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    char windows[MAX_PATH + 1];
    ASSERT_GT(GetWindowsDirectoryA(windows, sizeof windows), 0u);
    settings_ = std::string(windows) + "\\refkanji.ini";
    ASSERT_EQ(GetACP(), 932u) << "the tests need the ANSI code page 932";
  }
  void TearDown() override { DeleteFileA(settings_.c_str()); }

  void Settings(const std::string& content) { WriteBytes(settings_, content); }

  // The scripted editor with these actions: it records what it saw in
  // files of the test's folder.
  std::string EditorDoing(const std::string& actions) const {
    return Quoted(kEditor) + " --copy " + copy() + " --name " + name() + " --cmdline " +
           commandLine() + (actions.empty() ? "" : " " + actions);
  }
  void UseEditor(const std::string& actions = "") {
    Settings("[Editor]\r\nProgram=" + EditorDoing(actions) + "\r\n");
  }

  RunResult Run(const std::string& arguments, RunOptions options = {}) {
    return RunLine(Quoted(gProgram) + " " + arguments, options);
  }
  // The arguments in UTF-8, on a wide command line: for names the code
  // page lacks.
  RunResult RunUtf8(const std::string& arguments, RunOptions options = {}) {
    return RunLine(Wide(Quoted(gProgram) + " " + arguments), options);
  }
  template <class Line>
  RunResult RunLine(const Line& line, RunOptions options) {
    if (options.currentDirectory.empty()) options.currentDirectory = folder.path();
    if (options.temp.empty()) options.temp = temp;
    RunResult result = RunProgram(line, options);
    EXPECT_FALSE(result.killed) << "still running: killed";
    return result;
  }

  // A run that must end well: exit code 0, no box, the work file gone.
  void ExpectCleanEnd(const RunResult& result) {
    EXPECT_EQ(result.exitCode, 0u);
    EXPECT_TRUE(result.boxes.empty()) << result.boxes.front().message;
    EXPECT_EQ(ListNames(temp, ""), "") << "left in TEMP";
  }

  void ExpectBox(const RunResult& result, const std::string& message, bool icon) {
    if (!HaveDisplay()) return;  // without a display no box can appear
    ASSERT_EQ(result.boxes.size(), 1u);
    EXPECT_EQ(result.boxes[0].message, message);
    EXPECT_EQ(result.boxes[0].icon, icon);
    EXPECT_EQ(result.boxes[0].buttons, std::vector<std::string>{"OK"});
  }

  std::string copy() const { return folder / "editor-saw.bin"; }
  std::string name() const { return folder / "editor-name.txt"; }
  std::string commandLine() const { return folder / "editor-cmdline.txt"; }

  TempFolder folder;
  std::string temp = folder.MakeFolder("temp");
  std::string settings_;
};

// --- the edit cycle, file by file ---------------------------------------

struct CycleCase {
  const char* name;
  const char* options;  // on the command line before the quoted path
  std::string source;
  std::string work;     // as the editor found it
  const char* edit;     // what the editor writes, in hex; null: nothing
  std::string back;     // the source file afterwards
};

class EditCycle : public EndToEnd, public ::testing::WithParamInterface<CycleCase> {};

TEST_P(EditCycle, CarriesTheFileThroughTheEditor) {
  const CycleCase& c = GetParam();
  const std::string source = folder / "source.txt";
  WriteBytes(source, c.source);
  UseEditor(c.edit ? std::string("--put ") + c.edit : "");
  const RunResult result = Run(std::string(c.options) + Quoted(source));
  ExpectCleanEnd(result);
  EXPECT_EQ(Hex(ReadBytes(copy())), Hex(std::string(kBom) + c.work));
  EXPECT_EQ(Hex(ReadBytes(source)), Hex(c.back));
}

const CycleCase kCycles[] = {
    // ANSI: code page 932 both ways.
    {"ansi_kana", "", "\x82\xA0", "\xE3\x81\x82\r\n", nullptr, "\x82\xA0\r\n"},
    {"ansi_reference_outside_the_set", "", "&#233;", "\xC3\xA9\r\n", nullptr, "&#x00E9;\r\n"},
    {"ansi_references_to_members", "", "&#x3042;&#65;&#0165;", "\xE3\x81\x82" "A\xC2\xA5\r\n",
     nullptr, "\x82\xA0" "A&#x00A5;\r\n"},
    {"ansi_line_breaks", "", "a\nb\r\n\r\nc", "a\r\nb\r\n\r\nc\r\n", nullptr,
     "a\r\nb\r\n\r\nc\r\n"},
    {"ansi_nul_and_tab", "", std::string("a\0b\t", 4), std::string("a\0b\t\r\n", 6), nullptr,
     "a&#x0000;b&#x0009;\r\n"},
    // Cells that code page 932 reads as characters outside the set.
    {"ansi_wave_dash_cell", "", "\x81\x60", "\xEF\xBD\x9E\r\n", nullptr, "&#xFF5E;\r\n"},
    {"ansi_halfwidth_katakana", "", "\xB1", "\xEF\xBD\xB1\r\n", nullptr, "&#xFF71;\r\n"},
    // Bytes the code page reads as U+0080 and private-use characters.
    {"ansi_bytes_80_a0_fd_ff", "", "\x80\xA0\xFD\xFF",
     "\xC2\x80\xEF\xA3\xB0\xEF\xA3\xB1\xEF\xA3\xB3\r\n", nullptr,
     "&#x0080;&#xF8F0;&#xF8F1;&#xF8F3;\r\n"},
    {"ansi_edited", "", "\x82\xA0", "\xE3\x81\x82\r\n", "EFBBBFE38184E38182410D0A",
     "\x82\xA2\x82\xA0" "A\r\n"},
    // Members the code page cannot carry go back as references, never as
    // a look-alike (5C for the yen sign).
    {"ansi_members_without_a_byte_form", "", "x", "x\r\n", "E3809CC2A5E280BE0D0A",
     "&#x301C;&#x00A5;&#x203E;\r\n"},
    {"ansi_empty", "", "", "", nullptr, ""},
    // UTF-8, with the option before or after the path.
    {"utf8_references", "-u ", "&#x3042;&#233;", "\xE3\x81\x82\xC3\xA9\r\n", nullptr,
     "\xE3\x81\x82&#x00E9;\r\n"},
    {"utf8_byte_order_mark", "-U ", "\xEF\xBB\xBF" "a", "a\r\n", nullptr, "a\r\n"},
    {"utf8_edited_beyond_the_plane", "-u ", "a", "a\r\n", "EFBBBFE38184F09F98800D0A",
     "\xE3\x81\x84&#xD83D;&#xDE00;\r\n"},
    {"utf8_wave_dash", "-u ", "\xE3\x80\x9C\xEF\xBD\x9E", "\xE3\x80\x9C\xEF\xBD\x9E\r\n",
     nullptr, "\xE3\x80\x9C&#xFF5E;\r\n"},
};

INSTANTIATE_TEST_SUITE_P(, EditCycle, ::testing::ValuesIn(kCycles),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EndToEnd, NamesTheWorkFileAndStartsTheEditorOnIt) {
  // TEMP is taken as it is, a trailing separator and all, in the code page.
  const std::string dbcsTemp = folder.MakeFolder("\x83\x5C\x95\x5C") + "\\";
  const std::string source = folder / "\x83\x5C.txt";
  WriteBytes(source, "a");
  UseEditor();
  RunOptions options;
  options.temp = dbcsTemp;
  const RunResult result = Run(Quoted(source), options);
  EXPECT_EQ(result.exitCode, 0u);
  const std::string work = ReadBytes(name());
  ASSERT_EQ(work.rfind(dbcsTemp + "\\refkanji", 0), 0u) << work;
  EXPECT_TRUE(std::regex_match(work.substr(dbcsTemp.size() + 1),
                               std::regex(R"(refkanji\d{17}\.txt)")))
      << work;
  EXPECT_EQ(ReadBytes(commandLine()), EditorDoing("") + " " + Quoted(work));
  EXPECT_FALSE(Exists(work));
  EXPECT_EQ(ReadBytes(source), "a\r\n");
}

// Closes the first Notepad window that appears, once it has been open a
// few seconds (an editor that ends at once is another matter), as a user
// would who changed nothing.
class NotepadCloser {
 public:
  NotepadCloser()
      : thread_([this] {
          for (int i = 0; i < 1200 && !stop_; ++i) {
            if (const HWND window = FindWindowA("Notepad", nullptr)) {
              seen_ = true;
              Sleep(4000);
              PostMessageA(window, WM_CLOSE, 0, 0);
              return;
            }
            Sleep(100);
          }
        }) {}
  ~NotepadCloser() {
    stop_ = true;
    thread_.join();
  }
  bool Seen() const { return seen_; }

 private:
  std::atomic<bool> stop_{false}, seen_{false};
  std::thread thread_;
};

TEST_F(EndToEnd, ReadsTheSettingsOrStartsNotepad) {
  struct {
    const char* name;
    bool settingsFile;
    std::string settings;  // the file's content
    std::string back;      // the source file afterwards
  } const cases[] = {
      {"names in any case", true, "[EDITOR]\r\nprogram=" + EditorDoing("--put 620D0A") + "\r\n",
       "b\r\n"},
      // No settings file: notepad.exe, here Wine's own.
      {"no settings file", false, "", "a\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.settingsFile && !HaveDisplay()) {
      std::cout << "skipped \"" << c.name << "\": Notepad needs a display\n";
      continue;
    }
    const std::string source = folder / "a.txt";
    WriteBytes(source, "a");
    DeleteFileA(settings_.c_str());
    if (c.settingsFile) Settings(c.settings);
    std::optional<NotepadCloser> closer;
    if (!c.settingsFile) closer.emplace();
    ExpectCleanEnd(Run(Quoted(source)));
    if (closer) {
      EXPECT_TRUE(closer->Seen()) << "no Notepad window appeared";
    }
    EXPECT_EQ(ReadBytes(source), c.back);
  }
}

TEST_F(EndToEnd, KeepsItsMainFormHiddenWhileTheEditorRuns) {
  if (!HaveDisplay()) GTEST_SKIP() << "windows need a display";
  const std::string source = folder / "a.txt", form = folder / "form.txt";
  WriteBytes(source, "a");
  UseEditor("--form " + form);
  ExpectCleanEnd(Run(Quoted(source)));
  // 数値文字参照変換機, at its designed place and size, with its status bar.
  EXPECT_EQ(ReadBytes(form),
            "form TForm1 \xE6\x95\xB0\xE5\x80\xA4\xE6\x96\x87\xE5\xAD\x97\xE5\x8F\x82\xE7\x85\xA7"
            "\xE5\xA4\x89\xE6\x8F\x9B\xE6\xA9\x9F hidden 741 278 251 107\n"
            "child msctls_statusbar32 0 46 241 25\n");
}

// --- the command line ----------------------------------------------------

struct CommandLineCase {
  const char* name;
  const char* arguments;  // UTF-8, given as a wide command line
  const char* chosen;  // the file that is rewritten; "" for the standard streams
  bool utf8;
};

class CommandLine : public EndToEnd, public ::testing::WithParamInterface<CommandLineCase> {};

TEST_P(CommandLine, ChoosesTheFileAndItsEncoding) {
  const CommandLineCase& c = GetParam();
  // Every file holds "a"; the editor puts あ in the one chosen, which goes
  // back as E3 81 82 in UTF-8 and as 82 A0 in code page 932. (Not a text
  // that reads differently in both: one that is UTF-8 is refused in the
  // code page unless -s is named.)
  const std::string content = "a";
  const std::vector<std::string> files = {
      "a.txt", "b.txt", "-u", "-s", "My Files\\a.txt", "x\\y z\\a.txt",
      MORI_OGAI ".txt", YOSHI ".txt", MORI_OGAI " " YOSHI "\\" YOSHI " a.txt"};
  folder.MakeFolder("My Files");
  folder.MakeFolder("x\\y z");
  folder.MakeFolder(Wide(MORI_OGAI " " YOSHI));
  for (const auto& file : files) WriteBytes(folder / Wide(file), content);
  WriteBytes(folder / "stdin.bin", content);
  UseEditor("--put EFBBBFE381820D0A");
  RunOptions options;
  options.standardInput = folder / "stdin.bin";
  options.standardOutput = folder / "stdout.bin";
  ExpectCleanEnd(RunUtf8(c.arguments, options));

  const std::string rewritten = c.utf8 ? "\xE3\x81\x82\r\n" : "\x82\xA0\r\n";
  const std::string chosen = *c.chosen ? c.chosen : "stdout.bin";
  for (const auto& file : files)
    EXPECT_EQ(Hex(ReadBytes(folder / Wide(file))), Hex(file == chosen ? rewritten : content))
        << file;
  EXPECT_EQ(Hex(ReadBytes(folder / "stdout.bin")), Hex(*c.chosen ? "" : rewritten));
}

const CommandLineCase kCommandLines[] = {
    {"none", "", "", true},
    {"path", "a.txt", "a.txt", false},
    {"option_u_first", "-u a.txt", "a.txt", true},
    {"option_u_last", "a.txt -u", "a.txt", true},
    {"option_upper_u", "-U a.txt", "a.txt", true},
    {"option_s", "a.txt -s", "a.txt", false},
    {"option_upper_s", "-S a.txt", "a.txt", false},
    {"option_other", "-x a.txt", "a.txt", false},
    {"option_without_dash", "a.txt u", "a.txt", false},
    {"option_longer", "a.txt -utf8", "a.txt", false},
    {"two_paths", "a.txt b.txt", "a.txt", false},
    {"option_alone_is_a_path", "-u", "-u", false},
    {"two_options", "-u -s", "-s", true},
    {"lone_dash", "- a.txt", "a.txt", false},
    {"three_arguments", "a.txt -u -s", "", true},
    {"empty_quotes_first", "\"\" a.txt", "a.txt", false},
    {"empty_quotes_last", "a.txt \"\"", "a.txt", false},
    {"quoted_path_with_blank", "\"My Files\\a.txt\" -u", "My Files\\a.txt", true},
    {"quoted_run_inside", "x\\\"y z\"\\a.txt", "x\\y z\\a.txt", false},
    {"tabs_and_runs_of_blanks", "\t -u \t  a.txt\t ", "a.txt", true},
    // Names the code page cannot carry, which only the wide command line
    // holds, in both modes.
    {"name_outside_the_code_page", MORI_OGAI ".txt", MORI_OGAI ".txt", false},
    {"name_outside_the_code_page_utf8", "-u " MORI_OGAI ".txt", MORI_OGAI ".txt", true},
    {"name_beyond_the_plane", YOSHI ".txt", YOSHI ".txt", false},
    {"name_beyond_the_plane_utf8", YOSHI ".txt -U", YOSHI ".txt", true},
    {"quoted_path_with_blanks_and_such_names", "\"" MORI_OGAI " " YOSHI "\\" YOSHI " a.txt\" -u",
     MORI_OGAI " " YOSHI "\\" YOSHI " a.txt", true},
    {"quoted_path_with_blanks_and_such_names_ansi", "\"" MORI_OGAI " " YOSHI "\\" YOSHI " a.txt\"",
     MORI_OGAI " " YOSHI "\\" YOSHI " a.txt", false},
};

INSTANTIATE_TEST_SUITE_P(, CommandLine, ::testing::ValuesIn(kCommandLines),
                         [](const auto& info) { return std::string(info.param.name); });

// --- a UTF-8 file read in the code page ------------------------------------

struct Utf8SourceCase {
  const char* name;
  const char* options;  // on the command line before the quoted path
  std::string source;
  std::string back;     // empty: refused, the file left as it was
};

class Utf8Source : public EndToEnd, public ::testing::WithParamInterface<Utf8SourceCase> {};

TEST_P(Utf8Source, IsRefusedUnlessTheCodePageIsNamed) {
  const Utf8SourceCase& c = GetParam();
  const std::string source = folder / "source.txt";
  WriteBytes(source, c.source);
  UseEditor();
  const RunResult result = Run(std::string(c.options) + Quoted(source));
  if (c.back.empty()) {
    ExpectBox(result, texts::kLooksUtf8 + std::string("."), /*icon=*/true);
    EXPECT_EQ(result.exitCode, 1u);
    EXPECT_EQ(Hex(ReadBytes(source)), Hex(c.source));
    EXPECT_FALSE(Exists(copy())) << "the editor ran";
    EXPECT_EQ(ListNames(temp, ""), "");
  } else {
    ExpectCleanEnd(result);
    EXPECT_EQ(Hex(ReadBytes(source)), Hex(c.back));
  }
}

// 日本 in UTF-8 and in code page 932; ﾈｺ in code page 932 is C8 BA, also
// U+023A in UTF-8.
const Utf8SourceCase kUtf8Sources[] = {
    {"utf8_japanese", "", "\xE6\x97\xA5\xE6\x9C\xAC\r\n", ""},
    {"utf8_japanese_with_u", "-u ", "\xE6\x97\xA5\xE6\x9C\xAC\r\n",
     "\xE6\x97\xA5\xE6\x9C\xAC\r\n"},
    {"cp932_japanese", "", "\x93\xFA\x96\x7B\r\n", "\x93\xFA\x96\x7B\r\n"},
    {"cp932_katakana_that_is_utf8", "", "\xC8\xBA\r\n", ""},
    {"cp932_katakana_that_is_utf8_with_s", "-s ", "\xC8\xBA\r\n", "&#xFF88;&#xFF7A;\r\n"},
    {"cp932_katakana_that_is_utf8_with_upper_s", "-S ", "\xC8\xBA", "&#xFF88;&#xFF7A;\r\n"},
    {"ascii", "", "plain &#x3042;\r\n", "plain \x82\xA0\r\n"},
    {"byte_order_mark", "", "\xEF\xBB\xBF" "a\r\n\x93\xFA", ""},
    // 85 40 is not defined in code page 932; C4 85 40 is "ą@" in UTF-8.
    {"utf8_the_code_page_cannot_read", "", "a\r\n\xC4\x85@\r\n", ""},
    {"utf8_the_code_page_cannot_read_with_s", "-s ", "\xC4\x85@", ""},
};

INSTANTIATE_TEST_SUITE_P(, Utf8Source, ::testing::ValuesIn(kUtf8Sources),
                         [](const auto& info) { return std::string(info.param.name); });

// --- failures --------------------------------------------------------------

TEST_F(EndToEnd, MissingSourceIsReportedBeforeAnythingIsMade) {
  UseEditor();
  const RunResult result = Run(Quoted(folder / "missing.txt"));
  ExpectBox(result, kFileNotFoundBox, /*icon=*/true);
  EXPECT_EQ(result.exitCode, 1u);
  EXPECT_FALSE(Exists(copy())) << "the editor ran";
  EXPECT_EQ(ListNames(temp, ""), "");
}

TEST_F(EndToEnd, FilterModeWithoutAStandardOutputFailsBeforeTheEditor) {
  WriteBytes(folder / "stdin.bin", "text\r\n");
  UseEditor();
  RunOptions options;
  options.standardInput = folder / "stdin.bin";  // and no standard output
  const RunResult result = Run("", options);
  ExpectBox(result, "I/O \xE3\x82\xA8\xE3\x83\xA9\xE3\x83\xBC (105)", /*icon=*/true);
  EXPECT_EQ(result.exitCode, 1u);
  EXPECT_FALSE(Exists(copy())) << "the editor ran";
  EXPECT_EQ(ListNames(temp, ""), "");
}

TEST_F(EndToEnd, AnEditorThatCannotStartIsReportedPlainly) {
  const std::string source = folder / "a.txt";
  WriteBytes(source, "a");
  Settings("[Editor]\r\nProgram=" + Quoted(folder / "no-such-editor.exe") + "\r\n");
  const RunResult result = Run(Quoted(source));
  ExpectBox(result, kCannotRun2, /*icon=*/false);
  EXPECT_EQ(result.exitCode, 1u);
  EXPECT_EQ(ReadBytes(source), "a");
  EXPECT_EQ(ListNames(temp, ""), "");
}

TEST_F(EndToEnd, BytesOutsideTheCodePageStopTheCycleAtTheStart) {
  const std::string source = folder / "a.txt";
  WriteBytes(source, "a\r\n\x85\x40\r\n");
  UseEditor();
  const RunResult result = Run(Quoted(source));
  ExpectBox(result, source + kBadAnsiLine2, /*icon=*/true);
  EXPECT_EQ(result.exitCode, 1u);
  EXPECT_EQ(ReadBytes(source), "a\r\n\x85\x40\r\n");
  EXPECT_FALSE(Exists(copy())) << "the editor ran";
  EXPECT_EQ(ListNames(temp, ""), "");
}

TEST_F(EndToEnd, NamesASourceTheCodePageLacksAsItIs) {
  const std::string source = Utf8(folder / Wide(MORI_OGAI YOSHI ".txt"));
  WriteBytes(Wide(source), "a\r\n\x85\x40\r\n");
  UseEditor();
  const RunResult result = RunUtf8(Quoted(source));
  ExpectBox(result, source + kBadAnsiLine2, /*icon=*/true);
  EXPECT_EQ(result.exitCode, 1u);
  EXPECT_FALSE(Exists(copy())) << "the editor ran";
}

// Neither a folder nor a device is a file to edit: each is refused before
// the editor starts, at once (a device read would wait for ever).
struct NotAFileCase {
  const char* name;
  const char* options;
  const char* source;  // UTF-8, in the test's folder
  bool folder;         // made as a folder; otherwise a device's name
};

class NotAFile : public EndToEnd, public ::testing::WithParamInterface<NotAFileCase> {};

TEST_P(NotAFile, IsRefusedBeforeTheEditorStarts) {
  const NotAFileCase& c = GetParam();
  if (c.folder) folder.MakeFolder(Wide(c.source));
  UseEditor();
  RunOptions options;
  options.limitMs = 60000;
  const RunResult result = RunUtf8(c.options + Quoted(c.source), options);
  ExpectBox(result, kAccessDeniedBox, /*icon=*/true);
  EXPECT_EQ(result.exitCode, 1u);
  EXPECT_FALSE(Exists(copy())) << "the editor ran";
  EXPECT_EQ(ListNames(temp, ""), "");
}

const NotAFileCase kNotFiles[] = {
    {"folder_outside_the_code_page", "", MORI_OGAI, true},
    {"folder_beyond_the_plane_utf8", "-u ", YOSHI, true},
    {"device_aux_txt", "", "aux.txt", false},
    {"device_com1", "", "com1", false},
    {"device_con", "-u ", "con", false},
    {"device_nul", "", "nul", false},
};

INSTANTIATE_TEST_SUITE_P(, NotAFile, ::testing::ValuesIn(kNotFiles),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EndToEnd, AnEditorThatDeletesTheWorkFileLeavesTheSourceAlone) {
  const std::string source = folder / "a.txt";
  WriteBytes(source, "a");
  UseEditor("--delete");
  const RunResult result = Run(Quoted(source));
  // No file is named: there is none left to hold the edit.
  ExpectBox(result, kFileNotFoundBox, /*icon=*/true);
  EXPECT_EQ(result.exitCode, 1u);
  EXPECT_EQ(ReadBytes(source), "a");
}

TEST_F(EndToEnd, AReadOnlySourceIsRefusedBeforeTheEditorStarts) {
  const std::string source = folder / "a.txt";
  WriteBytes(source, "a");
  SetFileAttributesA(source.c_str(), FILE_ATTRIBUTE_READONLY);
  UseEditor("--put EFBBBF620D0A");
  const RunResult result = Run(Quoted(source));
  SetFileAttributesA(source.c_str(), FILE_ATTRIBUTE_NORMAL);
  ExpectBox(result, kAccessDeniedBox, /*icon=*/true);
  EXPECT_EQ(result.exitCode, 1u);
  EXPECT_EQ(ReadBytes(source), "a");
  EXPECT_FALSE(Exists(copy())) << "the editor ran";
  EXPECT_EQ(ListNames(temp, ""), "");
}

TEST_F(EndToEnd, ASourceThatCannotBeRewrittenKeepsTheEditInTheWorkFile) {
  const std::string source = folder / "a.txt";
  WriteBytes(source, "a");
  UseEditor("--put EFBBBF620D0A");
  // Another program reads the file and shares reading only: the program
  // may read it but not write it back.
  const HANDLE reader = CreateFileA(source.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  const RunResult result = Run(Quoted(source));
  CloseHandle(reader);
  const std::string work = ReadBytes(name());
  ExpectBox(result, "I/O \xE3\x82\xA8\xE3\x83\xA9\xE3\x83\xBC (32)\n" + kRecoveryPrefix + work,
            /*icon=*/true);
  EXPECT_EQ(result.exitCode, 1u);
  EXPECT_EQ(ReadBytes(source), "a");
  EXPECT_EQ(Hex(ReadBytes(work)), Hex("\xEF\xBB\xBF" "b\r\n"));
}

// Saved back as it came, the text leaves the file as it was: no new file
// in its place, no new time stamp, nothing left beside it.
TEST_F(EndToEnd, AnEditOfNothingLeavesTheFileAlone) {
  const std::string source = folder / "a.txt";
  WriteBytes(source, "a\r\n&#x00E9;\r\n");
  auto times = [&](FILETIME& written, DWORD& index) {
    const HANDLE file = CreateFileA(source.c_str(), GENERIC_READ | FILE_WRITE_ATTRIBUTES,
                                    FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    BY_HANDLE_FILE_INFORMATION info;
    ASSERT_TRUE(GetFileInformationByHandle(file, &info));
    written = info.ftLastWriteTime;
    index = info.nFileIndexLow;
    CloseHandle(file);
  };
  {
    // A time long past, so that any write would show.
    const HANDLE file = CreateFileA(source.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ,
                                    nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    const FILETIME past{0xD53E8000u, 0x019DB1DEu};  // 2000-01-01
    ASSERT_TRUE(SetFileTime(file, nullptr, nullptr, &past));
    CloseHandle(file);
  }
  FILETIME before{}, after{};
  DWORD indexBefore = 0, indexAfter = 0;
  times(before, indexBefore);
  UseEditor("--put EFBBBF610D0AC3A90D0A");  // saved again as it was: no hand-off
  ExpectCleanEnd(Run(Quoted(source)));
  times(after, indexAfter);
  EXPECT_EQ(ReadBytes(source), "a\r\n&#x00E9;\r\n");
  EXPECT_EQ(CompareFileTime(&before, &after), 0) << "a new time stamp";
  EXPECT_EQ(indexAfter, indexBefore) << "another file in its place";
  EXPECT_EQ(ListNames(folder.path(), "~rk"), "") << "left beside it";
}

// --- the editor's outcome ---------------------------------------------------

// エディタ「
const std::string kEditorPrefix = "\xE3\x82\xA8\xE3\x83\x87\xE3\x82\xA3\xE3\x82\xBF\xE3\x80\x8C";
// 」が終了コード 
const std::string kEndedWithCode =
    "\xE3\x80\x8D\xE3\x81\x8C\xE7\xB5\x82\xE4\xBA\x86\xE3\x82\xB3\xE3\x83\xBC\xE3\x83\x89 ";
//  で終了したため、書き戻しませんでした.
const std::string kEndedSuffix =
    " \xE3\x81\xA7\xE7\xB5\x82\xE4\xBA\x86\xE3\x81\x97\xE3\x81\x9F\xE3\x81\x9F\xE3\x82\x81\xE3"
    "\x80\x81\xE6\x9B\xB8\xE3\x81\x8D\xE6\x88\xBB\xE3\x81\x97\xE3\x81\xBE\xE3\x81\x9B\xE3\x82"
    "\x93\xE3\x81\xA7\xE3\x81\x97\xE3\x81\x9F.";
// 」は終了しましたが、ファイルは変更されていません。
const std::string kHandOffStart =
    "\xE3\x80\x8D\xE3\x81\xAF\xE7\xB5\x82\xE4\xBA\x86\xE3\x81\x97\xE3\x81\xBE\xE3\x81\x97\xE3"
    "\x81\x9F\xE3\x81\x8C\xE3\x80\x81\xE3\x83\x95\xE3\x82\xA1\xE3\x82\xA4\xE3\x83\xAB\xE3\x81"
    "\xAF\xE5\xA4\x89\xE6\x9B\xB4\xE3\x81\x95\xE3\x82\x8C\xE3\x81\xA6\xE3\x81\x84\xE3\x81\xBE"
    "\xE3\x81\x9B\xE3\x82\x93\xE3\x80\x82";

// 」は終了コード (the question after a status other than 0, before it)
const std::string kHandOffWithCode =
    "\xE3\x80\x8D\xE3\x81\xAF\xE7\xB5\x82\xE4\xBA\x86\xE3\x82\xB3\xE3\x83\xBC\xE3\x83\x89 ";
//  で (after it), then the rest of kHandOffStart after 」は
const std::string kHandOffAfterCode = " \xE3\x81\xA7" + kHandOffStart.substr(6);

struct OutcomeCase {
  const char* name;
  const char* actions;  // of the scripted editor; "MARK" is the later save's marker
  int answer;           // to the guard, if it asks
  bool asked;
  DWORD exitCode;
  std::string source;   // afterwards; it starts as "a"
  const char* status;   // in the failure box ("1"); null: no failure
  std::string work;     // kept and named with these bytes; empty: removed
  const char* askedAfter = nullptr;  // the status the question names, if not 0
};

class EditorOutcome : public EndToEnd, public ::testing::WithParamInterface<OutcomeCase> {};

TEST_P(EditorOutcome, OnlyANormalEndOrTheUsersAnswerWritesBack) {
  const OutcomeCase& c = GetParam();
  const std::string source = folder / "a.txt", marker = folder / "later-saved";
  WriteBytes(source, "a");
  std::string actions = c.actions;
  // (Not quoted: a settings value quoted at both ends loses its quotes.)
  if (const auto at = actions.find("MARK"); at != std::string::npos)
    actions.replace(at, 4, marker);
  UseEditor(actions);
  RunOptions options;
  options.answer = c.answer;
  if (actions.find("--later") != std::string::npos) options.answerAfter = marker;
  const RunResult result = Run(Quoted(source), options);
  // Without a display no one can be asked: a status 0 goes on.
  const bool asked = c.asked && HaveDisplay();
  if (c.asked && !HaveDisplay()) GTEST_SKIP() << "the question needs a display";
  EXPECT_EQ(result.exitCode, c.exitCode);
  EXPECT_EQ(Hex(ReadBytes(source)), Hex(c.source));
  ASSERT_EQ(result.questions.size(), asked ? 1u : 0u);
  if (asked) {
    const std::string editor = EditorDoing(actions);
    const std::string ended =
        c.askedAfter ? kHandOffWithCode + c.askedAfter + kHandOffAfterCode : kHandOffStart;
    EXPECT_EQ(result.questions[0].message.rfind(kEditorPrefix + editor + ended, 0), 0u)
        << result.questions[0].message;
    EXPECT_TRUE(result.questions[0].icon);
    EXPECT_EQ(result.questions[0].buttons.size(), 2u);
  }
  const std::string work = ReadBytes(name());
  if (c.status) {
    std::string text = kEditorPrefix + EditorDoing(actions) + kEndedWithCode + c.status +
                       kEndedSuffix;
    if (!c.work.empty()) text += "\n" + kRecoveryPrefix + work;
    ExpectBox(result, text, /*icon=*/true);
  } else {
    EXPECT_TRUE(result.boxes.empty());
  }
  if (c.work.empty()) {
    EXPECT_EQ(ListNames(temp, ""), "") << "left in TEMP";
  } else {
    EXPECT_EQ(Hex(ReadBytes(work)), Hex(c.work));
  }
}

const OutcomeCase kOutcomes[] = {
    {"exits_1_after_saving", "--put EFBBBF620D0A --exit 1", IDOK, false, 1, "a", "1",
     "\xEF\xBB\xBF" "b\r\n"},
    {"crashes_after_a_partial_save", "--put EFBBBF62 --crash", IDOK, false, 1, "a",
     "0xC0000005", "\xEF\xBB\xBF" "b"},
    {"exits_at_once_untouched_continue", "", IDOK, true, 0, "a\r\n", nullptr, ""},
    {"exits_at_once_untouched_cancel", "", IDCANCEL, true, 0, "a", nullptr, ""},
    // Some launchers exit non-zero when they hand off: asked all the same,
    // the status named.
    {"exits_1_at_once_untouched_continue", "--exit 1", IDOK, true, 0, "a\r\n", nullptr, "", "1"},
    {"hands_off_continue_after_the_later_save", "--later 6C617465720D0A MARK", IDOK, true, 0,
     "later\r\n", nullptr, ""},
    {"hands_off_cancel_after_the_later_save", "--later 6C617465720D0A MARK", IDCANCEL, true, 0,
     "a", nullptr, ""},
};

INSTANTIATE_TEST_SUITE_P(, EditorOutcome, ::testing::ValuesIn(kOutcomes),
                         [](const auto& info) { return std::string(info.param.name); });

// --- a temp folder with a Japanese name --------------------------------------

// TEMP under a Japanese account name (C:\users\太郎\Temp): the system gives
// it in the code page, and every box that names a file there must show the
// name's characters, not its code-page bytes.
#define TARO_CP932 "\x91\xBE\x98\x59"

struct JapaneseTempCase {
  const char* name;
  const char* actions;  // of the scripted editor; "SECOND" is a path of the test's folder
  // The box's text, `work` being the work file's path in UTF-8.
  std::string (*box)(const std::string& editor, const std::string& work);
};

class JapaneseTemp : public EndToEnd, public ::testing::WithParamInterface<JapaneseTempCase> {};

// The code page's bytes as UTF-8, as a box should show them.
std::string Utf8FromAnsi(const std::string& bytes) {
  const int size = MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()),
                                       nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), wide.data(), size);
  return Utf8(wide);
}

TEST_P(JapaneseTemp, BoxesNameItsFilesInTheirOwnCharacters) {
  const JapaneseTempCase& c = GetParam();
  const std::string source = folder / "a.txt";
  WriteBytes(source, "a");
  std::string actions = c.actions;
  if (const auto at = actions.find("SECOND"); at != std::string::npos)
    actions.replace(at, 6, folder / "second-name.txt");
  UseEditor(actions);
  RunOptions options;
  options.temp = folder.MakeFolder("users\\" TARO_CP932 "\\Temp");
  const RunResult result = Run(Quoted(source), options);
  const std::string work = ReadBytes(name());
  ASSERT_EQ(work.rfind(options.temp + "\\refkanji", 0), 0u) << work;
  const std::string workUtf8 = Utf8FromAnsi(work);
  ASSERT_NE(workUtf8.find("\xE5\xA4\xAA\xE9\x83\x8E"), std::string::npos);  // 太郎
  EXPECT_EQ(result.exitCode, 1u);
  EXPECT_EQ(ReadBytes(source), "a");
  ExpectBox(result, c.box(EditorDoing(actions), workUtf8), /*icon=*/true);
}

const JapaneseTempCase kJapaneseTemps[] = {
    {"the_kept_work_file", "--put EFBBBF620D0A --exit 1",
     [](const std::string& editor, const std::string& work) {
       return kEditorPrefix + editor + kEndedWithCode + "1" + kEndedSuffix + "\n" +
              kRecoveryPrefix + work;
     }},
    {"a_work_file_no_longer_ours", "--link SECOND",
     [](const std::string&, const std::string& work) {
       return texts::kForeignWorkFilePrefix + work + texts::kForeignWorkFileSuffix + ".";
     }},
    {"a_line_of_the_work_file_that_is_not_utf8", "--put 820D0A",
     [](const std::string&, const std::string& work) {
       return work + texts::kLineOf + "1" + texts::kBadUtf8Suffix + ".\n" + kRecoveryPrefix + work;
     }},
};

INSTANTIATE_TEST_SUITE_P(, JapaneseTemp, ::testing::ValuesIn(kJapaneseTemps),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace refkanji::testing

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument.rfind("--program=", 0) == 0)
      refkanji::testing::gProgram = refkanji::testing::WindowsPath(argument.substr(10));
  }
  return RUN_ALL_TESTS();
}
