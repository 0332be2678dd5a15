// A growable run of bytes that, unlike std::string or std::vector, does
// not fill the capacity it grows by: a block is written over right after.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>

#include "platform/platform.h"

namespace refkanji {

class ByteBlock {
 public:
  // Called each time the capacity grows, before anything is kept in the
  // new buffer, to prefault the part of it asked for, at most `most`
  // bytes: the capacity a long line asks for is its worst case, mostly
  // left untouched, and need not all be prefaulted. None by default.
  void SetPrefault(MemoryPrefault prefault, std::size_t most) {
    prefault_ = prefault;
    prefaultMost_ = most;
  }

  char* data() { return data_.get(); }
  std::size_t size() const { return size_; }
  std::size_t capacity() const { return capacity_; }
  std::string_view view() const { return {data_.get(), size_}; }

  void Clear() { size_ = 0; }
  // Capacity for at least `extra` more bytes behind the current ones,
  // which stay; returns where they go.
  char* MakeRoom(std::size_t extra) {
    if (capacity_ - size_ < extra) {
      std::size_t capacity = capacity_ * 2;
      if (capacity < size_ + extra) capacity = size_ + extra;
      std::unique_ptr<char[]> bigger(new char[capacity]);
      if (prefault_) prefault_(bigger.get(), std::min(size_ + extra, prefaultMost_));
      if (size_ != 0) std::memcpy(bigger.get(), data_.get(), size_);
      data_ = std::move(bigger);
      capacity_ = capacity;
    }
    return data_.get() + size_;
  }
  // The bytes up to `end`, a place within the capacity, now belong.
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
  std::size_t prefaultMost_ = 0;
};

}  // namespace refkanji
