#include "platform/posix/fd_file.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "conv/errors.h"
#include "tests/posix/program_runner.h"

namespace refkanji::posix {
namespace {

class FdFileTest : public ::testing::Test {
 protected:
  void Write(const std::string& path, const std::string& text, bool close) {
    auto file = CreateForWriting(path, false, scratch.TempDir());
    file->Write(text.data(), text.size());
    if (close) file->Close();
  }
  testing::ProgramRunner scratch;  // a private directory
};

TEST_F(FdFileTest, ReplacesTheUsersFileOnlyWhenClosed) {
  const std::string path = scratch.Path("a.txt");
  scratch.WriteFile(path, "old");
  chmod(path.c_str(), 0640);
  Write(path, "half", false);  // a failure before Close
  EXPECT_EQ(scratch.ReadFile(path), "old");
  Write(path, "new", true);
  EXPECT_EQ(scratch.ReadFile(path), "new");
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  // Nothing is left beside it.
  std::vector<std::string> left;
  if (DIR* d = opendir(scratch.Dir().c_str())) {
    while (dirent* entry = readdir(d))
      if (std::string(entry->d_name).find("a.txt") != std::string::npos)
        left.push_back(entry->d_name);
    closedir(d);
  }
  EXPECT_EQ(left, std::vector<std::string>{"a.txt"});
}

TEST_F(FdFileTest, ReplacesWhatALinkPointsToAndKeepsHardLinks) {
  const std::string target = scratch.Path("target.txt");
  const std::string link = scratch.Path("link.txt");
  scratch.WriteFile(target, "old");
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  Write(link, "via link", true);
  struct stat st;
  ASSERT_EQ(lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(scratch.ReadFile(target), "via link");

  const std::string second = scratch.Path("second.txt");
  ASSERT_EQ(::link(target.c_str(), second.c_str()), 0);
  Write(target, "both names", true);
  EXPECT_EQ(scratch.ReadFile(second), "both names");
}

TEST_F(FdFileTest, RefusesWhatCouldNotBeWrittenInPlace) {
  const std::string directory = scratch.Path("dir");
  ASSERT_EQ(mkdir(directory.c_str(), 0700), 0);
  EXPECT_THROW(Write(directory, "x", true), EInOutError);
  try {
    Write(scratch.Path("missing/a.txt"), "x", true);
    ADD_FAILURE();
  } catch (const EInOutError& e) {
    EXPECT_EQ(e.Code(), 2u);
  }
  const std::string readOnly = scratch.Path("ro.txt");
  scratch.WriteFile(readOnly, "keep");
  chmod(readOnly.c_str(), 0444);
  chmod(scratch.Dir().c_str(), 0777);
  // Root may write anything: try it as an ordinary user.
  EXPECT_EQ(testing::AsOrdinaryUser([&] {
              try {
                Write(readOnly, "x", true);
              } catch (const EInOutError& e) {
                return static_cast<int>(e.Code());
              }
              return 0;
            }),
            5);
  EXPECT_EQ(scratch.ReadFile(readOnly), "keep");
}

TEST_F(FdFileTest, CreatesThePrivateFileForItsOwnerAndNeverThroughALink) {
  const std::string work = scratch.Path("work.txt");
  ASSERT_TRUE(CreateExclusively(work));
  EXPECT_FALSE(CreateExclusively(work));
  struct stat st;
  ASSERT_EQ(stat(work.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);

  const std::string bait = scratch.Path("bait.txt");
  scratch.WriteFile(scratch.Path("victim.txt"), "victim");
  ASSERT_EQ(symlink(scratch.Path("victim.txt").c_str(), bait.c_str()), 0);
  EXPECT_FALSE(CreateExclusively(bait));
  EXPECT_THROW(CreateForWriting(bait, true, scratch.TempDir()), EInOutError);
  EXPECT_EQ(scratch.ReadFile("victim.txt"), "victim");
}

}  // namespace
}  // namespace refkanji::posix
