// What the Linux program says when something fails: every message names
// what it is about (`title: subject: text`), in words a user can act on.
#include <fcntl.h>
#include <sched.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "messages/texts.h"
#include "tests/posix/program_runner.h"

namespace refkanji {
namespace {

using testing::ProgramRunner;
using testing::RunResult;

struct Invocation {
  std::vector<std::string> arguments;
  std::map<std::string, std::string> environment = {};
  bool asOrdinaryUser = false;
  std::string skipped = "";  // why the case cannot be set up here
};

struct MessageCase {
  const char* name;
  // Sets the scratch directory up; returns how to run the program.
  std::function<Invocation(ProgramRunner&)> prepare;
  std::function<std::string(ProgramRunner&)> subject;
  std::string text;  // the first line ends in it (plus the full stop)
  // What must hold besides, after the run.
  std::function<void(ProgramRunner&)> check = nullptr;
};

// src.txt replaced by a bind mount in a mount namespace of this test
// process's own: renaming onto it fails with EBUSY.
std::string BindMountOverSource(ProgramRunner& r) {
  if (geteuid() != 0) return "needs root for a bind mount";
  if (unshare(CLONE_NEWNS) != 0) return "no mount namespace here";
  if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    return "cannot make the mounts private";
  r.WriteFile("other.txt", "other\r\n");
  if (mount(r.Path("other.txt").c_str(), r.Path("src.txt").c_str(), nullptr, MS_BIND, nullptr) != 0)
    return "bind mount refused";
  return "";
}

// src.txt made append-only or immutable (chattr +a, +i), which root may
// do on a file system that keeps such flags.
std::string SetInodeFlag(ProgramRunner& r, int flag) {
  if (geteuid() != 0) return "needs root to make a file append-only or immutable";
  const int fd = open(r.Path("src.txt").c_str(), O_RDONLY | O_CLOEXEC);
  int flags = 0;
  const bool set = fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 &&
                   (flags |= flag, ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0);
  if (fd >= 0) close(fd);
  return set ? "" : "the file system keeps no append-only or immutable flag";
}

void ClearInodeFlags(ProgramRunner& r) {
  const int fd = open(r.Path("src.txt").c_str(), O_RDONLY | O_CLOEXEC);
  int flags = 0;
  if (fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 &&
      (flags & (FS_APPEND_FL | FS_IMMUTABLE_FL)) != 0) {
    flags &= ~(FS_APPEND_FL | FS_IMMUTABLE_FL);
    ioctl(fd, FS_IOC_SETFLAGS, &flags);
  }
  if (fd >= 0) close(fd);
}

TEST(MessagesTest, NameTheirSubjectInWordsOfTheirOwn) {
  const auto source = [](ProgramRunner& r) { return r.Path("src.txt"); };
  const auto tmp = [](ProgramRunner& r) { return r.Path("no-tmp"); };
  // A source that shows whether it was read: a FIFO holding a line, kept
  // open here so that the line stays until somebody reads it.
  int pipeSource = -1;
  const auto pipeHoldingALine = [&](ProgramRunner& r) {
    std::remove(r.Path("src.txt").c_str());
    mkfifo(r.Path("src.txt").c_str(), 0600);
    pipeSource = open(r.Path("src.txt").c_str(), O_RDWR | O_NONBLOCK);
    [[maybe_unused]] ssize_t put = write(pipeSource, "x\r\n", 3);
  };
  const auto nothingReadOrMade = [&](ProgramRunner& r) {
    char line[8] = {};
    EXPECT_EQ(read(pipeSource, line, sizeof line), 3) << "the source was read";
    close(pipeSource);
    EXPECT_TRUE(r.TempFiles().empty());
    EXPECT_FALSE(r.Exists("edit")) << "the editor ran";
  };
  const MessageCase cases[] = {
      {"a missing file", [](ProgramRunner& r) { return Invocation{{r.Path("missing.txt")}}; },
       [](ProgramRunner& r) { return r.Path("missing.txt"); }, texts::kFileNotFound},
      {"a folder given as the file",
       [](ProgramRunner& r) {
         mkdir(r.Path("folder").c_str(), 0700);
         return Invocation{{r.Path("folder")}};
       },
       [](ProgramRunner& r) { return r.Path("folder"); }, texts::kIsAFolder},
      {"a name too long", [](ProgramRunner& r) { return Invocation{{r.Path(std::string(300, 'n'))}}; },
       [](ProgramRunner& r) { return r.Path(std::string(300, 'n')); }, texts::kNameTooLong},
      {"a loop of links",
       [](ProgramRunner& r) {
         symlink("loop", r.Path("loop").c_str());
         return Invocation{{r.Path("loop")}};
       },
       [](ProgramRunner& r) { return r.Path("loop"); }, texts::kLinkLoop},
      {"control characters in the name",
       [](ProgramRunner& r) { return Invocation{{r.Path("a\x1B[31mb\tc")}}; },
       [](ProgramRunner& r) { return r.Path("a\\x1B[31mb\\tc"); }, texts::kFileNotFound},
      {"a read-only file",
       [](ProgramRunner& r) {
         chmod(r.Dir().c_str(), 0777);
         chmod(r.TempDir().c_str(), 01777);
         chmod(r.Path("config").c_str(), 0755);
         chmod(r.Path("config/refkanji.ini").c_str(), 0644);
         chmod(r.Path("src.txt").c_str(), 0444);
         return Invocation{{r.Path("src.txt")}, {}, true};
       },
       source, texts::kAccessDenied},
      {"an append-only file",
       [](ProgramRunner& r) {
         Invocation run{{r.Path("src.txt")}};
         run.skipped = SetInodeFlag(r, FS_APPEND_FL);
         return run;
       },
       source, texts::kAccessDenied},
      {"an immutable file",
       [](ProgramRunner& r) {
         Invocation run{{r.Path("src.txt")}};
         run.skipped = SetInodeFlag(r, FS_IMMUTABLE_FL);
         return run;
       },
       source, texts::kAccessDenied},
      {"a missing editor",
       [](ProgramRunner& r) {
         r.SetEditorCommand("/no/such/editor");
         return Invocation{{r.Path("src.txt")}};
       },
       [](ProgramRunner&) { return std::string("/no/such/editor"); },
       texts::kCannotRunPrefix + std::string("No such file or directory)")},
      {"a missing editor with arguments",
       [](ProgramRunner& r) {
         r.SetEditorCommand("no-such-editor --wait");
         return Invocation{{r.Path("src.txt")}};
       },
       [](ProgramRunner&) { return std::string("no-such-editor --wait"); },
       texts::kCannotRunPrefix + std::string("No such file or directory)")},
      {"a missing TMPDIR",
       [](ProgramRunner& r) { return Invocation{{r.Path("src.txt")}, {{"TMPDIR", r.Path("no-tmp")}}}; },
       tmp, texts::kTempFolderMissing},
      {"a TMPDIR that is a file",
       [](ProgramRunner& r) {
         r.WriteFile("no-tmp", "");
         return Invocation{{r.Path("src.txt")}, {{"TMPDIR", r.Path("no-tmp")}}};
       },
       tmp, texts::kTempFolderNotAFolder},
      {"a TMPDIR that cannot be written",
       [](ProgramRunner& r) {
         chmod(r.Dir().c_str(), 0755);
         chmod(r.TempDir().c_str(), 0555);
         chmod(r.Path("config").c_str(), 0755);
         chmod(r.Path("config/refkanji.ini").c_str(), 0644);
         return Invocation{{r.Path("src.txt")}, {}, true};
       },
       [](ProgramRunner& r) { return r.TempDir(); }, texts::kTempFolderNotWritable},
      {"a TMPDIR others may write, without the sticky bit",
       [&](ProgramRunner& r) {
         chmod(r.TempDir().c_str(), 0777);
         pipeHoldingALine(r);
         return Invocation{{"-u", r.Path("src.txt")}};
       },
       [](ProgramRunner& r) { return r.TempDir(); }, texts::kTempFolderOpenToOthers,
       nothingReadOrMade},
      {"a TMPDIR too long for the editor's command line",
       [](ProgramRunner& r) {
         return Invocation{{r.Path("src.txt")}, {{"TMPDIR", r.Path(std::string(480, 't'))}}};
       },
       [](ProgramRunner& r) { return r.Path(std::string(480, 't')); },
       texts::kTempFolderTooLong},
  };

  std::ostringstream table;
  for (const MessageCase& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramRunner runner;
    runner.WriteFile("src.txt", "x\r\n");
    runner.SetEditorCommand(runner.MakeEditor("printf 'edit\\n' > \"$1\"; : > \"$DIR/edit\""));
    chmod(runner.Path("editor.sh").c_str(), 0755);
    const Invocation run = c.prepare(runner);
    if (!run.skipped.empty()) {
      ClearInodeFlags(runner);
      table << "  " << c.name << ": skipped, " << run.skipped << "\n";
      continue;
    }
    if (run.asOrdinaryUser && geteuid() != 0 && access(runner.Path("src.txt").c_str(), W_OK) == 0) {
      table << "  " << c.name << ": skipped, permissions do not bind this user\n";
      continue;
    }
    const RunResult result = run.asOrdinaryUser ? runner.RunAsOrdinaryUser(run.arguments)
                                                : runner.Run(run.arguments, run.environment);
    ClearInodeFlags(runner);
    // The shell's own complaint about a missing program may come first.
    const std::string& err = result.standardError;
    const std::size_t start = err.find(texts::kTitle);
    const std::string message = err.substr(start == std::string::npos ? 0 : start);
    const std::string line = message.substr(0, message.find('\n'));
    const bool fullStop = c.text.back() != ')';
    const std::string expected = std::string(texts::kTitle) + ": " + c.subject(runner) + ": " +
                                 c.text + (fullStop ? "." : "");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(line, expected);
    if (c.check) c.check(runner);
    // Refused before the editor started: no edit to keep.
    EXPECT_EQ(result.standardError.find(texts::kRecoveryPrefix), std::string::npos);
    struct stat source {};
    if (stat(runner.Path("src.txt").c_str(), &source) == 0 && S_ISREG(source.st_mode)) {
      EXPECT_EQ(runner.ReadFile("src.txt"), "x\r\n");  // a FIFO's line: its case checks it
    }
    table << "  " << c.name << ": " << line << "\n";
  }
  std::cout << "Messages:\n" << table.str();
}

// A file on which another is mounted cannot be renamed over (EBUSY): it
// is written in place, its old content copied first and the copy removed.
TEST(MessagesTest, ABindMountedFileIsWrittenInPlace) {
  ProgramRunner runner;
  runner.WriteFile("src.txt", "x\r\n");
  runner.SetEditorCommand(runner.MakeEditor("printf 'edit\\n' > \"$1\""));
  if (const std::string skipped = BindMountOverSource(runner); !skipped.empty()) {
    std::cout << "skipped: " << skipped << "\n";
    return;
  }
  const RunResult result = runner.Run({runner.Path("src.txt")});
  EXPECT_EQ(result.exitCode, 0) << result.standardError;
  EXPECT_EQ(result.standardError, "");
  EXPECT_EQ(runner.ReadFile("src.txt"), "edit\r\n");
  umount(runner.Path("src.txt").c_str());
  EXPECT_EQ(runner.ReadFile("other.txt"), "edit\r\n");  // the file mounted there
  EXPECT_EQ(runner.ReadFile("src.txt"), "x\r\n");      // the one under the mount
  EXPECT_TRUE(runner.TempFiles().empty());
}

}  // namespace
}  // namespace refkanji
