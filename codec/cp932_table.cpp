#include "codec/cp932_table.h"

#include "codec/cp932_table_data.h"

namespace refkanji::cp932 {

namespace {

constexpr std::array<std::array<std::uint16_t, kTrails>, kLeadRows> PairUnits() {
  std::array<std::array<std::uint16_t, kTrails>, kLeadRows> units{};
  for (unsigned row = 0; row < kLeadRows; ++row)
    for (unsigned t = 0; t < kTrails; ++t) units[row][t] = generated::kPairUnits[row][t];
  return units;
}

// The other way: each unit that some sequence reads as is written as
// that sequence, or, where several do, as the one Windows chooses.
constexpr std::array<std::uint16_t, 0x10000> UnitBytes() {
  std::array<std::uint16_t, 0x10000> bytes{};
  for (unsigned b = 1; b < 0x100; ++b)
    if (!IsLeadByte(static_cast<unsigned char>(b)))
      bytes[generated::kByteUnits[b]] = static_cast<std::uint16_t>(b);
  for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
    const unsigned row = LeadRow(static_cast<unsigned char>(lead));
    if (row >= kLeadRows) continue;
    for (unsigned t = 0; t < kTrails; ++t)
      if (const std::uint16_t unit = generated::kPairUnits[row][t])
        bytes[unit] = static_cast<std::uint16_t>(lead << 8 | (kFirstTrail + t));
  }
  for (const auto& [unit, chosen] : generated::kPreferredBytes) bytes[unit] = chosen;
  return bytes;
}

}  // namespace

// Made while compiling, so that they are constant data from the start.
constinit const std::array<std::uint16_t, 0x100> kByteUnits = std::to_array(generated::kByteUnits);
constinit const std::array<std::array<std::uint16_t, kTrails>, kLeadRows> kPairUnits = PairUnits();
constinit const std::array<std::uint16_t, 0x10000> kUnitBytes = UnitBytes();

}  // namespace refkanji::cp932
