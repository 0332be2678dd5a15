/*
 * Checks whether the bytes written match the old file, reading the old one in 64 KiB blocks as the
 * new text arrives. same_ starts true only when there is an old file. Once it turns false it stays
 * false, and Release is called.
 */
#include "platform/same_content.h"

#include <algorithm>
#include <exception>

namespace refkanji {

namespace {
constexpr std::size_t kBlock = 64 * 1024;
}

SameContent::SameContent(std::unique_ptr<FileHandle> old)
    : old_(std::move(old)), same_(old_ != nullptr) {}

bool SameContent::Refill() {
  pos_ = end_ = 0;
  if (!old_) return false;
  if (buffer_.empty()) buffer_.resize(kBlock);
  try {
    end_ = old_->Read(buffer_.data(), buffer_.size());
  } catch (const std::exception&) {
    // A failed read counts as a difference rather than passing the exception on.
    same_ = false;  // what cannot be read cannot be told the same
  }
  return end_ > 0;
}

std::size_t SameContent::Match(const char* data, std::size_t size) {
  std::size_t matched = 0;
  while (same_ && matched < size) {
    if (pos_ == end_ && !Refill()) {
      same_ = false;  // the old content is shorter
      break;
    }
    // n is the smaller of what is left of the input and what is left of the buffer.
    const std::size_t n = std::min(size - matched, end_ - pos_);
    const char* const old = buffer_.data() + pos_;
    const std::size_t equal =
        static_cast<std::size_t>(std::mismatch(data + matched, data + matched + n, old).first -
                                 (data + matched));
    matched += equal;
    pos_ += equal;
    if (equal < n) same_ = false;
  }
  matched_ += matched;
  if (!same_) Release();
  return matched;
}

bool SameContent::SameAtEnd() {
  // Old bytes still left in the buffer, or a further read that returns some, mean the old file is
  // longer than the new text.
  if (same_ && (pos_ < end_ || Refill())) same_ = false;  // the old content goes on
  Release();
  return same_;
}

}  // namespace refkanji
