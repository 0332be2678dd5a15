// A growable run of bytes that, unlike std::string or std::vector, does
// not fill the room it makes: a block is written over right after.
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>

#include "platform/platform.h"

namespace refkanji {

class ByteBlock {
 public:
  // Called with the first room made, which holds nothing yet; none by
  // default. A block that outgrows it (a long line) finds its pages as it
  // writes them: a larger room made present whole would cost memory that
  // the conversion of a long line mostly leaves untouched.
  void SetPrefault(MemoryPrefault prefault) { prefault_ = prefault; }

  char* data() { return data_.get(); }
  std::size_t size() const { return size_; }
  std::size_t capacity() const { return capacity_; }
  std::string_view view() const { return {data_.get(), size_}; }

  void Clear() { size_ = 0; }
  // Room for at least `extra` more bytes behind the current ones, which
  // stay; returns where they go.
  char* MakeRoom(std::size_t extra) {
    if (capacity_ - size_ < extra) {
      std::size_t capacity = capacity_ * 2;
      if (capacity < size_ + extra) capacity = size_ + extra;
      std::unique_ptr<char[]> bigger(new char[capacity]);
      if (prefault_ && capacity_ == 0) prefault_(bigger.get(), capacity);
      if (size_ != 0) std::memcpy(bigger.get(), data_.get(), size_);
      data_ = std::move(bigger);
      capacity_ = capacity;
    }
    return data_.get() + size_;
  }
  // The bytes up to `end`, a place in the room made, now belong.
  void SetEnd(const char* end) { size_ = static_cast<std::size_t>(end - data_.get()); }
  void Append(const char* bytes, std::size_t n) {
    if (n == 0) return;
    std::memcpy(MakeRoom(n), bytes, n);
    size_ += n;
  }
  void Truncate(std::size_t size) { size_ = size; }

 private:
  std::unique_ptr<char[]> data_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
  MemoryPrefault prefault_ = nullptr;
};

}  // namespace refkanji
