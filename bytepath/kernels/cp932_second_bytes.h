// Which bytes of 64 are the second bytes of CP932 pairs, from the bytes
// that may lead a pair alone, for the vector kernels of step 1.
//
// In text that starts on a character, a run of bytes that may lead a pair
// (81..9F, E0..FC; a second byte may be one too) alternates lead and
// second byte from its start, and the byte behind a run of odd length is
// the second byte of the run's last pair: the carry trick simdjson uses
// for runs of backslashes. SecondBytesPlain, one byte after another, is
// what it must equal; the tests hold them equal.
#pragma once

#include <cstdint>

namespace refkanji::cp932 {

// Bit i set when byte i is the second byte of a pair that byte i - 1
// leads, for 64 bytes whose first starts a character; `mayLead` has bit i
// set when byte i may lead a pair.
constexpr std::uint64_t SecondBytes(std::uint64_t mayLead) {
  constexpr std::uint64_t kOddBits = 0xAAAAAAAAAAAAAAAAull;
  // Adding each run's start, in the odd places only, carries through the
  // run; what is left where the carry stops tells a run's parity.
  const std::uint64_t code = (((mayLead << 1) | kOddBits) - mayLead) ^ kOddBits;
  return code ^ mayLead;
}

constexpr std::uint64_t SecondBytesPlain(std::uint64_t mayLead) {
  std::uint64_t second = 0;
  for (int i = 1; i < 64; ++i) {
    const bool leadsBefore = (mayLead >> (i - 1) & 1) != 0 && (second >> (i - 1) & 1) == 0;
    if (leadsBefore) second |= 1ull << i;
  }
  return second;
}

}  // namespace refkanji::cp932
