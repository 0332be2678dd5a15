// Compares what is written with a file's old content as it is written, so
// that a write-back of the very same bytes can leave the file alone
// without a pass of its own. Reading stops at the first difference.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/platform.h"

namespace refkanji {

class SameContent {
 public:
  // `old` reads the old content from its start; null where there is none
  // to compare with (a new file, one that cannot be read): the new text
  // then never counts as the same.
  explicit SameContent(std::unique_ptr<FileHandle> old);

  // Compares the next bytes written with the old content at the same
  // place; returns how many of them, from their start, are the same.
  std::size_t Match(const char* data, std::size_t size);
  // True while everything written so far is the old content's start.
  bool SameSoFar() const { return same_; }
  // The bytes written before the first difference.
  std::uint64_t Matched() const { return matched_; }
  // True when the old content ends where the writing did, everything
  // before being the same: the new text is the old one.
  bool SameAtEnd();
  // Lets the old content go (its failures do not matter).
  void Release() { old_.reset(); }

 private:
  bool Refill();

  std::unique_ptr<FileHandle> old_;
  std::vector<char> buffer_;
  std::size_t pos_ = 0, end_ = 0;
  std::uint64_t matched_ = 0;
  bool same_ = true;
};

}  // namespace refkanji
