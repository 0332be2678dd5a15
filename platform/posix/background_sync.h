// Makes a file durable bit by bit while it is still being written.
//
// A virtual disk (and many real ones) makes data durable at the cache
// flush an fsync sends, and that flush takes time in proportion to what
// came since the last one: about 40 ms for 60 MB here, even after the
// data itself had been written. Asking for fdatasync on a thread of its
// own while the writer goes on leaves the final fsync little to flush.
#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

namespace refkanji::posix {

class BackgroundSync {
 public:
  explicit BackgroundSync(int fd) : fd_(fd) {}
  ~BackgroundSync() { Finish(); }
  BackgroundSync(const BackgroundSync&) = delete;
  BackgroundSync& operator=(const BackgroundSync&) = delete;

  // Asks for an fdatasync of everything written so far. Returns at once;
  // a request made while one is running is merged into the next one.
  void Request();
  // Waits for the fdatasync asked for, if any, and stops the thread.
  // Returns the errno of the first one that failed, 0 if none did: a
  // write error reported here is not reported again to a later fsync on
  // the same file, so the caller must take it as that fsync's failure.
  int Finish();

 private:
  void Run();

  int fd_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool wanted_ = false;
  bool stopping_ = false;
  int error_ = 0;
  std::thread thread_;
};

}  // namespace refkanji::posix
