// Writing a user's file in place, with its old content kept as a copy
// until the new content is safely written: the same on every system.
#pragma once

#include <cstddef>
#include <utility>

#include "platform/platform.h"

namespace refkanji {

// `Target` is the system's open file, a FileHandle with two more
// operations: Cut(), which empties it (nothing has been written yet), and
// the static RemoveCopy(path).
//
// The old content is cut only at the first write (or at Close), so that
// the caller may still refuse its input after creating; if it never is,
// the copy goes with the handle. Otherwise the copy goes only once Close
// has succeeded; after any failure it stays, and OriginalCopy names it.
template <class Target>
class InPlaceWriter final : public FileHandle {
 public:
  // `copy`: the old content's copy, empty where the file had none.
  template <class... TargetArguments>
  explicit InPlaceWriter(ByteString copy, TargetArguments&&... target)
      : target_(std::forward<TargetArguments>(target)...), copy_(std::move(copy)) {}
  ~InPlaceWriter() override {
    if (!cut_ && !copy_.empty()) Target::RemoveCopy(copy_);
  }

  std::size_t Read(char* buffer, std::size_t size) override { return target_.Read(buffer, size); }
  void Write(const char* data, std::size_t size) override {
    Cut();
    target_.Write(data, size);
  }
  ByteString OriginalCopy() const override { return copy_; }

  void Close() override {
    Cut();
    target_.Close();
    if (!copy_.empty()) Target::RemoveCopy(copy_);
    copy_.clear();
  }

 private:
  void Cut() {
    if (cut_) return;
    cut_ = true;  // even if cutting fails: the old content may be partly gone
    target_.Cut();
  }

  Target target_;
  ByteString copy_;
  bool cut_ = false;
};

}  // namespace refkanji
