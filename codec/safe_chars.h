// The set of 16-bit codes that go back to the source file as themselves:
// one bit per code, bit (code mod 32) of word (code div 32). A set is
// built once from its members and never changed; whatever converts is
// handed the set it converts with.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>

namespace refkanji {

inline constexpr std::size_t kSafeCharWords = 2048;  // 65,536 bits, 8 KiB

// Word index and mask of a code. Any 16-bit code gives an index below
// kSafeCharWords, which is why the accessors need no further bound test.
inline void CharBit(std::uint32_t code, std::uint32_t& index,
                    std::uint32_t& mask) {
  index = code >> 5;
  mask = std::uint32_t{1} << (code & 31);
}

class SafeChars {
 public:
  explicit SafeChars(std::span<const char16_t> members);

  bool IsSafeChar(char16_t code) const {
    std::uint32_t index, mask;
    CharBit(code, index, mask);
    return (words_[index] & mask) != 0;
  }
  // The bits, for kernels that read many at once.
  std::span<const std::uint32_t, kSafeCharWords> Words() const { return words_; }

  // The set's shape, which the byte path's vector encoders take for
  // granted (any other set takes the plain steps); found when the set is
  // built. 20..7E are members and 00..1F and 7F are not: printable ASCII
  // and no other ASCII.
  bool PrintableAsciiOnly() const { return printableAsciiOnly_; }
  // No surrogate half (D800..DFFF) is a member.
  bool NoSurrogateMember() const { return noSurrogateMember_; }

  // For each code from 80, what code page 932 writes for it where it is
  // a member the code page carries, 0 where it goes back as a reference:
  // a pair as its bytes in the order written, read as a little-endian
  // word (the lead byte low), a single byte in the high byte. One lookup
  // a character for the CP932 vector encoders, in place of the bit and
  // the code page's table. One more entry, 0, past FFFF, so that a read
  // of 32 bits at any code stays inside; the entries below 80 are 0.
  // Made on the first call (from any thread), as only ANSI mode on code
  // page 932 asks.
  const std::uint16_t* Cp932Written() const;

 private:
  alignas(64) std::uint32_t words_[kSafeCharWords] = {};
  bool printableAsciiOnly_ = false;
  bool noSurrogateMember_ = false;
  mutable std::once_flag cp932Once_;
  mutable std::unique_ptr<std::uint16_t[]> cp932Written_;
};

// The start-up step of the conversion unit: builds the program's
// SafeChars from the repertoire list on the first call. Every call
// returns that one set, which lasts as long as the process.
const SafeChars& InitializeConv();

}  // namespace refkanji
