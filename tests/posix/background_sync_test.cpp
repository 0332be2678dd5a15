#include "platform/posix/background_sync.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <string>

#include "tests/posix/program_runner.h"

namespace refkanji::posix {
namespace {

struct SyncCase {
  const char* name;
  // Gives a descriptor to sync and the errno Finish should report.
  std::function<int(testing::ProgramRunner&, int& expected)> open;
};

void PrintTo(const SyncCase& c, std::ostream* os) { *os << c.name; }

class BackgroundSyncTest : public ::testing::TestWithParam<SyncCase> {};

TEST_P(BackgroundSyncTest, ReportsTheFirstFailureAtFinish) {
  testing::ProgramRunner scratch;
  int expected = 0;
  const int fd = GetParam().open(scratch, expected);
  {
    BackgroundSync sync(fd);
    for (int i = 0; i < 3; ++i) sync.Request();
    EXPECT_EQ(sync.Finish(), expected);
    // Once finished, a late request starts nothing.
    sync.Request();
    EXPECT_EQ(sync.Finish(), expected);
  }
  if (fd >= 0) ::close(fd);
}

INSTANTIATE_TEST_SUITE_P(
    Descriptors, BackgroundSyncTest,
    ::testing::Values(
        SyncCase{"RegularFile",
                 [](testing::ProgramRunner& s, int&) {
                   return ::open(s.Path("f.txt").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
                 }},
        // Pipes cannot be synchronised; that is left to the final fsync.
        SyncCase{"PipeIsNotAFailure",
                 [](testing::ProgramRunner&, int&) {
                   int ends[2];
                   if (::pipe(ends) != 0) return -1;
                   ::close(ends[0]);  // fdatasync fails all the same
                   return ends[1];
                 }},
        // A failed sync has consumed the error the final fsync would see.
        SyncCase{"FailureIsKept",
                 [](testing::ProgramRunner& s, int& expected) {
                   const int fd = ::open(s.Path("g.txt").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
                   ::close(fd);
                   expected = EBADF;
                   return fd;
                 }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace refkanji::posix
