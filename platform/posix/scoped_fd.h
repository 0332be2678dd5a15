// A file descriptor closed on every path out of a scope unless released.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <utility>

namespace refkanji::posix {

class ScopedFd {
 public:
  explicit ScopedFd(int fd = -1) : fd_(fd) {}
  ScopedFd(const ScopedFd&) = delete;
  ScopedFd& operator=(const ScopedFd&) = delete;
  // Keeps errno, so that a failure's code survives the close.
  ~ScopedFd() {
    if (fd_ >= 0) {
      const int saved = errno;
      ::close(fd_);
      errno = saved;
    }
  }
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }
  void reset(int fd) {
    ScopedFd old(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};

}  // namespace refkanji::posix
