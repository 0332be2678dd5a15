// Each character of code page 932 in UTF-8, made while compiling from the
// same data as codec/cp932_table: one load and one store a character
// rather than the steps of UTF-8, for step 1 of every tier of the CP932
// byte path.
#pragma once

#include <array>
#include <cstdint>

#include "codec/cp932_table.h"
#include "codec/cp932_table_data.h"

namespace refkanji::cp932 {

// A character's UTF-8 form: its bytes from the lowest, and their count in
// the top byte; 0 for an undefined pair.
constexpr std::uint32_t Utf8Form(std::uint32_t unit) {
  if (unit < 0x80) return 1u << 24 | unit;
  if (unit < 0x800) return 2u << 24 | (0x80 | (unit & 0x3F)) << 8 | (0xC0 | unit >> 6);
  return 3u << 24 | (0x80 | (unit & 0x3F)) << 16 | (0x80 | ((unit >> 6) & 0x3F)) << 8 |
         (0xE0 | unit >> 12);
}

// The forms in one run, so that a vector of indices gathers from it: a
// byte b that is a character by itself at b, U+0000 and ASCII among them
// (0 at the lead bytes); a pair at PairFormIndex, every trail byte
// included, so that one test finds an undefined one.
inline constexpr unsigned kFirstPairForm = 0x100;
constexpr unsigned PairFormIndex(unsigned row, unsigned trail) {
  return kFirstPairForm + row * 0x100 + trail;
}

using Utf8Forms = std::array<std::uint32_t, kFirstPairForm + kLeadRows * 0x100>;

constexpr Utf8Forms MakeUtf8Forms() {
  Utf8Forms forms{};
  for (unsigned b = 0; b < 0x100; ++b)
    if (!IsLeadByte(static_cast<unsigned char>(b)))
      forms[b] = Utf8Form(b < 0x80 ? b : generated::kByteUnits[b]);
  for (unsigned row = 0; row < kLeadRows; ++row)
    for (unsigned t = 0; t < kTrails; ++t)
      if (const unsigned unit = generated::kPairUnits[row][t])
        forms[PairFormIndex(row, kFirstTrail + t)] = Utf8Form(unit);
  return forms;
}

inline constexpr Utf8Forms kUtf8Forms = MakeUtf8Forms();

}  // namespace refkanji::cp932
