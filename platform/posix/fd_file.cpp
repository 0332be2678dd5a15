#include "platform/posix/fd_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

#include "conv/errors.h"
#include "platform/posix/errno_map.h"

namespace refkanji::posix {

namespace {

// The file layer's own numbers for a missing standard stream.
constexpr unsigned long kNoStandardInput = 104;
constexpr unsigned long kNoStandardOutput = 105;

[[noreturn]] void Fail() { throw EInOutError(WindowsErrorNumber(errno)); }

class FdFile : public FileHandle {
 public:
  FdFile(int fd, bool owned, bool syncOnClose)
      : fd_(fd), owned_(owned), syncOnClose_(syncOnClose) {}
  ~FdFile() override {
    if (owned_ && fd_ >= 0) ::close(fd_);
  }

  std::size_t Read(char* buffer, std::size_t size) override {
    for (;;) {
      const ssize_t got = ::read(fd_, buffer, size);
      if (got >= 0) return static_cast<std::size_t>(got);
      if (errno != EINTR) Fail();
    }
  }

  void Write(const char* data, std::size_t size) override {
    while (size > 0) {
      const ssize_t put = ::write(fd_, data, size);
      if (put < 0) {
        if (errno == EINTR) continue;
        Fail();
      }
      data += put;
      size -= static_cast<std::size_t>(put);
    }
  }

  void Close() override {
    if (!owned_) return;
    if (syncOnClose_ && ::fsync(fd_) != 0 && errno != EINVAL) Fail();
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) Fail();
  }

 private:
  int fd_;
  bool owned_;
  bool syncOnClose_;
};

// Rewrites a file in place. Its old text goes only at the first write (or
// at Close), so that a caller may still refuse its input after creating.
class InPlaceFile : public FileHandle {
 public:
  explicit InPlaceFile(int fd) : fd_(fd), file_(fd, true, true) {}

  std::size_t Read(char* buffer, std::size_t size) override { return file_.Read(buffer, size); }
  void Write(const char* data, std::size_t size) override {
    Truncate();
    file_.Write(data, size);
  }
  void Close() override {
    Truncate();
    file_.Close();
  }

 private:
  void Truncate() {
    if (!pending_) return;
    pending_ = false;
    if (::ftruncate(fd_, 0) != 0) Fail();
  }

  int fd_;
  FdFile file_;
  bool pending_ = true;
};

bool IsOpen(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

mode_t CurrentUmask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Writes the user's file as a whole or not at all: the text goes to a new
// file beside it, which takes the old one's place only once it is safely
// on disk. A failure anywhere before that leaves the old file as it was.
class ReplacingFile : public FileHandle {
 public:
  ReplacingFile(int fd, std::string temporary, std::string target)
      : file_(fd, true, true), temporary_(std::move(temporary)), target_(std::move(target)) {}
  ~ReplacingFile() override {
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
  }

  std::size_t Read(char* buffer, std::size_t size) override { return file_.Read(buffer, size); }
  void Write(const char* data, std::size_t size) override { file_.Write(data, size); }

  bool ReplacesWhole() const override { return true; }

  void Close() override {
    file_.Close();
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) Fail();
    temporary_.clear();
    // The new name should reach the disk too; a failure here loses nothing.
    const int dir = ::open(DirectoryOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
      ::fsync(dir);
      ::close(dir);
    }
  }

 private:
  FdFile file_;
  std::string temporary_;
  std::string target_;
};

std::unique_ptr<FileHandle> ReplaceUserFile(const ByteString& path) {
  // Through a symbolic link, the file it points to is the one to replace.
  std::string target = path;
  if (char* resolved = ::realpath(path.c_str(), nullptr)) {
    target = resolved;
    std::free(resolved);
  }
  mode_t mode = 0666 & ~CurrentUmask();
  struct stat existing;
  const bool exists = ::stat(target.c_str(), &existing) == 0;
  if (exists) {
    // Refuse what writing in place would refuse (a read-only file, a
    // directory) before anything is made.
    const int probe = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
    if (probe < 0) Fail();
    // A file with other names must keep them: write it in place.
    if (existing.st_nlink > 1) return std::make_unique<InPlaceFile>(probe);
    ::close(probe);
    mode = existing.st_mode & 07777;
  }
  std::string temporary = target + ".refkanji-XXXXXX";
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) Fail();
  auto file = std::make_unique<ReplacingFile>(fd, temporary, target);
  if (::fchmod(fd, mode) != 0) Fail();
  if (exists && ::geteuid() == 0)
    [[maybe_unused]] int ignored = ::fchown(fd, existing.st_uid, existing.st_gid);
  return file;
}

}  // namespace

std::unique_ptr<FileHandle> OpenForReading(const ByteString& path) {
  if (path.empty()) {
    if (!IsOpen(STDIN_FILENO)) throw EInOutError(kNoStandardInput);
    return std::make_unique<FdFile>(STDIN_FILENO, false, false);
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) Fail();
  return std::make_unique<FdFile>(fd, true, false);
}

std::unique_ptr<FileHandle> CreateForWriting(const ByteString& path, bool privateFile) {
  if (path.empty()) {
    if (!IsOpen(STDOUT_FILENO)) throw EInOutError(kNoStandardOutput);
    return std::make_unique<FdFile>(STDOUT_FILENO, false, false);
  }
  if (!privateFile) return ReplaceUserFile(path);
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) Fail();
  return std::make_unique<FdFile>(fd, true, false);
}

bool CreateExclusively(const ByteString& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    if (errno == EEXIST) return false;
    Fail();
  }
  if (::close(fd) != 0) Fail();
  return true;
}

FileIdentity IdentifyFile(const ByteString& path) {
  FileIdentity identity;
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return identity;
  identity.exists = true;
  identity.size = static_cast<unsigned long long>(st.st_size);
  identity.modified = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
  identity.id = static_cast<unsigned long long>(st.st_ino);
  return identity;
}

}  // namespace refkanji::posix
