#include "platform/posix/fd_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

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

bool IsOpen(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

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
  const int flags = O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | (privateFile ? O_NOFOLLOW : 0);
  const int fd = ::open(path.c_str(), flags, privateFile ? 0600 : 0666);
  if (fd < 0) Fail();
  return std::make_unique<FdFile>(fd, true, !privateFile);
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
