// The real program on files as they really are: files written in place
// on a full disk, devices and FIFOs, the longest names, closed standard
// streams.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>

#include "messages/errors.h"
#include "messages/texts.h"
#include "tests/posix/program_runner.h"

namespace refkanji {
namespace {

using testing::ProgramRunner;
using testing::RunResult;

// The message line about `subject`, as the program shows it.
std::string Line(const std::string& subject, const std::string& message) {
  return std::string(texts::kTitle) + ": " + subject + ": " + message + "\n";
}

// What follows `prefix` on its line of `text`; empty when it is not there.
std::string NamedAfter(const std::string& text, const std::string& prefix) {
  const std::size_t at = text.find(prefix);
  if (at == std::string::npos) return "";
  const std::size_t start = at + prefix.size();
  return text.substr(start, text.find('\n', start) - start);
}

class FileKindsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    runner.SetEditorCommand(runner.MakeEditor(
        "printf %s \"$1\" > \"$DIR/path\"\n"
        "[ -f \"$DIR/replacement\" ] && cat \"$DIR/replacement\" > \"$1\"\nexit 0"));
  }
  ProgramRunner runner;
};

TEST_F(FileKindsTest, FilterModeWithoutAStandardStreamFailsBeforeTheEditor) {
  struct {
    int closed;
    const char* input;
    unsigned long code;
    const char* stream;
  } const cases[] = {
      {1, "text\n", 105, texts::kStandardOutput},
      {1, "", 105, texts::kStandardOutput},  // nothing to write, and still an error
      {0, "", 104, texts::kStandardInput},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.closed);
    runner.closedStreams = {c.closed};
    const RunResult result = runner.Run({}, {}, c.input);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.standardError, Line(c.stream, InOutErrorMessage(c.code)));
    EXPECT_FALSE(runner.Exists("path")) << "the editor must not start";
    EXPECT_TRUE(runner.TempFiles().empty());
  }
}

// A parent may start the program with SIGCHLD blocked (some daemons and
// job runners do): the editor's end must still be seen.
TEST_F(FileKindsTest, AParentsBlockedSignalsDoNotHoldUpTheEnd) {
  runner.SetEditorCommand(runner.MakeEditor("sleep 0.3; printf 'b\\n' > \"$1\""));
  runner.blockedSignals = {SIGCHLD};
  runner.WriteFile("src.txt", "a\r\n");
  const RunResult result = runner.Run({"-u", runner.Path("src.txt")});
  EXPECT_EQ(result.exitCode, 0) << result.standardError;
  EXPECT_EQ(runner.ReadFile("src.txt"), "b\r\n");
}

TEST_F(FileKindsTest, AHardLinkedFileOnAFullDiskNamesTheOldContentAndTheEdit) {
  if (geteuid() != 0) {
    std::cout << "skipped: mounting a small file system needs root\n";
    return;
  }
  const std::string small = runner.Path("small");
  mkdir(small.c_str(), 0700);
  if (std::system(("mount -t tmpfs -o size=64k tmpfs '" + small + "' 2>/dev/null").c_str()) != 0) {
    std::cout << "skipped: cannot mount a tmpfs here\n";
    return;
  }
  std::string original;
  for (int i = 0; i < 500; ++i) original += "line " + std::to_string(i) + " &#x3042;\r\n";
  const std::string source = small + "/notes.txt";
  runner.WriteFile(source, original);
  ASSERT_EQ(link(source.c_str(), (small + "/same-notes.txt").c_str()), 0);
  std::string edit;
  while (edit.size() < 200000) edit += "a longer line of the edit\n";
  runner.WriteFile("replacement", edit);

  const RunResult result = runner.Run({"-u", source});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.standardError.rfind(Line(source, texts::kDiskFull).substr(0, 60), 0), 0u)
      << result.standardError;
  const std::string copy = NamedAfter(result.standardError, texts::kOriginalCopyPrefix);
  const std::string kept = NamedAfter(result.standardError, texts::kRecoveryPrefix);
  ASSERT_FALSE(copy.empty()) << result.standardError;
  ASSERT_FALSE(kept.empty()) << result.standardError;
  EXPECT_EQ(runner.ReadFile(copy), original);
  EXPECT_EQ(runner.ReadFile(kept), edit);
  std::cout << "On a full disk, in place:\n" << result.standardError;
  [[maybe_unused]] int ignored = std::system(("umount '" + small + "'").c_str());
}

TEST_F(FileKindsTest, ADeviceStaysADevice) {
  const std::string device = runner.Path("mynull");
  if (mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
    std::cout << "skipped: cannot make a device here (needs root)\n";
    return;
  }
  runner.WriteFile("replacement", "into the void\n");
  const RunResult result = runner.Run({"-u", device});
  EXPECT_EQ(result.exitCode, 0) << result.standardError;
  struct stat st;
  ASSERT_EQ(lstat(device.c_str(), &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
}

TEST_F(FileKindsTest, AFifoWithoutAReaderIsAnErrorNotAWait) {
  const std::string fifo = runner.Path("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // A writer hands the text over and goes; nobody reads afterwards.
  const pid_t writer = fork();
  if (writer == 0) {
    const int fd = open(fifo.c_str(), O_WRONLY);
    [[maybe_unused]] ssize_t put = write(fd, "from the pipe\n", 14);
    _exit(0);
  }
  runner.WriteFile("replacement", "edited\n");
  const RunResult result = runner.Run({"-u", fifo});
  waitpid(writer, nullptr, 0);
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.standardError.rfind(Line(fifo, texts::kNoProcessOnPipe).substr(0, 60), 0), 0u)
      << result.standardError;
  EXPECT_EQ(runner.ReadFile(NamedAfter(result.standardError, texts::kRecoveryPrefix)), "edited\n");
  struct stat st;
  ASSERT_EQ(lstat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// The source a FIFO: the program has made its work file and waits for the
// writer, while a file of somebody else's is put under the work file's
// name. The decoded text must not land in it, nor the editor get it.
TEST_F(FileKindsTest, AFileSwappedInUnderTheWorkFilesNameGetsNothing) {
  const std::string fifo = runner.Path("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  runner.WriteFile("theirs", "theirs\n");
  const pid_t swapper = fork();
  if (swapper == 0) {
    for (int tries = 0; tries < 6000 && runner.TempFiles().empty(); ++tries) usleep(10000);
    for (const std::string& name : runner.TempFiles()) {
      runner.WriteFile("work-path", runner.TempDir() + "/" + name);
      rename(runner.Path("theirs").c_str(), (runner.TempDir() + "/" + name).c_str());
    }
    const int fd = open(fifo.c_str(), O_WRONLY);
    [[maybe_unused]] ssize_t put = write(fd, "secret &#x3042;\n", 16);
    _exit(0);
  }
  const RunResult result = runner.Run({"-u", fifo});
  waitpid(swapper, nullptr, 0);
  ASSERT_TRUE(runner.Exists("work-path"));
  const std::string work = runner.ReadFile("work-path");
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.standardError, Line(work, texts::kForeignWorkFile + std::string(".")));
  EXPECT_EQ(runner.ReadFile(work), "theirs\n") << "written through";
  EXPECT_FALSE(runner.Exists("path")) << "the editor ran";
  EXPECT_EQ(runner.TempFiles().size(), 1u) << "not ours to delete, and nothing else made";
}

TEST_F(FileKindsTest, TheLongestNameIsSaved) {
  const std::string source = runner.Path(std::string(250, 'x') + ".txt");
  runner.WriteFile(source, "old\n");
  runner.WriteFile("replacement", "new\n");
  const RunResult result = runner.Run({"-u", source});
  EXPECT_EQ(result.exitCode, 0) << result.standardError;
  EXPECT_EQ(runner.ReadFile(source), "new\r\n");
}

}  // namespace
}  // namespace refkanji
