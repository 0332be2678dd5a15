#include "platform/posix/file_metadata.h"

#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

namespace refkanji::posix {

namespace {

// The attribute names of a file; empty where the file system has none.
bool AttributeNames(int fd, std::vector<std::string>& names) {
  names.clear();
  std::vector<char> list;
  for (;;) {
    const ssize_t size = ::flistxattr(fd, nullptr, 0);
    if (size < 0) return errno == ENOTSUP;
    list.resize(static_cast<std::size_t>(size));
    const ssize_t got = ::flistxattr(fd, list.data(), list.size());
    if (got >= 0) {
      list.resize(static_cast<std::size_t>(got));
      break;
    }
    if (errno != ERANGE) return false;  // grew meanwhile: ask again
  }
  for (std::size_t at = 0; at < list.size();) {
    const std::string name(list.data() + at);
    at += name.size() + 1;
    if (!name.empty()) names.push_back(name);
  }
  return true;
}

bool AttributeValue(int fd, const std::string& name, std::vector<char>& value) {
  for (;;) {
    const ssize_t size = ::fgetxattr(fd, name.c_str(), nullptr, 0);
    if (size < 0) return false;
    value.resize(static_cast<std::size_t>(size));
    const ssize_t got = ::fgetxattr(fd, name.c_str(), value.data(), value.size());
    if (got >= 0) {
      value.resize(static_cast<std::size_t>(got));
      return true;
    }
    if (errno != ERANGE) return false;
  }
}

bool Contains(const std::vector<std::string>& names, const std::string& name) {
  for (const std::string& each : names)
    if (each == name) return true;
  return false;
}

bool CopyAttributes(int from, int to) {
  std::vector<std::string> wanted, present;
  if (!AttributeNames(from, wanted) || !AttributeNames(to, present)) return false;
  // A new file may have taken a default ACL of its folder that the old
  // file does not have.
  for (const std::string& name : present)
    if (!Contains(wanted, name) && ::fremovexattr(to, name.c_str()) != 0 && errno != ENODATA)
      return false;
  std::vector<char> value, current;
  for (const std::string& name : wanted) {
    if (!AttributeValue(from, name, value)) return false;
    // Setting what is already there (a security label the system gave the
    // new file) may need no permission at all.
    if (AttributeValue(to, name, current) && current == value) continue;
    if (::fsetxattr(to, name.c_str(), value.data(), value.size(), 0) != 0) return false;
  }
  return true;
}

// The inode flags chattr sets (+S, +d, +A, +C and the like) that a file's
// owner may give a new file. Append-only and immutable are not among
// them: such a file is refused before the editor starts.
constexpr int kKeptFlags = (FS_FL_USER_MODIFIABLE | FS_NOCOW_FL) & ~(FS_APPEND_FL | FS_IMMUTABLE_FL);

bool CopyInodeFlags(int from, int to) {
  int wanted = 0, present = 0;
  // A file system without such flags has none to keep.
  if (::ioctl(from, FS_IOC_GETFLAGS, &wanted) != 0) return errno == ENOTTY || errno == EOPNOTSUPP;
  wanted &= kKeptFlags;
  if (::ioctl(to, FS_IOC_GETFLAGS, &present) != 0) return wanted == 0;
  if ((present & kKeptFlags) == wanted) return true;
  int flags = (present & ~kKeptFlags) | wanted;
  if (::ioctl(to, FS_IOC_SETFLAGS, &flags) != 0) return false;
  // A flag the file system does not take may be dropped without a word.
  return ::ioctl(to, FS_IOC_GETFLAGS, &present) == 0 && (present & kKeptFlags) == wanted;
}

}  // namespace

bool CopyMetadata(int from, int to, const struct stat& original) {
  struct stat now;
  if (::fstat(to, &now) != 0) return false;
  // Owner and group first: changing them clears the set-ID bits.
  if ((now.st_uid != original.st_uid || now.st_gid != original.st_gid) &&
      ::fchown(to, original.st_uid, original.st_gid) != 0)
    return false;
  if (::fchmod(to, original.st_mode & 07777) != 0) return false;
  // The ACL comes with the attributes, and with it the permission bits it
  // stands for.
  if (!CopyAttributes(from, to)) return false;
  if (!CopyInodeFlags(from, to)) return false;
  // The system may have dropped a bit without a word (set-group-ID for a
  // group the user is not in).
  if (::fstat(to, &now) != 0) return false;
  return now.st_uid == original.st_uid && now.st_gid == original.st_gid &&
         (now.st_mode & 07777) == (original.st_mode & 07777);
}

}  // namespace refkanji::posix
