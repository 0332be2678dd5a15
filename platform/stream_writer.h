// Writing the user's "file" as it comes: the standard output, a device,
// a FIFO; the same on every system.
#pragma once

#include <cstddef>
#include <memory>
#include <utility>

#include "platform/platform.h"

namespace refkanji {

// A stream (the standard output, a device, a FIFO): written as it comes.
class StreamWriter final : public WriteBackFile {
 public:
  StreamWriter(WriteBackChoice choice, std::unique_ptr<FileHandle> stream)
      : WriteBackFile(choice), stream_(std::move(stream)) {}
  std::size_t Read(char* buffer, std::size_t size) override { return stream_->Read(buffer, size); }
  void Write(const char* data, std::size_t size) override { stream_->Write(data, size); }
  void Close() override { stream_->Close(); }

 private:
  std::unique_ptr<FileHandle> stream_;
};

}  // namespace refkanji
