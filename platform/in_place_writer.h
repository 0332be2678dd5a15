// Writing a user's file in place, with its old content kept as a copy
// until the new content is safely written: the same on every system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

#include "platform/platform.h"
#include "platform/same_content.h"

namespace refkanji {

// `Target` is the system's open file, positioned at its start, with
// Write, Close, CutAt(offset), which empties it from `offset` on and
// writes from there, and RemoveCopy(path).
//
// Nothing is written while the new text is the old one's start: the old
// content is cut only at the first difference (or at Close, where the
// old content is longer), and only from there on. A new text that is the
// old one byte for byte never touches the file. Until the file has been
// cut the copy goes with the handle; after that it goes only once Close
// has succeeded, and after any failure it stays for OriginalCopy to name.
template <class Target>
class InPlaceWriter final : public WriteBackFile {
 public:
  // `copy`: the old content's copy, empty where the file had none;
  // `old` reads it.
  template <class... TargetArguments>
  InPlaceWriter(WriteBackChoice choice, ByteString copy, std::unique_ptr<FileHandle> old,
                TargetArguments&&... target)
      : WriteBackFile(choice),
        target_(std::forward<TargetArguments>(target)...),
        copy_(std::move(copy)),
        same_(std::move(old)) {}
  ~InPlaceWriter() override {
    if (!cut_ && !copy_.empty()) target_.RemoveCopy(copy_);
  }

  std::size_t Read(char* buffer, std::size_t size) override { return target_.Read(buffer, size); }
  void Write(const char* data, std::size_t size) override {
    if (!cut_) {
      const std::size_t same = same_.Match(data, size);
      if (same == size) return;
      Cut();
      data += same;
      size -= same;
    }
    target_.Write(data, size);
  }
  ByteString OriginalCopy() const override { return copy_; }
  bool LeftAsItWas() const override { return leftAsItWas_; }
  // A target that can lose something by being written says what.
  std::vector<std::string> NotKept() const override {
    if constexpr (requires(const Target& target) { target.NotKept(); })
      return target_.NotKept();
    else
      return {};
  }

  void Close() override {
    if (!cut_) {
      leftAsItWas_ = same_.SameAtEnd();
      if (!leftAsItWas_) Cut();  // the old content was longer
    }
    target_.Close();
    if (!copy_.empty()) target_.RemoveCopy(copy_);
    copy_.clear();
  }

 private:
  void Cut() {
    cut_ = true;  // even if cutting fails: the old content may be partly gone
    same_.Release();
    target_.CutAt(same_.Matched());
  }

  Target target_;
  ByteString copy_;
  SameContent same_;
  bool cut_ = false;
  bool leftAsItWas_ = false;
};

}  // namespace refkanji
