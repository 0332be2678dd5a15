// The real program, end to end, with scripted editors.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <map>
#include <regex>

#include "messages/texts.h"
#include "tests/posix/program_runner.h"

namespace refkanji {
namespace {

using testing::ProgramRunner;
using testing::RunResult;

std::string Line(const std::string& message) {
  return std::string(texts::kTitle) + ": " + message + "\n";
}

class EditCycleTest : public ::testing::Test {
 protected:
  // An editor that keeps a copy of what it saw in "seen" and its path in
  // "path", then puts "replacement" in place of the work file if there is
  // one.
  void UseRecordingEditor() {
    runner.SetEditorCommand(runner.MakeEditor(
        "cp \"$1\" \"$DIR/seen\"; printf %s \"$1\" > \"$DIR/path\"\n"
        "[ -f \"$DIR/replacement\" ] && cat \"$DIR/replacement\" > \"$1\"\nexit 0"));
  }

  ProgramRunner runner;
};

TEST_F(EditCycleTest, CarriesTheFileThroughTheEditorInBothModes) {
  struct {
    std::vector<std::string> mode;
    std::string source;
    std::string work;
    std::string back;
  } const cases[] = {
      // UTF-8: references decoded, characters outside the set written back.
      {{"-u"}, "A&#x3042;&#12354;&#233;\t&#x1F600;\n&amp;&#x4G;",
       "A\xE3\x81\x82\xE3\x81\x82\xC3\xA9\t\xF0\x9F\x98\x80\r\n&amp;&#x4G;\r\n",
       "A\xE3\x81\x82\xE3\x81\x82&#x00E9;&#x0009;&#xD83D;&#xDE00;\r\n&amp;&#x4G;\r\n"},
      {{"-u"}, "", "", ""},
      {{"-u"}, "\xEF\xBB\xBF", "", ""},
      {{"-u"}, "a\rb", "a\r\nb\r\n", "a\r\nb\r\n"},
      // ANSI (CP932): 82 A0 is あ; 81 60 reads as U+FF5E, not in the set.
      {{}, "\x82\xA0&#x00E9;\x81\x60\xB1",
       "\xE3\x81\x82\xC3\xA9\xEF\xBD\x9E\xEF\xBD\xB1\r\n",
       "\x82\xA0&#x00E9;&#xFF5E;&#xFF71;\r\n"},
      {{"-s"}, "\x5C\x7E", "\\~\r\n", "\\~\r\n"},
  };
  UseRecordingEditor();
  for (const auto& c : cases) {
    runner.WriteFile("src.txt", c.source);
    std::vector<std::string> arguments = c.mode;
    arguments.push_back(runner.Path("src.txt"));
    const RunResult result = runner.Run(arguments);
    EXPECT_EQ(result.exitCode, 0) << result.standardError;
    EXPECT_EQ(result.standardError, "");
    // Linux editors get UTF-8 without a byte-order mark.
    EXPECT_EQ(runner.ReadFile("seen"), c.work);
    EXPECT_EQ(runner.ReadFile("src.txt"), c.back);
    EXPECT_TRUE(runner.TempFiles().empty());
  }
}

// A line of megabytes goes through in parts, so that memory stays flat;
// it comes back as its parts would, each a line of its own.
TEST_F(EditCycleTest, ALineOfMegabytesComesBackWhole) {
  struct {
    std::vector<std::string> mode;
    std::vector<std::string> parts;  // each ends where a line may be cut
  } const cases[] = {
      {{"-u"},
       {"A&#x3042;&#12354;&#233;\t&#x1F600;\xE6\x97\xA5,", "&amp;&#x4G;&#xD83D;&#xDE00;x.",
        "\xE3\x81\x82\xEF\xBB\xBF &# 65;(", "\xEF\xBD\x9E&#0x41;)"}},
      {{},
       {"\x82\xA0&#x00E9;\x81\x60\xB1,", "&#x9DD7;\x8A\x4F&#xD842;&#xDFB7;.",
        "\x83\x5C\x95\x5C(", "&#165;\x5C)"}},
  };
  UseRecordingEditor();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode.empty() ? "ANSI" : "UTF-8");
    std::string asLines, asOneLine;
    for (const std::string& part : c.parts) asLines += part + "\n";
    while (asOneLine.size() < (3u << 20))
      for (const std::string& part : c.parts) asOneLine += part;
    asOneLine += "\n";
    const auto run = [&](const std::string& source, std::string& seen, std::string& back) {
      runner.WriteFile("src.txt", source);
      std::vector<std::string> arguments = c.mode;
      arguments.push_back(runner.Path("src.txt"));
      const RunResult result = runner.Run(arguments);
      EXPECT_EQ(result.exitCode, 0) << result.standardError;
      seen = runner.ReadFile("seen");
      back = runner.ReadFile("src.txt");
    };
    std::string seenParts, backParts, seenWhole, backWhole;
    run(asLines, seenParts, backParts);
    run(asOneLine, seenWhole, backWhole);
    // What the parts give, run together as the one line gives it.
    const auto repeated = [&](const std::string& lines, std::size_t times) {
      std::string one;
      for (std::size_t at = 0; at < lines.size();) {
        const std::size_t end = lines.find("\r\n", at);
        one += lines.substr(at, end - at);
        at = end + 2;
      }
      std::string whole;
      for (std::size_t i = 0; i < times; ++i) whole += one;
      return whole + "\r\n";
    };
    const std::size_t times = (asOneLine.size() - 1) / (asLines.size() - c.parts.size());
    EXPECT_TRUE(seenWhole == repeated(seenParts, times)) << "the work file differs";
    EXPECT_TRUE(backWhole == repeated(backParts, times)) << "the source came back otherwise";
  }
}

// Code page 932 under any of glibc's names for it is Windows' table,
// which reads bytes 80, A0 and FD..FF that glibc's refuses; another code
// page is iconv's, whatever it refuses.
TEST_F(EditCycleTest, ReadsCodePage932AsWindowsDoes) {
  struct {
    const char* codePage;
    bool read;
  } const cases[] = {{testing::kUnset, true}, {"CP932", true}, {"windows-31j", true},
                     {"MS932", true},          {"SHIFT_JIS", false}};
  UseRecordingEditor();
  for (const auto& c : cases) {
    runner.WriteFile("src.txt", "a\r\n\x82\xA0\x80\xA0\xFD\xFE\xFF\r\n");
    const RunResult result =
        runner.Run({runner.Path("src.txt")}, {{"REFKANJI_CODEPAGE", c.codePage}});
    if (c.read) {
      EXPECT_EQ(result.exitCode, 0) << c.codePage << ": " << result.standardError;
      EXPECT_EQ(runner.ReadFile("seen"),
                "a\r\n\xE3\x81\x82\xC2\x80\xEF\xA3\xB0\xEF\xA3\xB1\xEF\xA3\xB2\xEF\xA3\xB3\r\n");
      EXPECT_EQ(runner.ReadFile("src.txt"),
                "a\r\n\x82\xA0&#x0080;&#xF8F0;&#xF8F1;&#xF8F2;&#xF8F3;\r\n");
    } else {
      EXPECT_EQ(result.exitCode, 1) << c.codePage;
      EXPECT_EQ(result.standardError, Line(runner.Path("src.txt") + texts::kLineOf + "2" +
                                           texts::kBadAnsiSuffix + "."));
    }
  }
}

TEST_F(EditCycleTest, WritesWhatTheEditorSavedInTheSourceEncoding) {
  struct {
    std::vector<std::string> mode;
    std::string saved;
    std::string back;
  } const cases[] = {
      {{"-u"}, "\xE2\x80\xBE\xC2\xA5\xE3\x80\x9C\n\xF0\x9F\x98\x80",
       "\xE2\x80\xBE\xC2\xA5\xE3\x80\x9C\r\n&#xD83D;&#xDE00;\r\n"},
      {{"-u"}, "\xED\xA0\xBD\xED\xB8\x80", "&#xD83D;&#xDE00;\r\n"},  // six-byte pair
      {{"-u"}, "no mark, LF only\n", "no mark, LF only\r\n"},
      // ANSI: members CP932 cannot carry become references, never
      // look-alikes (¥ would otherwise be 5C, 〜 81 60).
      {{}, "\xC2\xA2\xC2\xA3\xC2\xA5\xC2\xAC\xE2\x80\x96\xE2\x80\xBE\xE2\x88\x92\xE3\x80\x9C\xE3\x81\x82",
       "&#x00A2;&#x00A3;&#x00A5;&#x00AC;&#x2016;&#x203E;&#x2212;&#x301C;\x82\xA0\r\n"},
      // UTF-8: the same set; the wave dash is a member, the fullwidth
      // tilde is not.
      {{"-u"}, "\xE3\x80\x9C\xEF\xBD\x9E", "\xE3\x80\x9C&#xFF5E;\r\n"},
  };
  UseRecordingEditor();
  for (const auto& c : cases) {
    runner.WriteFile("src.txt", "old\r\n");
    runner.WriteFile("replacement", c.saved);
    std::vector<std::string> arguments = c.mode;
    arguments.push_back(runner.Path("src.txt"));
    const RunResult result = runner.Run(arguments);
    EXPECT_EQ(result.exitCode, 0) << result.standardError;
    EXPECT_EQ(runner.ReadFile("src.txt"), c.back);
  }
}

TEST_F(EditCycleTest, NamesAndGuardsTheWorkFile) {
  runner.SetEditorCommand(runner.MakeEditor(
      "printf %s \"$1\" > \"$DIR/path\"; stat -c %a \"$1\" > \"$DIR/mode\""));
  runner.WriteFile("src.txt", "x");
  ASSERT_EQ(runner.Run({runner.Path("src.txt")}).exitCode, 0);
  EXPECT_TRUE(std::regex_match(runner.ReadFile("path"),
                               std::regex(runner.TempDir() + "/refkanji[0-9]{17}\\.txt")));
  EXPECT_EQ(runner.ReadFile("mode"), "600\n");
}

TEST_F(EditCycleTest, NeverHandsPathsToTheShellAsCode) {
  // A temp directory whose name is shell syntax, and an editor command
  // that needs the shell for its own arguments.
  const std::string hostile = runner.Path("t m'p \"$(touch pwned)\" `touch pwned2`;x");
  ASSERT_EQ(mkdir(hostile.c_str(), 0700), 0);
  const std::string editor = runner.MakeEditor("printf %s \"$2\" > \"$DIR/path\"; echo \"$1\" > \"$DIR/flag\"");
  runner.SetEditorCommand(editor + " --wait");
  runner.WriteFile("src.txt", "x");
  const RunResult result = runner.Run({"-u", runner.Path("src.txt")}, {{"TMPDIR", hostile}});
  EXPECT_EQ(result.exitCode, 0) << result.standardError;
  EXPECT_EQ(runner.ReadFile("flag"), "--wait\n");
  EXPECT_EQ(runner.ReadFile("path").rfind(hostile + "/refkanji", 0), 0u);
  EXPECT_FALSE(runner.Exists("pwned"));
  EXPECT_FALSE(runner.Exists("pwned2"));
}

TEST_F(EditCycleTest, ReportsAnEditorThatCannotRun) {
  for (const std::string& command :
       {runner.Path("no-such-editor"), std::string("no-such-editor --wait")}) {
    runner.SetEditorCommand(command);
    runner.WriteFile("src.txt", "keep");
    const RunResult result = runner.Run({runner.Path("src.txt")});
    EXPECT_EQ(result.exitCode, 1) << command;
    // The shell may say why first; the program's own line, naming the
    // command, comes last.
    const std::string line =
        Line(command + ": " + texts::kCannotRunPrefix + std::string("No such file or directory)"));
    ASSERT_GE(result.standardError.size(), line.size());
    EXPECT_EQ(result.standardError.substr(result.standardError.size() - line.size()), line)
        << command;
    EXPECT_EQ(runner.ReadFile("src.txt"), "keep");
    EXPECT_TRUE(runner.TempFiles().empty()) << command;
  }
}

// Editors started straight, without a shell: a script with no "#!" line
// runs through the shell, as execvp runs it; a file that may not be run
// is refused with the system's reason.
TEST_F(EditCycleTest, StartsEditorsAsExecvpWould) {
  const std::string script = runner.Path("plain-script");
  runner.WriteFile(script, "printf 'x&#x3042;\\r\\n' > \"$1\"\n");
  chmod(script.c_str(), 0755);
  runner.SetEditorCommand(script);
  runner.WriteFile("src.txt", "a\r\n");
  RunResult result = runner.Run({"-u", runner.Path("src.txt")});
  EXPECT_EQ(result.exitCode, 0) << result.standardError;
  EXPECT_EQ(runner.ReadFile("src.txt"), "x&#x3042;\r\n");

  const std::string locked = runner.Path("not-runnable");
  runner.WriteFile(locked, "#!/bin/sh\nexit 0\n");
  chmod(locked.c_str(), 0644);
  runner.SetEditorCommand(locked);
  result = runner.Run({"-u", runner.Path("src.txt")});
  if (geteuid() == 0 && result.exitCode == 0) GTEST_SKIP() << "root may run any file here";
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.standardError,
            Line(locked + ": " + texts::kCannotRunPrefix + std::string("Permission denied)")));
  EXPECT_EQ(runner.ReadFile("src.txt"), "x&#x3042;\r\n");
}

TEST_F(EditCycleTest, ReportsAMissingSourceAndLeavesNothingBehind) {
  UseRecordingEditor();
  const RunResult result = runner.Run({runner.Path("missing.txt")});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.standardError,
            Line(runner.Path("missing.txt") + ": " + texts::kFileNotFound + "."));
  EXPECT_TRUE(runner.TempFiles().empty());
  EXPECT_FALSE(runner.Exists("seen"));
}

TEST_F(EditCycleTest, KeepsTheEditWhenTheEditorSavedAnotherEncoding) {
  UseRecordingEditor();
  runner.WriteFile("src.txt", "first\nsecond\n");
  runner.WriteFile("replacement", "first\n\x82\xA0\n");  // saved as Shift-JIS
  const RunResult result = runner.Run({"-u", runner.Path("src.txt")});
  EXPECT_EQ(result.exitCode, 1);
  const std::string work = runner.ReadFile("path");
  EXPECT_EQ(result.standardError,
            Line(work + texts::kLineOf + "2" + texts::kBadUtf8Suffix + ".\n" +
                 texts::kRecoveryPrefix + work));
  EXPECT_EQ(runner.ReadFile("src.txt"), "first\nsecond\n");
  EXPECT_EQ(runner.ReadFile(work), "first\n\x82\xA0\n");
}

TEST_F(EditCycleTest, RefusesASourceFileThatIsNotItsEncoding) {
  UseRecordingEditor();
  runner.WriteFile("src.txt", "ok\n\x82\xA0\n");
  const RunResult result = runner.Run({"-u", runner.Path("src.txt")});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.standardError, Line(runner.Path("src.txt") + texts::kLineOf + "2" +
                                       texts::kBadUtf8Suffix + "."));
  EXPECT_TRUE(runner.TempFiles().empty());
  EXPECT_FALSE(runner.Exists("seen"));  // the editor never ran
}

// Without -u a UTF-8 file would be read as CP932 and come back mangled:
// it is refused unless the code page was named with -s.
TEST_F(EditCycleTest, RefusesAUtf8FileInAnsiModeUnlessTheCodePageIsNamed) {
  // 日本 in UTF-8 and in CP932; ﾈｺ in CP932 is C8 BA, also U+023A in UTF-8.
  const std::string japaneseUtf8 = "\xE6\x97\xA5\xE6\x9C\xAC";
  const std::string japaneseCp932 = "\x93\xFA\x96\x7B";
  struct {
    const char* name;
    std::vector<std::string> arguments;  // "FILE" stands for the source's path
    std::string source;
    std::string back;  // empty: refused, the file left as it was
  } const cases[] = {
      {"UTF-8 Japanese", {"FILE"}, japaneseUtf8 + "\r\n", ""},
      {"UTF-8 Japanese with -u", {"-u", "FILE"}, japaneseUtf8 + "\r\n", japaneseUtf8 + "\r\n"},
      {"CP932 Japanese", {"FILE"}, japaneseCp932 + "\r\n", japaneseCp932 + "\r\n"},
      {"CP932 katakana that is UTF-8", {"FILE"}, "\xC8\xBA\r\n", ""},
      {"CP932 katakana that is UTF-8 with -s", {"-s", "FILE"}, "\xC8\xBA\r\n",
       "&#xFF88;&#xFF7A;\r\n"},
      {"CP932 katakana that is UTF-8 with -S after", {"FILE", "-S"}, "\xC8\xBA",
       "&#xFF88;&#xFF7A;\r\n"},
      {"ASCII", {"FILE"}, "plain &#x3042;\r\n", "plain \x82\xA0\r\n"},
      {"byte-order mark", {"FILE"}, "\xEF\xBB\xBF" "a\r\n" + japaneseCp932, ""},
      // Bytes CP932 does not define (a lead byte at the end of the line):
      // the same message when the file is UTF-8, even with -s.
      {"UTF-8 the code page cannot read", {"FILE"}, "a\r\n\xC4\x85\r\n" + japaneseUtf8, ""},
      {"UTF-8 the code page cannot read with -s", {"-s", "FILE"}, "\xC4\x85", ""},
  };
  UseRecordingEditor();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::remove(runner.Path("seen").c_str());
    runner.WriteFile("src.txt", c.source);
    std::vector<std::string> arguments = c.arguments;
    for (std::string& argument : arguments)
      if (argument == "FILE") argument = runner.Path("src.txt");
    const RunResult result = runner.Run(arguments);
    if (c.back.empty()) {
      EXPECT_EQ(result.exitCode, 1);
      EXPECT_EQ(result.standardError,
                Line(runner.Path("src.txt") + ": " + texts::kLooksUtf8 + "."));
      EXPECT_EQ(runner.ReadFile("src.txt"), c.source);
      EXPECT_FALSE(runner.Exists("seen"));  // the editor never ran
    } else {
      EXPECT_EQ(result.exitCode, 0) << result.standardError;
      EXPECT_EQ(result.standardError, "");
      EXPECT_EQ(runner.ReadFile("src.txt"), c.back);
    }
    EXPECT_TRUE(runner.TempFiles().empty());
  }
  // Bytes the code page does not define in a file that is not UTF-8
  // either: the line is named, as before.
  runner.WriteFile("src.txt", japaneseUtf8 + "\r\n\x85\x40\r\n");
  const RunResult result = runner.Run({runner.Path("src.txt")});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.standardError, Line(runner.Path("src.txt") + texts::kLineOf + "2" +
                                       texts::kBadAnsiSuffix + "."));
}

TEST_F(EditCycleTest, DoesNotOverwriteASourceChangedDuringTheEdit) {
  runner.SetEditorCommand(runner.MakeEditor(
      "printf %s \"$1\" > \"$DIR/path\"; sleep 0.01; printf 'theirs\\r\\n' > \"$DIR/src.txt\"; "
      "printf 'mine\\r\\n' > \"$1\""));
  runner.WriteFile("src.txt", "old\r\n");
  const RunResult result = runner.Run({"-u", runner.Path("src.txt")});
  EXPECT_EQ(result.exitCode, 1);
  const std::string work = runner.ReadFile("path");
  EXPECT_EQ(result.standardError,
            Line(runner.Path("src.txt") + ": " + texts::kSourceChanged + std::string(".\n") +
                 texts::kRecoveryPrefix + work));
  EXPECT_EQ(runner.ReadFile("src.txt"), "theirs\r\n");
  EXPECT_EQ(runner.ReadFile(work), "mine\r\n");
}

// A folder on the path, or the file itself, swapped for a symbolic link
// while the user edits: the write-back goes to the folder the file was
// read from, never where the link points, or is refused with the edit kept.
TEST_F(EditCycleTest, WritesBackWhereTheSourceWasReadWhateverIsSwappedMeanwhile) {
  struct {
    const char* name;
    std::string swap;     // shell commands run in $DIR by the editor
    std::string written;  // where the file read is afterwards
    bool refused;
  } const cases[] = {
      {"a folder on the path", "mv d d.moved && ln -s elsewhere d", "d.moved/src.txt", false},
      {"the file", "mv d/src.txt d/src.moved && ln -s ../elsewhere/src.txt d/src.txt",
       "d/src.moved", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramRunner run;
    ASSERT_EQ(mkdir(run.Path("d").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(run.Path("elsewhere").c_str(), 0755), 0);
    run.WriteFile(run.Path("d/src.txt"), "old\r\n");
    run.WriteFile(run.Path("elsewhere/src.txt"), "precious\r\n");
    run.SetEditorCommand(run.MakeEditor("printf %s \"$1\" > \"$DIR/path\"; cd \"$DIR\" && " +
                                        c.swap + " && printf 'mine\\r\\n' > \"$1\""));
    const RunResult result = run.Run({"-u", run.Path("d/src.txt")});
    EXPECT_EQ(result.exitCode, c.refused ? 1 : 0) << result.standardError;
    if (c.refused) {
      const std::string work = run.ReadFile("path");
      EXPECT_EQ(result.standardError,
                Line(run.Path("d/src.txt") + ": " + texts::kSourceChanged + std::string(".\n") +
                     texts::kRecoveryPrefix + work));
      EXPECT_EQ(run.ReadFile(work), "mine\r\n");
    }
    EXPECT_EQ(run.ReadFile(run.Path(c.written)), c.refused ? "old\r\n" : "mine\r\n");
    EXPECT_EQ(run.ReadFile(run.Path("elsewhere/src.txt")), "precious\r\n");
  }
}

// An editor may take SIGUSR1 for a task of its own and go on running:
// the program, told to stop by it, tells its editor to stop with SIGTERM.
TEST_F(EditCycleTest, StopsItsEditorWithSigtermWhateverStoppedIt) {
  runner.SetEditorCommand(runner.MakeEditor(
      "trap '' USR1; trap 'echo stopped > \"$DIR/stopped\"; exit 1' TERM\n"
      "printf 'mine\\n' > \"$1\"; kill -USR1 $PPID; sleep 5 & wait $!"));
  runner.WriteFile("src.txt", "old\r\n");
  const RunResult result = runner.Run({"-u", runner.Path("src.txt")});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_NE(result.standardError.find("SIGUSR1" + std::string(texts::kStoppedSuffix)),
            std::string::npos)
      << result.standardError;
  EXPECT_EQ(runner.ReadFile("stopped"), "stopped\n");
  EXPECT_EQ(runner.ReadFile("src.txt"), "old\r\n");
}

TEST_F(EditCycleTest, WithoutArgumentsFiltersStandardInput) {
  UseRecordingEditor();
  const RunResult result = runner.Run({}, {}, "&#x3042;\n");
  EXPECT_EQ(result.exitCode, 0) << result.standardError;
  EXPECT_EQ(result.standardOutput, "\xE3\x81\x82\r\n");
}

TEST_F(EditCycleTest, FallsBackToTheEnvironmentsEditor) {
  const std::string editor = runner.MakeEditor("echo ran > \"$DIR/ran\"");
  runner.WriteFile("src.txt", "x");
  // No settings file: $VISUAL first, then $EDITOR; the config directory
  // defaults to ~/.config when XDG_CONFIG_HOME is unset.
  ASSERT_EQ(runner.Run({runner.Path("src.txt")}, {{"VISUAL", editor}, {"EDITOR", "false"}}).exitCode, 0);
  EXPECT_TRUE(runner.Exists("ran"));

  mkdir(runner.Path(".config").c_str(), 0700);
  runner.WriteFile(".config/refkanji.ini", "[editor]\nprogram = \"" + editor + " --x\"\n");
  std::remove(runner.Path("ran").c_str());
  ASSERT_EQ(runner.Run({runner.Path("src.txt")},
                       {{"XDG_CONFIG_HOME", testing::kUnset}, {"VISUAL", "false"}}).exitCode, 0);
  EXPECT_TRUE(runner.Exists("ran"));

  // An empty Program= names no editor either.
  runner.WriteFile(".config/refkanji.ini", "[Editor]\nProgram=\n");
  std::remove(runner.Path("ran").c_str());
  ASSERT_EQ(runner.Run({runner.Path("src.txt")},
                       {{"XDG_CONFIG_HOME", testing::kUnset}, {"VISUAL", editor}}).exitCode, 0);
  EXPECT_TRUE(runner.Exists("ran"));
}

// Saved back as it came, the text leaves the file as it was: the same
// file, no new time stamp, whether it would be replaced or written in
// place; nothing is left behind.
TEST_F(EditCycleTest, AnEditOfNothingLeavesTheFileAlone) {
  // Saves the work file again, unchanged: no hand-off to ask about.
  runner.SetEditorCommand(runner.MakeEditor("cp \"$1\" \"$DIR/seen\"; cat \"$DIR/seen\" > \"$1\""));
  for (const bool linked : {false, true}) {
    SCOPED_TRACE(linked ? "hard-linked: in place" : "replaced");
    runner.WriteFile("src.txt", "a\r\n&#x00E9;\r\n");
    if (linked) {
      ASSERT_EQ(link(runner.Path("src.txt").c_str(), runner.Path("other").c_str()), 0);
    }
    const timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, runner.Path("src.txt").c_str(), old, 0), 0);
    struct stat before, after;
    ASSERT_EQ(stat(runner.Path("src.txt").c_str(), &before), 0);
    const RunResult result = runner.Run({"-u", runner.Path("src.txt")});
    EXPECT_EQ(result.exitCode, 0) << result.standardError;
    EXPECT_EQ(result.standardError, "");
    ASSERT_EQ(stat(runner.Path("src.txt").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_ctim.tv_sec, before.st_ctim.tv_sec);
    EXPECT_EQ(after.st_ctim.tv_nsec, before.st_ctim.tv_nsec);
    EXPECT_EQ(runner.ReadFile("src.txt"), "a\r\n&#x00E9;\r\n");
    EXPECT_TRUE(runner.TempFiles().empty()) << "the work file and any copy go";
    std::remove(runner.Path("other").c_str());
  }
}

// REFKANJI_EDITOR names the editor for one run, before the settings file,
// as GIT_EDITOR does; empty, it names none.
TEST_F(EditCycleTest, TakesTheEditorNamedForThisRunFirst) {
  const std::string editor = runner.MakeEditor("echo ran > \"$DIR/ran\"");
  runner.SetEditorCommand("false");
  runner.WriteFile("src.txt", "x");
  ASSERT_EQ(runner.Run({runner.Path("src.txt")}, {{"REFKANJI_EDITOR", editor}}).exitCode, 0);
  EXPECT_TRUE(runner.Exists("ran"));

  std::remove(runner.Path("ran").c_str());
  runner.SetEditorCommand(editor);
  ASSERT_EQ(runner.Run({runner.Path("src.txt")}, {{"REFKANJI_EDITOR", ""}}).exitCode, 0);
  EXPECT_TRUE(runner.Exists("ran"));
}

// After $VISUAL and $EDITOR: the system's `editor` where it is on PATH
// (Debian's alternative), then vi.
TEST_F(EditCycleTest, FallsBackToTheSystemsEditorThenVi) {
  const std::string bin = runner.Path("bin");
  ASSERT_EQ(mkdir(bin.c_str(), 0755), 0);
  for (const char* name : {"editor", "vi"}) {
    runner.WriteFile("bin/" + std::string(name),
                     "#!/bin/sh\necho " + std::string(name) + " > '" + runner.Path("ran") + "'\n");
    chmod((bin + "/" + name).c_str(), 0755);
  }
  runner.WriteFile("src.txt", "x");
  const std::map<std::string, std::string> environment = {
      {"PATH", bin + ":/usr/bin:/bin"}, {"XDG_CONFIG_HOME", testing::kUnset}};
  ASSERT_EQ(runner.Run({runner.Path("src.txt")}, environment).exitCode, 0);
  EXPECT_EQ(runner.ReadFile("ran"), "editor\n");

  std::remove((bin + "/editor").c_str());
  ASSERT_EQ(runner.Run({runner.Path("src.txt")}, {{"PATH", bin}, {"XDG_CONFIG_HOME", testing::kUnset}})
                .exitCode,
            0);
  EXPECT_EQ(runner.ReadFile("ran"), "vi\n");
}

TEST_F(EditCycleTest, TakesTheOptionOnEitherSide) {
  UseRecordingEditor();
  runner.WriteFile("src.txt", "\xE3\x81\x82");  // あ in UTF-8
  ASSERT_EQ(runner.Run({runner.Path("src.txt"), "-u"}).exitCode, 0);
  EXPECT_EQ(runner.ReadFile("src.txt"), "\xE3\x81\x82\r\n");
  ASSERT_EQ(runner.Run({"", "-U", "", runner.Path("src.txt")}).exitCode, 0);
  EXPECT_EQ(runner.ReadFile("src.txt"), "\xE3\x81\x82\r\n");
}

}  // namespace
}  // namespace refkanji
