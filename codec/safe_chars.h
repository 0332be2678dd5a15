// The set of 16-bit codes that go back to the source file as themselves.
// One bit per code: bit (code mod 32) of word (code div 32).
#pragma once

#include <cstddef>
#include <cstdint>

namespace refkanji {

inline constexpr std::size_t kSafeCharWords = 2048;  // 65,536 bits, 8 KiB

extern std::uint32_t SafeChars[kSafeCharWords];

// Word index and mask of a code. Any 16-bit code gives an index below
// kSafeCharWords, which is why the accessors need no further bound test.
inline void CharBit(std::uint32_t code, std::uint32_t& index,
                    std::uint32_t& mask) {
  index = code >> 5;
  mask = std::uint32_t{1} << (code & 31);
}

inline void AddSafeChar(char16_t code) {
  std::uint32_t index, mask;
  CharBit(code, index, mask);
  SafeChars[index] |= mask;
}

inline bool IsSafeChar(char16_t code) {
  std::uint32_t index, mask;
  CharBit(code, index, mask);
  return (SafeChars[index] & mask) != 0;
}

// The start-up step of the conversion unit: fills SafeChars from the
// repertoire list. Runs on the first call only; later calls do nothing.
void InitializeConv();

}  // namespace refkanji
