// Whether a text meant for the ANSI code page is in fact UTF-8, told from
// its bytes: all of them in the accepted UTF-8 form (the same as
// CheckUtf8) with at least one multi-byte sequence among them, or the
// UTF-8 byte-order mark at its start. Pure ASCII reads the same either
// way and is not UTF-8 here.
#pragma once

#include <string_view>

#include "bytepath/utf8_kernels.h"

namespace refkanji {

// Takes a text line by line (line breaks are ASCII and never part of a
// multi-byte sequence, so a split text gives the same answer as the
// whole) and stops looking once the answer cannot change.
class Utf8Detector {
 public:
  // `check`: the UTF-8 check of the tier in use; the plain one by default.
  explicit Utf8Detector(Utf8Check check = BuiltUtf8Kernels(KernelTier::kPlain)->checkUtf8)
      : check_(check) {}
  void Take(std::string_view line);
  // True once no further line can change the answer.
  bool Decided() const { return state_ == State::NotUtf8 || state_ == State::ByteOrderMark; }
  // The answer for the lines taken so far, as if they were the whole text.
  bool LooksUtf8() const {
    return state_ == State::MultiByteSoFar || state_ == State::ByteOrderMark;
  }
  // True when the text starts with the byte-order mark: UTF-8 whatever follows.
  bool StartsWithByteOrderMark() const { return state_ == State::ByteOrderMark; }

 private:
  enum class State { Empty, AsciiSoFar, MultiByteSoFar, NotUtf8, ByteOrderMark };
  bool IsUtf8(std::string_view bytes) const {
    bool lowSurrogate;
    return check_(bytes, lowSurrogate);
  }
  Utf8Check check_;
  State state_ = State::Empty;
};

// The same for a whole text.
bool LooksLikeUtf8(std::string_view text);

}  // namespace refkanji
