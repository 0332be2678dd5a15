#include "platform/posix/background_close.h"

#include <unistd.h>

#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/posix/signals.h"

namespace refkanji::posix {

namespace {

// The threads still closing; joined when the program ends.
class Closers {
 public:
  ~Closers() { JoinAll(); }
  void JoinAll() {
    std::lock_guard<std::mutex> lock(mutex_);
    for (std::thread& t : threads_) t.join();
    threads_.clear();
  }
  // Throws, with `fd` still open, when no thread can be made or kept.
  void Start(int fd) {
    std::lock_guard<std::mutex> lock(mutex_);
    threads_.reserve(threads_.size() + 1);
    threads_.emplace_back([fd] { ::close(fd); });
  }

 private:
  std::mutex mutex_;
  std::vector<std::thread> threads_;
};

Closers& TheClosers() {
  static Closers closers;
  return closers;
}

}  // namespace

void CloseInBackground(int fd) {
  Closers& closers = TheClosers();
  // The thread takes no signal: the program's handlers and held signals
  // stay with the threads that expect them.
  const AllSignalsHeld held;
  try {
    closers.Start(fd);
  } catch (const std::exception&) {
    ::close(fd);
  }
}

void AwaitBackgroundCloses() { TheClosers().JoinAll(); }

}  // namespace refkanji::posix
