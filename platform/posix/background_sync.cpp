#include "platform/posix/background_sync.h"

#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "platform/posix/signals.h"

namespace refkanji::posix {

void BackgroundSync::Request() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopping_) return;
    wanted_ = true;
  }
  if (!thread_.joinable()) {
    // The thread takes no signal: the program's handlers and held
    // signals stay with the threads that expect them.
    const AllSignalsHeld held;
    try {
      thread_ = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
      // No thread: the final fsync does all the work.
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    return;
  }
  wake_.notify_one();
}

int BackgroundSync::Finish() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  if (thread_.joinable()) thread_.join();
  return error_;
}

void BackgroundSync::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return wanted_ || stopping_; });
    // One asked for is still done: what it finds is what the final fsync
    // would have to do.
    if (!wanted_) return;
    wanted_ = false;
    lock.unlock();
    int error = 0;
    while (::fdatasync(fd_) != 0) {
      if (errno == EINTR) continue;
      error = errno;
      break;
    }
    lock.lock();
    // Files that cannot be synchronised (EINVAL) are left to Close as before.
    if (error != 0 && error != EINVAL && error_ == 0) error_ = error;
  }
}

}  // namespace refkanji::posix
