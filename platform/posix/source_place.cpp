/*
 * Opens the folder of the user's file once and keeps the file's bare name, so that status, open,
 * mount and write checks all go through that folder with the *at calls. The constructor resolves
 * the path with realpath first; when that fails, a symbolic link that stat can still follow
 * becomes the kept name, and the later calls follow it rather than refusing links. RememberRead
 * stores the device and inode of the file read, which IsTheFileRead compares against.
 */
#include "platform/posix/source_place.h"

#include <fcntl.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "messages/errors.h"
#include "messages/texts.h"
#include "platform/posix/errno_map.h"

namespace refkanji::posix {

namespace {

// "a/b" gives "a", "/b" gives "/", and "b" gives ".".
std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A folder the user may search but not read is still a folder to work in.
int OpenFolder(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // An O_PATH descriptor still serves as the base for fstatat, openat and statx, though it cannot
  // list the folder.
  if (fd < 0 && errno == EACCES) fd = ::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  return fd;
}

}  // namespace

SourcePlace::SourcePlace(const ByteString& path) {
  std::string target = path;
  // realpath follows every link, the last one included, so the folder opened is the real file's
  // folder; on failure the path is used as given.
  if (char* real = ::realpath(path.c_str(), nullptr)) {
    target = real;
    std::free(real);
  } else {
    struct stat link, end;
    // Only a last component that is itself a link, and whose end stat can reach, sets keptLink_.
    keptLink_ = ::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode) &&
                ::stat(path.c_str(), &end) == 0;
  }
  const int fd = OpenFolder(DirectoryOf(target));
  if (fd < 0) throw ErrnoError(errno);
  // Copies of a SourcePlace share the one descriptor, and the last copy to go closes it.
  folder_ = std::shared_ptr<const int>(new int(fd), [](const int* held) {
    ::close(*held);
    delete held;
  });
  name_ = NameOf(target);
}

bool SourcePlace::Status(struct stat& st) const {
  return ::fstatat(Folder(), name_.c_str(), &st, keptLink_ ? 0 : AT_SYMLINK_NOFOLLOW) == 0;
}

int SourcePlace::Open(int flags, mode_t mode) const {
  return ::openat(Folder(), name_.c_str(), flags | O_CLOEXEC | (keptLink_ ? 0 : O_NOFOLLOW),
                  mode);
}

bool SourcePlace::MountedOn() const {
  const int follow = keptLink_ ? 0 : AT_SYMLINK_NOFOLLOW;
  struct statx file;
  if (::statx(Folder(), name_.c_str(), follow, STATX_INO, &file) != 0) return false;
  // The kernel's answer is used only when the attribute mask says it knows.
  if (file.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT)
    return (file.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
  // A kernel that cannot tell: a file of another file system than its
  // folder's is mounted there all the same.
  struct stat folder;
  return ::fstat(Folder(), &folder) == 0 &&
         (folder.st_dev != makedev(file.stx_dev_major, file.stx_dev_minor));
}

void SourcePlace::RememberRead(const struct stat& read) {
  readKnown_ = true;
  readDevice_ = read.st_dev;
  readInode_ = read.st_ino;
}

bool SourcePlace::IsTheFileRead(const struct stat& st) const {
  // Both the device and the inode must match.
  return !readKnown_ || (st.st_dev == readDevice_ && st.st_ino == readInode_);
}

void ThrowChangedMeanwhile() { throw Exception(texts::kSourceChanged); }

}  // namespace refkanji::posix
