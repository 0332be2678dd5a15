/*
 * Tests the POSIX file layer that reads a source and writes text back to it. OpenWriteBack either
 * replaces the file whole with a new one, or writes in place when the file has a second name or is
 * a FIFO or device; each test checks what is on disk afterwards. A hook, writeBackStepHook, lets
 * the race tests swap a folder or the file at a named step between the check and the write. Other
 * groups check that owner, group, mode, ACL, extended attributes, capabilities and inode flags
 * survive, that an in-place write keeps a copy of the old content until Close, and that the work
 * file is written only through what its exclusive creation opened.
 */
#include "platform/posix/fd_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <iostream>
#include <thread>

#include "messages/errors.h"
#include "messages/texts.h"
#include "platform/posix/background_close.h"
#include "platform/posix/posix_platform.h"
#include "platform/posix/signals.h"
#include "tests/posix/program_runner.h"

namespace refkanji::posix {
namespace {

// Lists a directory's entry names, sorted, without "." and ".."; a directory that cannot be opened
// gives an empty list.
std::vector<std::string> Entries(const std::string& directory) {
  std::vector<std::string> names;
  if (DIR* d = opendir(directory.c_str())) {
    while (dirent* entry = readdir(d)) names.push_back(entry->d_name);
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  // Sorting before removing keeps the order, so callers can compare against a fixed, sorted
  // vector.
  std::erase_if(names, [](const std::string& n) { return n == "." || n == ".."; });
  return names;
}

// Each test gets its own scratch directory, which already holds the config and tmp entries that
// the listings below expect.
class FdFileTest : public ::testing::Test {
 protected:
  // With close false, the handle is destroyed unclosed, which the tests treat as a failure before
  // Close; the user's file must then keep its old content.
  void Write(const std::string& path, const std::string& text, bool close) {
    auto file = OpenWriteBack(path, scratch.TempDir());
    file->Write(text.data(), text.size());
    if (close) file->Close();
  }
  testing::ProgramRunner scratch;  // a private directory
};

TEST_F(FdFileTest, ReplacesTheUsersFileOnlyWhenClosed) {
  const std::string path = scratch.Path("a.txt");
  scratch.WriteFile(path, "old");
  // A mode other than the default, so the check at the end shows that the replacement carries the
  // old permission bits.
  chmod(path.c_str(), 0640);
  Write(path, "half", false);  // a failure before Close
  EXPECT_EQ(scratch.ReadFile(path), "old");
  Write(path, "new", true);
  EXPECT_EQ(scratch.ReadFile(path), "new");
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  // Masking with 07777 keeps the set-ID and sticky bits in the comparison as well as rwx.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  // Nothing is left beside it.
  EXPECT_EQ(Entries(scratch.Dir()), (std::vector<std::string>{"a.txt", "config", "tmp"}));
}

// Large files are made durable piece by piece on a thread of their own
// while they are written: whole when closed, untouched when abandoned.
TEST_F(FdFileTest, ALargeFileIsReplacedWholeOrNotAtAll) {
  std::string text;
  // 13 << 20 bytes, 13 MiB, of distinct numbered lines, so a lost or misplaced piece changes the
  // comparison.
  for (int i = 0; text.size() < (13u << 20); ++i) text += "line " + std::to_string(i) + "\r\n";
  const std::string path = scratch.Path("large.txt");
  scratch.WriteFile(path, "old");
  // The first pass abandons the handle and must leave "old"; the second closes it and must give
  // the whole text.
  for (const bool close : {false, true}) {
    auto file = OpenWriteBack(path, scratch.TempDir());
    // Written in 65536-byte pieces; the last piece is whatever is left, text.size() % 65536 bytes.
    for (std::size_t at = 0; at < text.size(); at += 65536)
      file->Write(text.data() + at, std::min<std::size_t>(65536, text.size() - at));
    if (close) file->Close();
    // Destroying the handle here makes the abandonment happen before the file is read back.
    file.reset();
    EXPECT_EQ(scratch.ReadFile(path) == text, close);
  }
  EXPECT_EQ(Entries(scratch.Dir()), (std::vector<std::string>{"config", "large.txt", "tmp"}));
}

// Whether this process still holds a descriptor of the file `st` describes.
bool HoldsOpen(const struct stat& st) {
  for (const std::string& name : Entries("/proc/self/fd")) {
    struct stat open;
    if (fstat(std::stoi(name), &open) == 0 && open.st_dev == st.st_dev && open.st_ino == st.st_ino)
      return true;
  }
  return false;
}

// The old file, replaced, is let go: a large one on a thread of its own.
TEST_F(FdFileTest, TheReplacedFileIsClosed) {
  // A 3-byte and a 5 MiB old file, so that both the close in this thread and the one on a thread
  // of its own are checked.
  for (const std::size_t oldSize : {std::size_t{3}, std::size_t{5} << 20}) {
    SCOPED_TRACE(oldSize);
    const std::string path = scratch.Path("old.txt");
    scratch.WriteFile(path, std::string(oldSize, 'x'));
    struct stat old;
    ASSERT_EQ(stat(path.c_str(), &old), 0);
    Write(path, "new", true);
    // Waits for any close handed to another thread; without this, a close still pending would look
    // like a descriptor kept open.
    AwaitBackgroundCloses();
    EXPECT_FALSE(HoldsOpen(old));
    EXPECT_EQ(scratch.ReadFile(path), "new");
  }
}

// Writing through a symbolic link must change its target and leave the link a link; writing a file
// with a second hard name must reach that name too.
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
  // The leading :: picks the system call, which the local string named link would otherwise hide.
  ASSERT_EQ(::link(target.c_str(), second.c_str()), 0);
  Write(target, "both names", true);
  EXPECT_EQ(scratch.ReadFile(second), "both names");
}

// Another user who owns a folder on the path swaps something between the
// write-back's check and its write: the write lands where the file was
// read, or is refused, and never reaches what the swap points to.
enum class Swapped { Folder, File };
// One parameter of the race test: when the swap happens, what is swapped, whether a second name
// forces an in-place write, and whether a refusal is expected.
struct RaceCase {
  const char* name;
  bool inPlace;  // the file has a second name, so it is written in place
  WriteBackStep when;
  Swapped swapped;
  bool refused;  // else written to the file read, in its folder
};

// Lets gtest print a case by its name in messages, instead of as raw bytes.
void PrintTo(const RaceCase& c, std::ostream* os) { *os << c.name; }

class FdFileRaceTest : public ::testing::TestWithParam<RaceCase> {
 protected:
  // Called by the code under test through writeBackStepHook with each step, and acts only at the
  // case's step. A plain function pointer carries no state, so the case and directory come from
  // the static members set just before the hook is installed. Folder: d becomes d.moved and a link
  // d points to elsewhere; File: a.txt becomes a.moved and a link a.txt points to elsewhere/a.txt.
  static void Swap(WriteBackStep step) {
    if (step != current->when) return;
    const std::string folder = runner->Path("d");
    if (current->swapped == Swapped::Folder) {
      ASSERT_EQ(rename(folder.c_str(), runner->Path("d.moved").c_str()), 0);
      ASSERT_EQ(symlink(runner->Path("elsewhere").c_str(), folder.c_str()), 0);
    } else {
      ASSERT_EQ(rename((folder + "/a.txt").c_str(), (folder + "/a.moved").c_str()), 0);
      ASSERT_EQ(symlink(runner->Path("elsewhere/a.txt").c_str(), (folder + "/a.txt").c_str()), 0);
    }
  }
  // Clears the hook even when an assertion returned early, so that no later test calls Swap with
  // stale pointers.
  void TearDown() override { writeBackStepHook = nullptr; }

  testing::ProgramRunner scratch;
  // Both pointers are only meaningful while writeBackStepHook is Swap, during one test body.
  static inline const RaceCase* current = nullptr;
  static inline const testing::ProgramRunner* runner = nullptr;
};

TEST_P(FdFileRaceTest, WritesWhereTheFileWasReadOrNowhere) {
  const RaceCase& c = GetParam();
  ASSERT_EQ(mkdir(scratch.Path("d").c_str(), 0755), 0);
  ASSERT_EQ(mkdir(scratch.Path("elsewhere").c_str(), 0755), 0);
  scratch.WriteFile(scratch.Path("d/a.txt"), "old");
  scratch.WriteFile(scratch.Path("elsewhere/a.txt"), "precious");
  // The second name, b.txt, makes the write-back choose in place instead of replace, as the Choice
  // check below expects.
  if (c.inPlace) {
    ASSERT_EQ(link(scratch.Path("d/a.txt").c_str(), scratch.Path("d/b.txt").c_str()), 0);
  }
  std::optional<SourcePlace> place;
  {
    // Reading the source through to its end fills place, the record of where the file was read,
    // which OpenWriteBack then takes instead of a path.
    auto source = OpenSource(scratch.Path("d/a.txt"), place);
    char buffer[16];
    while (source->Read(buffer, sizeof buffer) != 0) {
    }
  }
  ASSERT_TRUE(place);
  // Set before the hook is installed, so Swap never sees them null.
  current = &c;
  runner = &scratch;
  writeBackStepHook = Swap;
  std::string failure;
  try {
    auto file = OpenWriteBack(*place, scratch.TempDir());
    // Replace exactly when the file has no second name.
    EXPECT_EQ(file->Choice().way == WriteBackWay::Replace, !c.inPlace);
    file->Write("new", 3);
    file->Close();
  } catch (const Exception& e) {
    failure = e.Message();
  }
  // Cleared at once, so nothing after the write-back in this test can trigger a swap.
  writeBackStepHook = nullptr;
  // Only a swapped file is refused, with the source-changed message; a swapped folder is followed
  // to where the file was read.
  EXPECT_EQ(failure, c.refused ? texts::kSourceChanged : "");
  // The file that was read now lives at d.moved/a.txt or d/a.moved, depending on what was swapped.
  const std::string read =
      scratch.Path(c.swapped == Swapped::Folder ? "d.moved/a.txt" : "d/a.moved");
  EXPECT_EQ(scratch.ReadFile(read), c.refused ? "old" : "new");
  EXPECT_EQ(scratch.ReadFile(scratch.Path("elsewhere/a.txt")), "precious");
  // The link's target folder gains nothing, not even a temporary file.
  EXPECT_EQ(Entries(scratch.Path("elsewhere")), std::vector<std::string>{"a.txt"});
  const std::vector<std::string> readFolder =
      Entries(scratch.Path(c.swapped == Swapped::Folder ? "d.moved" : "d"));
  // No ".refkanji-" name is left behind in the folder the file was read from.
  EXPECT_EQ(std::count_if(readFolder.begin(), readFolder.end(),
                          [](const std::string& n) { return n.starts_with(".refkanji-"); }),
            0);
}

// Every file swap is refused and every folder swap is written where the file was read; replacement
// is tried at the check and just before the rename, in place only at the check. The last argument
// names each test by its case name.
INSTANTIATE_TEST_SUITE_P(
    Swaps, FdFileRaceTest,
    ::testing::Values(
        RaceCase{"FolderAfterTheCheckReplaced", false, WriteBackStep::Checked, Swapped::Folder, false},
        RaceCase{"FolderBeforeTheRename", false, WriteBackStep::Renaming, Swapped::Folder, false},
        RaceCase{"FolderAfterTheCheckInPlace", true, WriteBackStep::Checked, Swapped::Folder, false},
        RaceCase{"FileAfterTheCheckReplaced", false, WriteBackStep::Checked, Swapped::File, true},
        RaceCase{"FileBeforeTheRename", false, WriteBackStep::Renaming, Swapped::File, true},
        RaceCase{"FileAfterTheCheckInPlace", true, WriteBackStep::Checked, Swapped::File, true}),
    [](const ::testing::TestParamInfo<RaceCase>& info) { return std::string(info.param.name); });

TEST_F(FdFileTest, RefusesWhatCouldNotBeWrittenInPlace) {
  const std::string directory = scratch.Path("dir");
  ASSERT_EQ(mkdir(directory.c_str(), 0700), 0);
  // A folder is refused outright, not written over.
  EXPECT_THROW(Write(directory, "x", true), EInOutError);
  try {
    // A path through a missing folder fails; the code it gives is checked below.
    Write(scratch.Path("missing/a.txt"), "x", true);
    ADD_FAILURE();
  } catch (const EInOutError& e) {
    EXPECT_EQ(e.Code(), 2u);
  }
  const std::string readOnly = scratch.Path("ro.txt");
  scratch.WriteFile(readOnly, "keep");
  chmod(readOnly.c_str(), 0444);
  // Opened to everyone, so that the ordinary user AsOrdinaryUser switches to can reach ro.txt in
  // it.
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
  // The first creation succeeds and a second with the same name fails; the file is made for its
  // owner only, mode 0600.
  ASSERT_TRUE(CreateExclusively(work));
  EXPECT_FALSE(CreateExclusively(work));
  struct stat st;
  ASSERT_EQ(stat(work.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);

  const std::string bait = scratch.Path("bait.txt");
  scratch.WriteFile(scratch.Path("victim.txt"), "victim");
  ASSERT_EQ(symlink(scratch.Path("victim.txt").c_str(), bait.c_str()), 0);
  // A symbolic link under the name is refused, even though its target exists; neither call may
  // write through it to victim.txt.
  EXPECT_FALSE(CreateExclusively(bait));
  EXPECT_THROW(CreateWorkFile(bait), EInOutError);
  EXPECT_EQ(scratch.ReadFile("victim.txt"), "victim");
}

}  // namespace
}  // namespace refkanji::posix

namespace refkanji::posix {
namespace {

// An access ACL as the kernel stores it in system.posix_acl_access.
std::string AclAttribute(std::initializer_list<std::array<unsigned, 3>> entries) {
  std::string blob;
  // Appends value in little-endian order over the given number of bytes: a 4-byte version first,
  // then per entry a 2-byte tag, a 2-byte permission and a 4-byte id.
  auto put = [&](std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) blob += static_cast<char>((value >> (8 * i)) & 0xFF);
  };
  put(2, 4);  // version
  for (const auto& [tag, perm, id] : entries) {
    put(tag, 2);
    put(perm, 2);
    put(id, 4);
  }
  return blob;
}
// Entry tags of the attribute's records, as the calls below put them.
constexpr unsigned kUserObj = 1, kUser = 2, kGroupObj = 4, kMask = 0x10, kOther = 0x20;
// The id put in each entry whose tag names no particular user or group, as every use below does.
constexpr unsigned kAnyone = 0xFFFFFFFF;

// Reads at most 256 bytes; "(none)" when getxattr fails, for example when there is no such
// attribute.
std::string Attribute(const std::string& path, const char* name) {
  char value[256];
  const ssize_t size = getxattr(path.c_str(), name, value, sizeof value);
  return size < 0 ? "(none)" : std::string(value, static_cast<std::size_t>(size));
}

// Runs `body` in a child as `uid` with primary group `gid` and the
// supplementary groups `groups`; returns its exit code.
int AsUser(uid_t uid, gid_t gid, std::vector<gid_t> groups, const std::function<int()>& body) {
  // In the child, setgroups and setgid need the privilege that setuid then drops, so they come
  // first; any failure exits 125 instead of running body.
  const pid_t pid = fork();
  if (pid == 0) {
    if (setgroups(groups.size(), groups.data()) != 0 || setgid(gid) != 0 || setuid(uid) != 0)
      _exit(125);
    // _exit skips the child's exit handlers and gtest's teardown, leaving them to the parent.
    _exit(body());
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // -1 when the child ended by a signal rather than by exiting.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct MetadataCase {
  const char* name;
  uid_t owner;            // 0: whoever runs the test
  gid_t group;            // 0: that user's group
  mode_t mode;
  bool otherUser;         // edited as user 1001 in group 2000 (root only)
  bool replacedWhole;     // else written in place
};

// Each case sets owner, group, mode, an ACL and a user attribute, edits the file, and checks that
// all of them come through.
TEST(FdFileMetadataTest, KeepsOwnerGroupModeAclAndAttributes) {
  const bool root = geteuid() == 0;
  const MetadataCase cases[] = {
      {"own file, set-ID and sticky bits", 0, 0, 07750, false, true},
      {"own file, plain", 0, 0, 0640, false, true},
      {"another owner's file, edited by root", 1002, 2000, 06760, false, true},
      {"a group-shared file of another owner", 1002, 2000, 0660, true, false},
  };
  for (const MetadataCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Making another user's file needs chown, so without root those cases are skipped.
    if ((c.owner != 0 || c.otherUser) && !root) {
      std::cout << "skipped \"" << c.name << "\": needs root to make another user's file\n";
      continue;
    }
    testing::ProgramRunner scratch;
    // World-writable folders, the temp one sticky, so user 1001 can make files in both.
    chmod(scratch.Dir().c_str(), 0777);
    chmod(scratch.TempDir().c_str(), 01777);
    const std::string path = scratch.Path("shared.txt");
    scratch.WriteFile(path, "old text");
    const uid_t owner = c.owner ? c.owner : geteuid();
    const gid_t group = c.group ? c.group : getegid();
    ASSERT_EQ(chown(path.c_str(), owner, group), 0);
    ASSERT_EQ(chmod(path.c_str(), c.mode), 0);
    // group:: r-- as the mask, user 1003 rw- (masked to r--).
    const std::string acl =
        AclAttribute({{kUserObj, 6, kAnyone}, {kUser, 6, 1003}, {kGroupObj, 6, kAnyone},
                      {kMask, (c.mode >> 3) & 7, kAnyone}, {kOther, c.mode & 7, kAnyone}});
    // The mask's permission is taken from the group bits and other's from the low bits, so the ACL
    // agrees with c.mode; a file system that takes neither attribute skips the case.
    if (setxattr(path.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0 ||
        setxattr(path.c_str(), "user.origin", "scanner", 7, 0) != 0) {
      std::cout << "skipped \"" << c.name << "\": the file system takes no ACL or attribute\n";
      continue;
    }
    struct stat before;
    ASSERT_EQ(stat(path.c_str(), &before), 0);
    const std::string tempDir = scratch.TempDir();
    // 0: written; 1: an exception; 2: the write-back chose another way than the case expects.
    auto edit = [&] {
      try {
        auto file = OpenWriteBack(path, tempDir);
        if ((file->Choice().way == WriteBackWay::Replace) != c.replacedWhole) return 2;
        file->Write("new text", 8);
        file->Close();
      } catch (const Exception&) {
        return 1;
      }
      return 0;
    };
    // Run as user 1001 in group 2000 in a child process, or directly as the test's own user.
    EXPECT_EQ(c.otherUser ? AsUser(1001, 1001, {2000}, edit) : edit(), 0);
    struct stat after;
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    EXPECT_EQ(scratch.ReadFile(path), "new text");
    // The inode changes only when the file was replaced whole.
    EXPECT_EQ(after.st_ino == before.st_ino, !c.replacedWhole);
    EXPECT_EQ(after.st_uid, owner);
    EXPECT_EQ(after.st_gid, group);
    EXPECT_EQ(after.st_mode & 07777, before.st_mode & 07777);
    EXPECT_EQ(Attribute(path, "system.posix_acl_access"), acl);
    EXPECT_EQ(Attribute(path, "user.origin"), "scanner");
    // No temporary file is left in the scratch folder or the temp folder.
    EXPECT_EQ(Entries(scratch.Dir()), (std::vector<std::string>{"config", "shared.txt", "tmp"}));
    EXPECT_TRUE(scratch.TempFiles().empty());
  }
}

// A group member who writes a set-group-ID file in place (the kernel
// clears the bit, and only the owner may set it again) is told.
TEST(FdFileMetadataTest, NamesTheSetGroupIdBitAGroupMemberCouldNotKeep) {
  if (geteuid() != 0) {
    std::cout << "skipped: needs root to make another user's file\n";
    return;
  }
  testing::ProgramRunner scratch;
  // Folder 0755 gives user 1001 no write permission beside the file, and the lambda returns 2
  // unless the write is in place.
  chmod(scratch.Dir().c_str(), 0755);
  chmod(scratch.TempDir().c_str(), 01777);
  const std::string path = scratch.Path("shared.txt");
  scratch.WriteFile(path, "old text");
  ASSERT_EQ(chown(path.c_str(), 1002, 2000), 0);
  ASSERT_EQ(chmod(path.c_str(), 02770), 0);
  const std::string tempDir = scratch.TempDir();
  EXPECT_EQ(AsUser(1001, 1001, {2000}, [&] {
              try {
                auto file = OpenWriteBack(path, tempDir);
                if (file->Choice().way == WriteBackWay::Replace) return 2;
                file->Write("new text", 8);
                file->Close();
                // After Close, NotKept must list exactly "setgid", the bit the group member could
                // not put back.
                return file->NotKept() == std::vector<std::string>{"setgid"} ? 0 : 3;
              } catch (const Exception&) {
                return 1;
              }
            }),
            0);
  EXPECT_EQ(scratch.ReadFile(path), "new text");
}

// A write clears a file's capabilities. Written in place, the file gets
// them back where the writer may give them (root), and they are named
// where it may not (a group member).
TEST(FdFileMetadataTest, PutsTheFileCapabilitiesBackOrNamesThem) {
  if (geteuid() != 0) {
    std::cout << "skipped: needs root to give a file capabilities\n";
    return;
  }
  // struct vfs_cap_data, revision 2: CAP_NET_BIND_SERVICE permitted.
  const std::uint32_t blob[5] = {0x02000000, 1u << 10, 0, 0, 0};
  const std::string capability(reinterpret_cast<const char*>(blob), sizeof blob);
  const struct {
    const char* name;
    bool groupMember;  // else root
    std::vector<std::string> notKept;
    std::string after;
  } cases[] = {
      {"written by root", false, {}, capability},
      {"written by a group member", true, {"security.capability"}, "(none)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::ProgramRunner scratch;
    chmod(scratch.Dir().c_str(), 0755);
    chmod(scratch.TempDir().c_str(), 01777);
    const std::string path = scratch.Path("tool.txt");
    scratch.WriteFile(path, "old text");
    // The second name makes the write-back choose in place, which the lambda checks.
    ASSERT_EQ(link(path.c_str(), scratch.Path("second-name.txt").c_str()), 0);
    ASSERT_EQ(chown(path.c_str(), 1002, 2000), 0);
    ASSERT_EQ(chmod(path.c_str(), 0770), 0);
    // This return ends the whole test, not only the current case.
    if (setxattr(path.c_str(), "security.capability", capability.data(), capability.size(), 0) != 0) {
      std::cout << "skipped: the file system or the container takes no file capability\n";
      return;
    }
    const std::string tempDir = scratch.TempDir();
    auto edit = [&] {
      try {
        auto file = OpenWriteBack(path, tempDir);
        if (file->Choice().way == WriteBackWay::Replace) return 2;
        file->Write("new text", 8);
        file->Close();
        // Root's write must report nothing lost; a group member's must report security.capability.
        return file->NotKept() == c.notKept ? 0 : 3;
      } catch (const Exception&) {
        return 1;
      }
    };
    EXPECT_EQ(c.groupMember ? AsUser(1001, 1001, {2000}, edit) : edit(), 0);
    EXPECT_EQ(scratch.ReadFile(path), "new text");
    // "(none)" means the attribute is absent after the group member's write.
    EXPECT_EQ(Attribute(path, "security.capability"), c.after);
  }
}

// chattr's +S, +d and +A: a file's owner may set them.
TEST(FdFileMetadataTest, KeepsTheInodeFlagsWhenReplacing) {
  testing::ProgramRunner scratch;
  const std::string path = scratch.Path("flagged.txt");
  scratch.WriteFile(path, "old text");
  // Gives -1 when the file cannot be opened or the flags cannot be read.
  const auto flagsOf = [](const std::string& file) {
    const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    int flags = -1;
    if (fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) flags = -1;
    if (fd >= 0) close(fd);
    return flags;
  };
  constexpr int kFlags = FS_SYNC_FL | FS_NODUMP_FL | FS_NOATIME_FL;
  int flags = flagsOf(path);
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  flags |= kFlags;
  // Set only when the flags could be read first, so that -1 is never written back as flags.
  const bool set = flags != -1 && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  close(fd);
  // Read back, since a file system may accept the call but keep only some of the flags.
  if (!set || (flagsOf(path) & kFlags) != kFlags) {
    std::cout << "skipped: the file system keeps no +S, +d or +A flag\n";
    return;
  }
  struct stat before, after;
  ASSERT_EQ(stat(path.c_str(), &before), 0);
  auto file = OpenWriteBack(path, scratch.TempDir());
  // Replaced whole, so the flags must have been copied to a new inode, as the inode check below
  // shows.
  EXPECT_EQ(file->Choice().way, WriteBackWay::Replace);
  file->Write("new text", 8);
  file->Close();
  ASSERT_EQ(stat(path.c_str(), &after), 0);
  EXPECT_NE(after.st_ino, before.st_ino);
  EXPECT_EQ(scratch.ReadFile(path), "new text");
  EXPECT_EQ(flagsOf(path) & kFlags, kFlags);
}

TEST(FdFileInPlaceTest, KeepsACopyOfTheOldContentUntilTheWriteIsDone) {
  testing::ProgramRunner scratch;
  const std::string path = scratch.Path("linked.txt");
  scratch.WriteFile(path, "the old content\n");
  ASSERT_EQ(link(path.c_str(), scratch.Path("other-name.txt").c_str()), 0);
  {
    auto file = OpenWriteBack(path, scratch.TempDir());
    EXPECT_NE(file->Choice().way, WriteBackWay::Replace);
    // The copy lives in the temp folder, for its owner only, and holds the old content while the
    // write is unfinished.
    const std::string copy = file->OriginalCopy();
    ASSERT_FALSE(copy.empty());
    EXPECT_EQ(copy.rfind(scratch.TempDir() + "/", 0), 0u);
    EXPECT_EQ(scratch.ReadFile(copy), "the old content\n");
    struct stat st;
    ASSERT_EQ(stat(copy.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    file->Write("half", 4);
    // A failure here (the handle dropped unclosed) keeps the copy.
  }
  // Exactly one temporary file remains after the unclosed handle: the copy, still with the old
  // content.
  ASSERT_EQ(scratch.TempFiles().size(), 1u);
  EXPECT_EQ(scratch.ReadFile(scratch.TempDir() + "/" + scratch.TempFiles()[0]), "the old content\n");
  // Removed, so that the empty-temp-folder check after the second, closed write sees only what
  // that run left.
  std::remove((scratch.TempDir() + "/" + scratch.TempFiles()[0]).c_str());

  auto file = OpenWriteBack(path, scratch.TempDir());
  file->Write("new", 3);
  file->Close();
  // After Close the copy is gone and OriginalCopy gives an empty name.
  EXPECT_EQ(file->OriginalCopy(), "");
  EXPECT_EQ(scratch.ReadFile("other-name.txt"), "new");
  EXPECT_TRUE(scratch.TempFiles().empty());
}

TEST(FdFileInPlaceTest, ACopyThatCannotBeMadeNamesTheTempFolder) {
  testing::ProgramRunner scratch;
  const std::string path = scratch.Path("linked.txt");
  scratch.WriteFile(path, "the old content\n");
  ASSERT_EQ(link(path.c_str(), scratch.Path("other-name.txt").c_str()), 0);
  // A missing temp folder whose name ends in an escape byte; the copy cannot be made there.
  const std::string missing = scratch.Path("no-such-folder\x1B");
  try {
    OpenWriteBack(path, missing);
    ADD_FAILURE();
  } catch (const Exception& e) {
    // The subject names the temp folder, with the control byte written out as \x1B.
    EXPECT_EQ(e.Subject(), scratch.Path("no-such-folder\\x1B"));
  }
  // The refusal comes before anything is written to the user's file.
  EXPECT_EQ(scratch.ReadFile(path), "the old content\n");
}

TEST(FdFileInPlaceTest, OnAFullDiskTheMessageCanNameTheOldContent) {
  if (geteuid() != 0) {
    std::cout << "skipped: mounting a small file system needs root\n";
    return;
  }
  testing::ProgramRunner scratch;
  const std::string small = scratch.Path("small");
  mkdir(small.c_str(), 0700);
  // A 64 KiB tmpfs holds the file; the copy goes to scratch.TempDir(), which is outside it.
  if (system(("mount -t tmpfs -o size=64k tmpfs '" + small + "' 2>/dev/null").c_str()) != 0) {
    std::cout << "skipped: cannot mount a tmpfs here\n";
    return;
  }
  const std::string path = small + "/linked.txt";
  const std::string old(20000, 'o');
  scratch.WriteFile(path, old);
  // The second name forces an in-place write, which is what needs the copy.
  ASSERT_EQ(link(path.c_str(), (small + "/second.txt").c_str()), 0);
  unsigned long code = 0;
  std::string copy;
  try {
    auto file = OpenWriteBack(path, scratch.TempDir());
    copy = file->OriginalCopy();
    const std::string chunk(4096, 'n');
    // 64 × 4096 = 262144 bytes, four times the file system's size, so the write must run out of
    // space.
    for (int i = 0; i < 64; ++i) file->Write(chunk.data(), chunk.size());
    file->Close();
  } catch (const EInOutError& e) {
    code = e.Code();
  }
  EXPECT_EQ(code, 101u);  // disk full
  // The copy lives outside the full file system and keeps all 20000 bytes.
  EXPECT_EQ(scratch.ReadFile(copy), old);
  EXPECT_NE(scratch.ReadFile(path), old);  // cut and partly written: hence the copy
  // The unmount's result is ignored; a failure here changes no check.
  [[maybe_unused]] int ignored = system(("umount '" + small + "'").c_str());
}

TEST(FdFileSpecialTest, DevicesAndFifosAreWrittenInPlaceNeverReplaced) {
  testing::ProgramRunner scratch;
  // A FIFO without a reader: an error at once, not a wait.
  const std::string fifo = scratch.Path("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  try {
    // With no reader, opening the FIFO for the write-back fails at once instead of waiting.
    OpenWriteBack(fifo, scratch.TempDir());
    ADD_FAILURE();
  } catch (const EInOutError& e) {
    EXPECT_EQ(e.Code(), 233u);
    EXPECT_STREQ(e.what(), texts::kNoProcessOnPipe);  // Linux words, not the bare number
  }
  // With a reader, the text goes to it and the FIFO stays.
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  // The reader is opened non-blocking first, so the write-back's open finds a reader and returns.
  ASSERT_GE(reader, 0);
  auto file = OpenWriteBack(fifo, scratch.TempDir());
  EXPECT_NE(file->Choice().way, WriteBackWay::Replace);
  file->Write("to the reader", 13);
  file->Close();
  char got[32] = {};
  // All 13 bytes reached the reader.
  EXPECT_EQ(read(reader, got, sizeof got), 13);
  close(reader);
  // The reader gone, writing fails with an error, not SIGPIPE.
  {
    // A reader held only while OpenWriteBack opens the FIFO, then closed before the write.
    const int again = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    auto late = OpenWriteBack(fifo, scratch.TempDir());
    close(again);
    try {
      late->Write("x", 1);
      ADD_FAILURE();
    } catch (const EInOutError& e) {
      EXPECT_EQ(e.Code(), 233u);
      EXPECT_STREQ(e.what(), texts::kNoProcessOnPipe);
    }
  }
  struct stat st;
  ASSERT_EQ(lstat(fifo.c_str(), &st), 0);
  // The FIFO is still a FIFO afterwards, not replaced by a regular file.
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// The write-back holds SIGPIPE with the other stop signals: the one a
// write to a pipe without its reader raises is still taken back, so that
// the program ends with the write error, not by that signal afterwards.
TEST(FdFileSpecialTest, ABrokenPipeDuringTheWriteBackRaisesNoSignal) {
  testing::ProgramRunner scratch;
  const std::string fifo = scratch.Path("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  auto file = OpenWriteBack(fifo, scratch.TempDir());
  close(reader);
  // Held after the open, so that only the write can raise SIGPIPE.
  HoldStopSignals();
  EXPECT_THROW(file->Write("x", 1), EInOutError);
  sigset_t pending;
  sigpending(&pending);
  const bool raised = sigismember(&pending, SIGPIPE);
  EXPECT_FALSE(raised);
  // A raised signal is taken with a zero wait, so that releasing the held signals does not deliver
  // it and end the test process.
  if (raised) {
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    const timespec none{};
    sigtimedwait(&pipe, nullptr, &none);
  }
  ReleaseStopSignals();
}

// A reader that stops reading would keep a held signal waiting for ever:
// the signal abandons the write instead, saying how much got through,
// and is taken, so that the program ends with that message.
TEST(FdFileSpecialTest, AHeldSignalAbandonsAWriteThatWaitsOnAFifo) {
  testing::ProgramRunner scratch;
  const std::string fifo = scratch.Path("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);  // and never reads
  ASSERT_GE(reader, 0);
  HoldStopSignals();
  {
    auto file = OpenWriteBack(fifo, scratch.TempDir());
    // The pipe's capacity: the most a write can put in before it waits on a reader that never
    // reads.
    const int capacity = fcntl(reader, F_GETPIPE_SZ);
    ASSERT_GT(capacity, 0);
    // Twice the capacity, so the write must wait once the first capacity bytes are in the pipe.
    const std::string text(static_cast<std::size_t>(capacity) * 2, 'x');
    // Made while the signals are held, the thread takes none of them.
    std::thread sender([] {
      // 100 ms, so that the write is already waiting when the signal comes.
      usleep(100 * 1000);
      kill(getpid(), SIGUSR1);
    });
    try {
      file->Write(text.data(), text.size());
      ADD_FAILURE() << "the write did not wait";
    } catch (const Exception& e) {
      // The message names the signal and the number of bytes that got through, which is the pipe's
      // capacity.
      EXPECT_EQ(e.Message(), "SIGUSR1" + std::string(texts::kStoppedPartway) +
                                 std::to_string(capacity) + texts::kStoppedPartwayBytes);
    }
    sender.join();
  }
  sigset_t pending;
  sigpending(&pending);
  // The held SIGUSR1 was taken by the write-back, not left pending.
  EXPECT_FALSE(sigismember(&pending, SIGUSR1)) << "taken";
  ReleaseStopSignals();
  close(reader);
}

TEST(FdFileSpecialTest, ACharacterDeviceStaysOne) {
  testing::ProgramRunner scratch;
  const std::string device = scratch.Path("mynull");
  if (mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
    std::cout << "skipped: cannot make a device here (needs root)\n";
    return;
  }
  // Reading from the device gives no byte at once.
  auto reader = OpenForReading(device);
  char byte;
  EXPECT_EQ(reader->Read(&byte, 1), 0u);
  auto file = OpenWriteBack(device, scratch.TempDir());
  file->Write("gone", 4);
  file->Close();
  struct stat st;
  ASSERT_EQ(lstat(device.c_str(), &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
  // A device is written in place, so no copy or temporary file remains.
  EXPECT_TRUE(scratch.TempFiles().empty());
}

TEST(FdFileSpecialTest, RefusesToReadWhatCannotBeWrittenBack) {
  testing::ProgramRunner scratch;
  try {
    OpenForReading(scratch.Dir());
    ADD_FAILURE() << "a folder was opened";
  } catch (const EInOutError& e) {
    // A folder is refused before any reading, with the folder message.
    EXPECT_STREQ(e.what(), texts::kIsAFolder);
  }
  // A block device cannot be written back as itself either.
  const std::string device = scratch.Path("block");
  if (mknod(device.c_str(), S_IFBLK | 0600, makedev(7, 200)) != 0) {
    std::cout << "skipped the block device: mknod needs root\n";
    return;
  }
  // Refused by the program, or by the kernel where no such device exists.
  EXPECT_THROW(OpenForReading(device), Exception);
}

TEST(FdFileNamesTest, NamesUpToTheSystemsLimitsAreReplaced) {
  testing::ProgramRunner scratch;
  const std::string longest(255, 'n');
  // A path close to PATH_MAX: folders of 250 bytes, then a 255-byte name.
  std::string deep = scratch.Dir();
  // Each pass adds "/" and 250 bytes, 251 in all, and stops once another folder plus "/" and the
  // 255-byte name might no longer fit under PATH_MAX - 1.
  while (deep.size() + 251 + 256 < PATH_MAX - 1) {
    deep += "/" + std::string(250, 'd');
    ASSERT_EQ(mkdir(deep.c_str(), 0700), 0) << deep.size();
  }
  for (const std::string& path : {scratch.Path(longest), deep + "/" + longest}) {
    SCOPED_TRACE(path.size());
    scratch.WriteFile(path, "old");
    auto file = OpenWriteBack(path, scratch.TempDir());
    // Replacement is still chosen at both lengths; a long name alone does not push the write-back
    // into writing in place.
    EXPECT_EQ(file->Choice().way, WriteBackWay::Replace);
    file->Write("new", 3);
    file->Close();
    auto reader = OpenForReading(path);
    char text[8] = {};
    EXPECT_EQ(reader->Read(text, sizeof text), 3u);
    EXPECT_STREQ(text, "new");
  }
}

TEST(FdFileOwnFileTest, ReadsTheWorkFileBackOnlyIfStillOurs) {
  testing::ProgramRunner scratch;
  const std::string own = scratch.Path("work.txt");
  ASSERT_TRUE(CreateExclusively(own));
  // The file just made exclusively is accepted as the program's own.
  EXPECT_NO_THROW(OpenOwnFile(own));
  struct Case {
    const char* name;
    std::function<bool(const std::string&)> plant;  // false: cannot here
  } const cases[] = {
      {"a link to another file",
       [&](const std::string& p) {
         scratch.WriteFile("theirs.txt", "theirs");
         return symlink(scratch.Path("theirs.txt").c_str(), p.c_str()) == 0;
       }},
      {"a FIFO", [](const std::string& p) { return mkfifo(p.c_str(), 0600) == 0; }},
      {"a file with a second name",
       [&](const std::string& p) {
         return CreateExclusively(p) && link(p.c_str(), (p + ".2").c_str()) == 0;
       }},
      {"another user's file",
       [&](const std::string& p) {
         // Only root can give a file to user 65534, so without root the case is skipped.
         return geteuid() == 0 && CreateExclusively(p) && chown(p.c_str(), 65534, 65534) == 0;
       }},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = scratch.Path("planted" + std::to_string(++n));
    // false means the planting could not be done here, and the case is skipped.
    if (!c.plant(path)) {
      std::cout << "skipped \"" << c.name << "\": needs root\n";
      continue;
    }
    try {
      OpenOwnFile(path);
      ADD_FAILURE();
    } catch (const EForeignWorkFile& e) {
      EXPECT_STREQ(e.what(), texts::kForeignWorkFile);
    }
    EXPECT_TRUE(scratch.Exists(path)) << "not ours to delete";
  }
}

// The work file is written only through what its exclusive creation
// opened: whatever comes under its name afterwards gets nothing, and the
// name is never created again.
TEST(PosixWorkFileTest, IsWrittenOnlyThroughWhatItsCreationOpened) {
  testing::ProgramRunner scratch;
  struct Case {
    const char* name;
    std::function<void(const std::string&)> swap;  // null: left alone
  } const cases[] = {
      {"left alone", nullptr},
      {"removed", [](const std::string& p) { unlink(p.c_str()); }},
      {"another file renamed over it",
       [&](const std::string& p) {
         scratch.WriteFile("theirs.txt", "theirs");
         rename(scratch.Path("theirs.txt").c_str(), p.c_str());
       }},
      {"removed, a link put in its place",
       [&](const std::string& p) {
         scratch.WriteFile("target.txt", "theirs");
         unlink(p.c_str());
         symlink(scratch.Path("target.txt").c_str(), p.c_str());
       }},
      {"given a second name", [](const std::string& p) { link(p.c_str(), (p + ".2").c_str()); }},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh platform for each case, so that no state carries over from an earlier case's
    // creation.
    PosixPlatform platform({});
    const std::string path = scratch.Path("work" + std::to_string(++n) + ".txt");
    ASSERT_TRUE(platform.CreateExclusive(path));
    struct stat made, before {};
    // The inode the creation made; a write is accepted only on this one.
    ASSERT_EQ(stat(path.c_str(), &made), 0);
    if (c.swap) c.swap(path);
    // What is under the name after the swap, if anything; a removal leaves present false.
    const bool present = lstat(path.c_str(), &before) == 0;
    const std::string content = present ? scratch.ReadFile(path) : "";
    try {
      auto file = platform.CreateWorkFile(path);
      file->Write("secret", 6);
      file->Close();
      // Any swap should have been refused; reaching here with one means the write went to another
      // file.
      EXPECT_FALSE(c.swap) << "wrote to a file that is no longer the one made";
      struct stat after;
      ASSERT_EQ(stat(path.c_str(), &after), 0);
      EXPECT_EQ(after.st_ino, made.st_ino);
      EXPECT_EQ(scratch.ReadFile(path), "secret");
    } catch (const EForeignWorkFile& e) {
      EXPECT_TRUE(c.swap);
      EXPECT_STREQ(e.what(), texts::kForeignWorkFile);
      struct stat after {};
      // A removed name must stay absent, not be made again for the write.
      EXPECT_EQ(lstat(path.c_str(), &after) == 0, present) << "created again by name";
      if (present) {
        // Whatever was put under the name is left exactly as it was.
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(scratch.ReadFile(path), content);
      }
    }
  }
}

TEST(FdFileIdentityTest, SeesAChangeWhoseModificationTimeWasPutBack) {
  testing::ProgramRunner scratch;
  const std::string path = scratch.Path("a.txt");
  scratch.WriteFile(path, "one");
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  const FileIdentity before = IdentifyFile(path);
  // 20 ms, so that the change lands at a later time than the first stat.
  usleep(20000);
  scratch.WriteFile(path, "two");
  // The modification time is put back to what it was before the change.
  const timespec times[2] = {st.st_atim, st.st_mtim};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  const FileIdentity after = IdentifyFile(path);
  EXPECT_EQ(after.modified, before.modified);
  // The modification times match but the identities differ, so IdentifyFile must compare more than
  // the modification time.
  EXPECT_NE(after, before);
}

}  // namespace
}  // namespace refkanji::posix
