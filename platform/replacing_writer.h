// Writing a user's file as a whole: the new text goes to a new file beside
// it, which takes the old one's place at Close; the same on every system.
#pragma once

#include <cstddef>
#include <memory>
#include <utility>

#include "platform/platform.h"
#include "platform/same_content.h"

namespace refkanji {

// `Target` is the system's new file beside the user's, with Write, and
// Close, which puts it in the old one's place once it is on disk; a
// Target destroyed before that removes the new file.
//
// The new text is compared with the old one as it is written: where they
// are the same byte for byte, Close leaves the old file as it was (no new
// file, no new time stamp) and the new one goes.
template <class Target>
class ReplacingWriter final : public WriteBackFile {
 public:
  // `old` reads the user's file as it is; null for a new file.
  template <class... TargetArguments>
  ReplacingWriter(WriteBackChoice choice, std::unique_ptr<FileHandle> old,
                  TargetArguments&&... target)
      : WriteBackFile(choice),
        target_(std::make_unique<Target>(std::forward<TargetArguments>(target)...)),
        same_(std::move(old)) {}

  std::size_t Read(char* buffer, std::size_t size) override { return target_->Read(buffer, size); }
  void Write(const char* data, std::size_t size) override {
    target_->Write(data, size);
    if (same_.SameSoFar()) same_.Match(data, size);
  }
  bool LeftAsItWas() const override { return leftAsItWas_; }

  void Close() override {
    if (same_.SameAtEnd()) {
      leftAsItWas_ = true;
      target_.reset();  // the new file goes; the old one stays untouched
      return;
    }
    target_->Close();
  }

 private:
  std::unique_ptr<Target> target_;
  SameContent same_;
  bool leftAsItWas_ = false;
};

}  // namespace refkanji
