// Editors and source files that misbehave, through the real program:
// after every run the source file is as it was or complete, the edit
// survives in a named file wherever it is not, nothing unnamed is left
// behind, and every failure is one message with exit code 1. Only an
// editor that ended normally with status 0, or the user's answer to the
// guard, lets the work file go back.
#include <dirent.h>
#include <signal.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <optional>
#include <sstream>
#include <vector>

#include "messages/texts.h"
#include "platform/posix/kept_edit_record.h"
#include "tests/posix/program_runner.h"

namespace refkanji {
namespace {

using testing::ProgramRunner;
using testing::RunResult;

constexpr char kOriginal[] = "first &#x3042;\r\nsecond\r\n";

struct Misbehaviour {
  std::string name;
  // Shell commands of the editor; $1 is the work file, $DIR the scratch
  // directory, $SRC the source file.
  std::string editor;
  // The source file after a completed cycle; empty when the run must fail.
  std::optional<std::string> complete;
  // Sets the source file up (default: kOriginal).
  std::function<void(ProgramRunner&)> prepare = nullptr;
  bool asOrdinaryUser = false;
  // The editor command, when it is not the scripted editor.
  std::string command = "";
  // Typed on the terminal at the guard's question; null: no terminal;
  // empty: on a terminal, never asked.
  const char* answer = nullptr;
  // ... once the editor's later save (a background writer) is done.
  bool afterLaterSave = false;
  // The user cancelled: source untouched, nothing left, exit code 0.
  bool cancelled = false;
  long fileSizeLimit = 0;
  // Sent during the write-back: the source is complete, then this signal
  // ends the program.
  int heldSignal = 0;
};

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The work file the record of a kept edit names, when there is one
// record of the user's alone; empty otherwise.
std::string RecordedWorkFile(const ProgramRunner& runner) {
  const std::string folder = runner.Path(".local/state/refkanji");  // HOME is the scratch folder
  std::vector<std::string> names;
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* entry = readdir(d))
      if (entry->d_name[0] != '.') names.push_back(entry->d_name);
    closedir(d);
  }
  struct stat st {};
  if (names.size() != 1 || stat((folder + "/" + names[0]).c_str(), &st) != 0 ||
      (st.st_mode & 07777) != 0600)
    return "";
  const auto record = posix::ParseKeptEdit(runner.ReadFile(folder + "/" + names[0]));
  return record && record->source == runner.Path("src.txt") ? record->workFile : "";
}

TEST(MisbehaviourTest, ThePromiseHoldsWhateverGoesWrong) {
  const std::string untouched = "first \xE3\x81\x82\r\nsecond\r\n";
  // Hands the file to "another window" that saves it a second later, and
  // returns at once.
  const std::string handOff =
      "( sleep 1; printf 'later\\n' > \"$1\"; cp \"$1\" \"$DIR/edit\"; : > \"$DIR/written\" )"
      " >/dev/null 2>&1 &\n";
  // Saves, keeps a copy of what it saved (no exit trap runs after a kill).
  auto saving = [](const std::string& text) {
    return "printf '" + text + "' > \"$1\"; cp \"$1\" \"$DIR/edit\"; ";
  };
  std::vector<Misbehaviour> cases = {
      // Without a terminal there is no one to ask: status 0 goes on.
      {"exits at once, file untouched, no terminal", "exit 0", untouched},
      {.name = "exits at once, file untouched, on a terminal: Continue",
       .editor = "exit 0", .complete = untouched, .answer = "\n"},
      {.name = "exits at once, file untouched, on a terminal: Cancel",
       .editor = "exit 0", .complete = std::nullopt, .answer = "c\n", .cancelled = true},
      {.name = "exits at once, file untouched, on a terminal: ^C",
       .editor = "exit 0", .complete = std::nullopt, .answer = "\x03"},
      {"exits 1 at once, file untouched", "exit 1", std::nullopt},
      {"exits 1 after saving", saving("edit\\n") + "exit 1", std::nullopt},
      {"is killed by a signal after a partial save", saving("par") + "kill -SEGV $$",
       std::nullopt},
      {"is killed by a signal after saving", saving("saved\\n") + "kill -9 $$", std::nullopt},
      {"hands off, no terminal: goes on at once", handOff + "exit 0", untouched},
      {"hands off with status 1, no terminal", handOff + "exit 1", std::nullopt},
      {.name = "hands off, on a terminal: Continue after the later save",
       .editor = handOff + "exit 0", .complete = "later\r\n", .answer = "\n",
       .afterLaterSave = true},
      // A quick status other than 0 is the user's abort (vim's :cq): no
      // question, even on a terminal.
      {.name = "hands off with status 1, on a terminal: an abort, not asked",
       .editor = handOff + "exit 1", .complete = std::nullopt, .answer = ""},
      {.name = "is killed at once, file untouched, on a terminal: not asked",
       .editor = "kill -TERM $$", .complete = std::nullopt, .answer = ""},
      {.name = "hands off, on a terminal: Cancel after the later save",
       .editor = handOff + "exit 0", .complete = std::nullopt, .answer = "c\n",
       .afterLaterSave = true,
       .cancelled = true},
      {"program gets SIGTERM while the editor waits, after a save",
       saving("edit\\n") + "kill -TERM $PPID; sleep 5 & wait $!", std::nullopt},
      {"program gets SIGHUP while the editor waits, file untouched", "kill -HUP $PPID; sleep 5 & wait $!",
       std::nullopt},
      {"^C while the editor runs is the editor's", "kill -INT $PPID; printf 'edit\\n' > \"$1\"",
       "edit\r\n"},
      {.name = "write-back meets the file size limit",
       .editor = "ulimit -f unlimited; printf '%02000d\\n' 0 > \"$1\"",
       .complete = std::nullopt, .fileSizeLimit = 1024},
      {"deletes the work file", "rm \"$1\"", std::nullopt},
      {"truncates the work file", ": > \"$1\"", ""},
      {"saves Shift-JIS", "printf 'ok\\r\\n\\202\\240\\r\\n' > \"$1\"", std::nullopt},
      {"saves without the mark", "printf 'plain\\n' > \"$1\"", "plain\r\n"},
      {"saves four-byte UTF-8", "printf '\\360\\237\\230\\200\\n' > \"$1\"",
       "&#xD83D;&#xDE00;\r\n"},
      {"saves an emoji pair as six bytes", "printf '\\355\\240\\275\\355\\270\\200\\n' > \"$1\"",
       "&#xD83D;&#xDE00;\r\n"},
      {"is not found", "", std::nullopt, nullptr, false, "/no/such/editor"},
      {"is not found by the shell", "", std::nullopt, nullptr, false, "no-such-editor --wait"},
      {"exits with 127 itself", "exit 127", std::nullopt},
      {"saves, then exits with 127 from a shell command", "printf 'kept\n' > \"$1\"; exit 127",
       std::nullopt, nullptr, false, "KEEP=1 EDITOR_SCRIPT"},
      {"source is missing", "exit 0", std::nullopt,
       [](ProgramRunner& r) { std::remove(r.Path("src.txt").c_str()); }},
      {"source is a directory", "exit 0", std::nullopt,
       [](ProgramRunner& r) {
         std::remove(r.Path("src.txt").c_str());
         mkdir(r.Path("src.txt").c_str(), 0700);
       }},
      {"TMPDIR anyone may write, with the sticky bit", "printf 'edit\\n' > \"$1\"", "edit\r\n",
       [](ProgramRunner& r) {
         r.WriteFile("src.txt", kOriginal);
         chmod(r.TempDir().c_str(), 01777);
       }},
      {"source is read-only: refused before editing", "printf 'edit\\n' > \"$1\"",
       std::nullopt,
       [](ProgramRunner& r) {
         r.WriteFile("src.txt", kOriginal);
         chmod(r.Path("src.txt").c_str(), 0444);
         chmod(r.Dir().c_str(), 0777);
         chmod(r.TempDir().c_str(), 01777);
         chmod(r.Path("config").c_str(), 0755);
         chmod(r.Path("config/refkanji.ini").c_str(), 0644);
       },
       true},
      {"source's folder is read-only: written in place", "printf 'edit\\n' > \"$1\"",
       "edit\r\n",
       [](ProgramRunner& r) {
         // What the run and the editor write there must exist beforehand.
         for (const char* name : {"stdin", "stdout", "stderr", "path", "edit", "editor.sh"}) {
           r.WriteFile(name, "");
           chmod(r.Path(name).c_str(), 0666);
         }
         chmod(r.Dir().c_str(), 0555);
         chmod(r.TempDir().c_str(), 01777);
         chmod(r.Path("src.txt").c_str(), 0666);
         chmod(r.Path("config").c_str(), 0755);
         chmod(r.Path("config/refkanji.ini").c_str(), 0644);
       },
       true},
      {"source removed during the edit", "rm \"$SRC\"; printf 'edit\\n' > \"$1\"", std::nullopt},
      {"source changed during the edit",
       "sleep 0.01; printf 'theirs\\r\\n' > \"$SRC\"; printf 'edit\\n' > \"$1\"", std::nullopt},
      // Same size, modification time put back: only the status-change
      // time tells.
      {"source changed during the edit, its time put back",
       "cp -p \"$SRC\" \"$DIR/stamp\"; sleep 0.01; printf 'FIRST &#x3042;\\r\\nsecond\\r\\n' > \"$SRC\";"
       " touch -r \"$DIR/stamp\" \"$SRC\"; printf 'edit\\n' > \"$1\"",
       std::nullopt},
      // Someone else's file in its place is not read, kept or deleted.
      {"work file replaced by a link to another file",
       "echo planted > \"$DIR/planted\"; rm \"$1\"; ln -s \"$DIR/planted\" \"$1\"", std::nullopt},
  };

  // Every signal that ends a process and comes from outside, by number
  // (sh does not know every name).
  const int signals[] = {SIGHUP,    SIGINT,  SIGQUIT, SIGTERM, SIGUSR1,   SIGUSR2,
                         SIGALRM,   SIGPIPE, SIGVTALRM, SIGPROF, SIGXCPU, SIGIO,
                         SIGSTKFLT, SIGPWR,  SIGRTMIN,  SIGRTMAX};
  // A source with a second name is written in place. The edit is large,
  // so that the write lasts; a watcher stops the program again and again
  // until it has the source open for writing, and sends the signal then.
  const std::string bigEdit = "i=0; while [ $i -lt 64 ]; do echo 'edited line'; i=$((i+1)); done"
                              " > \"$DIR/line\"; for n in 1 2 3 4 5 6 7 8 9 10 11 12; do"
                              " cat \"$DIR/line\" \"$DIR/line\" > \"$DIR/more\";"
                              " mv \"$DIR/more\" \"$DIR/line\"; done; cp \"$DIR/line\" \"$1\"; ";
  std::string bigComplete;
  for (int i = 0; i < 64 << 12; ++i) bigComplete += "edited line\r\n";
  const auto secondName = [](ProgramRunner& r) {
    r.WriteFile("src.txt", kOriginal);
    link(r.Path("src.txt").c_str(), r.Path("second-name").c_str());
  };
  for (const int signal : signals) {
    const std::string number = std::to_string(signal);
    const char* abbreviation = sigabbrev_np(signal);
    const std::string name = abbreviation ? std::string("SIG") + abbreviation : "signal " + number;
    const bool editors = signal == SIGINT || signal == SIGQUIT;  // ^C and ^\ while it runs
    if (signal != SIGINT && signal != SIGTERM)  // those two have their cases above
      cases.push_back(
          {.name = "program gets " + name + " while the editor waits, after a save",
           .editor = editors ? "kill -" + number + " $PPID; printf 'edit\\n' > \"$1\""
                             : saving("edit\\n") + "kill -" + number + " $PPID; sleep 5 & wait $!",
           .complete = editors ? std::optional<std::string>("edit\r\n") : std::nullopt});
    const std::string watcher =
        "P=$PPID\n(while kill -STOP $P; do\n"
        "  for f in /proc/$P/fd/*; do\n"
        "    [ \"$f\" -ef \"$SRC\" ] || continue\n"
        "    while read key value; do\n"
        "      [ \"$key\" = flags: ] && case $value in *1) kill -" + number +
        " $P; kill -CONT $P; exit;; esac\n"
        "    done < /proc/$P/fdinfo/${f##*/}\n"
        "  done\n"
        "  kill -CONT $P\n"
        "done) >/dev/null 2>&1 &\n";
    cases.push_back({.name = "program gets " + name + " during an in-place write",
                     .editor = bigEdit + watcher + "exit 0",
                     .complete = bigComplete,
                     .prepare = secondName,
                     .heldSignal = signal});
  }

  std::ostringstream table;
  const bool terminals = ProgramRunner::PseudoTerminalsWork();
  for (const Misbehaviour& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.answer && !terminals) {
      table << "  " << c.name << ": skipped, no pseudo-terminal here\n";
      continue;
    }
    ProgramRunner runner;
    runner.WriteFile("src.txt", kOriginal);
    if (c.prepare) c.prepare(runner);
    const std::string before = runner.ReadFile("src.txt");
    // The editor records its work file and what it left there.
    const std::string editor = runner.MakeEditor(
        "SRC=\"$DIR/src.txt\"\nprintf %s \"$1\" > \"$DIR/path\"\n"
        "trap 'cp \"$1\" \"$DIR/edit\" 2>/dev/null' EXIT\n" + c.editor);
    std::string command = c.command.empty() ? editor : c.command;
    if (const auto at = command.find("EDITOR_SCRIPT"); at != std::string::npos)
      command.replace(at, 13, editor);
    runner.SetEditorCommand(command);
    chmod(runner.Path("editor.sh").c_str(), 0755);
    runner.fileSizeLimit = c.fileSizeLimit;
    const std::vector<std::string> arguments = {"-u", runner.Path("src.txt")};
    const std::string question = texts::kHandOffTerminalHint + 1;  // after its line break
    std::vector<testing::TerminalStep> steps;
    if (c.answer && *c.answer)
      steps.push_back({question, c.answer, c.afterLaterSave ? "written" : ""});
    const RunResult result =
        c.answer ? runner.RunOnTerminal(arguments, steps)
        : c.asOrdinaryUser ? runner.RunAsOrdinaryUser(arguments)
                           : runner.Run(arguments);
    if (c.asOrdinaryUser) chmod(runner.Dir().c_str(), 0700);  // to clean up
    const std::string after = runner.ReadFile("src.txt");
    const bool complete = c.complete && after == *c.complete && result.exitCode == 0;
    const bool unchanged = after == before;
    const bool editorRan = runner.Exists("path");

    std::string kept = "-";
    if (c.heldSignal != 0) {
      EXPECT_EQ(result.exitCode, 128 + c.heldSignal) << result.standardError;
      EXPECT_TRUE(after == *c.complete) << after.size() << " bytes";
      EXPECT_EQ(result.standardError, "");
      EXPECT_TRUE(runner.TempFiles().empty());
    } else if (c.cancelled) {
      EXPECT_EQ(result.exitCode, 0) << result.standardError;
      EXPECT_EQ(after, before);
      EXPECT_EQ(result.standardError, "");
      EXPECT_TRUE(runner.TempFiles().empty());
    } else if (c.complete) {
      EXPECT_EQ(result.exitCode, 0) << result.standardError;
      EXPECT_EQ(after, *c.complete);
      EXPECT_EQ(result.standardError, "");
      EXPECT_TRUE(runner.TempFiles().empty());
    } else {
      EXPECT_EQ(result.exitCode, 1);
      EXPECT_EQ(Count(result.standardError, std::string(texts::kTitle) + ": "), 1u)
          << result.standardError;
      EXPECT_TRUE(unchanged || !runner.Exists("src.txt") ||
                  c.name.rfind("source changed during the edit", 0) == 0)
          << after;
      const std::size_t named = result.standardError.find(texts::kRecoveryPrefix);
      if (named != std::string::npos) {
        kept = result.standardError.substr(named + std::string(texts::kRecoveryPrefix).size());
        kept.pop_back();  // the line break
        EXPECT_EQ(runner.ReadFile(kept), runner.ReadFile("edit")) << "the whole edit";
        // ... and found again by the next run, should the message reach
        // no one (a hang-up).
        EXPECT_EQ(RecordedWorkFile(runner), kept) << "recorded with its source";
      }
      // An edit that exists and did not reach the source must be named.
      // (A hand-off's save comes after the program has ended.)
      if (editorRan && runner.Exists("edit") && runner.ReadFile("edit") != "" &&
          Count(c.editor, "printf") > 0 && c.editor.rfind(handOff, 0) != 0) {
        EXPECT_NE(named, std::string::npos) << result.standardError;
      }
      // Nothing is left behind unnamed: a work file the editor left as
      // it was, or never had, goes. A link planted in its place is not
      // the program's to delete.
      if (named == std::string::npos) {
        for (const std::string& left : runner.TempFiles()) {
          struct stat st {};
          lstat((runner.TempDir() + "/" + left).c_str(), &st);
          EXPECT_TRUE(S_ISLNK(st.st_mode)) << left;
        }
      }
    }
    if (c.answer) {
      EXPECT_EQ(result.terminal.find(texts::kEditorPrefix) != std::string::npos, *c.answer != '\0')
          << "asked";
    }
    table << "  " << c.name << ": exit " << result.exitCode << ", source "
          << (c.heldSignal != 0 && after == *c.complete ? "complete, then the signal"
              : complete         ? "complete"
              : c.cancelled && unchanged ? "unchanged, cancelled by the user"
              : unchanged      ? "unchanged"
                               : "changed by another")
          << ", edit " << (kept == "-" ? "not needed" : "kept and named") << "\n";
  }
  std::cout << "Misbehaving editors and source files, promise "
            << (::testing::Test::HasFailure() ? "BROKEN" : "held") << ":\n"
            << table.str();
}

}  // namespace
}  // namespace refkanji
