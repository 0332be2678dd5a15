// Lets a test set up its own repertoire and puts the real one back after.
#pragma once

#include <algorithm>
#include <array>
#include <initializer_list>

#include "codec/safe_chars.h"

namespace refkanji::testing {

// A small repertoire for tests: printable ASCII and hiragana あ.
inline void AddAsciiAndHiraganaA() {
  for (char16_t c = 0x20; c <= 0x7E; ++c) AddSafeChar(c);
  AddSafeChar(u'\u3042');
}

class ScopedSafeChars {
 public:
  ScopedSafeChars() {
    std::copy(std::begin(SafeChars), std::end(SafeChars), saved_.begin());
    std::fill(std::begin(SafeChars), std::end(SafeChars), 0u);
  }
  ~ScopedSafeChars() { std::copy(saved_.begin(), saved_.end(), std::begin(SafeChars)); }

 private:
  std::array<std::uint32_t, kSafeCharWords> saved_;
};

}  // namespace refkanji::testing
