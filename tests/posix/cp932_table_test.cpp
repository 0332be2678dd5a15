// The program's code page 932 table against glibc's CP932, every code
// unit and every byte sequence both ways: the same but for the named
// differences.
#include "codec/cp932_table.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/posix/iconv_code_page.h"

namespace refkanji::posix {
namespace {

// Where Windows' table (the program's) and glibc's CP932 differ, and
// why: glibc leaves out five single bytes that Windows reads, 80 as
// U+0080 and A0, FD, FE, FF as the private-use U+F8F0..U+F8F3, and so
// cannot write those units either. Everything else, the NEC and IBM
// rows with Windows' choice of bytes where rows repeat a character and
// the user-defined rows, is the same.
struct Difference {
  const char* name;
  unsigned char byte;
  char16_t unit;
};
const Difference kGlibcLacks[] = {
    {"byte 80, U+0080", 0x80, u'\u0080'},
    {"byte A0, U+F8F0", 0xA0, u'\uF8F0'},
    {"byte FD, U+F8F1", 0xFD, u'\uF8F1'},
    {"byte FE, U+F8F2", 0xFE, u'\uF8F2'},
    {"byte FF, U+F8F3", 0xFF, u'\uF8F3'},
};

const Difference* DifferenceAtByte(unsigned char b) {
  for (const Difference& d : kGlibcLacks)
    if (d.byte == b) return &d;
  return nullptr;
}
const Difference* DifferenceAtUnit(char16_t unit) {
  for (const Difference& d : kGlibcLacks)
    if (d.unit == unit) return &d;
  return nullptr;
}

std::string Hex(std::string_view bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string text;
  for (const char c : bytes) {
    text += digits[static_cast<unsigned char>(c) >> 4];
    text += digits[static_cast<unsigned char>(c) & 15];
  }
  return text;
}

// The table's reading of a byte or a pair; empty when undefined.
std::optional<char16_t> TableReads(std::string_view bytes) {
  const auto b = static_cast<unsigned char>(bytes[0]);
  if (!cp932::IsLeadByte(b)) return cp932::kByteUnits[b];
  if (bytes.size() < 2) return std::nullopt;
  const unsigned trail = static_cast<unsigned char>(bytes[1]);
  if (trail < cp932::kFirstTrail) return std::nullopt;
  const char16_t unit = cp932::kPairUnits[cp932::LeadRow(b)][trail - cp932::kFirstTrail];
  if (unit == 0) return std::nullopt;
  return unit;
}

// The table's bytes for a unit; empty when it has none exactly.
std::optional<std::string> TableWrites(char16_t unit) {
  if (unit < 0x80) return std::string(1, static_cast<char>(unit));
  const std::uint16_t bytes = cp932::kUnitBytes[unit];
  if (bytes == 0) return std::nullopt;
  if (bytes < 0x100) return std::string(1, static_cast<char>(bytes));
  return std::string{static_cast<char>(bytes >> 8), static_cast<char>(bytes)};
}

TEST(Cp932TableTest, ReadsEveryByteAndPairAsGlibcDoesButForTheNamedBytes) {
  IconvCodePage glibc("CP932");
  std::size_t defined = 0;
  for (unsigned first = 0; first < 0x100; ++first) {
    const auto lead = static_cast<unsigned char>(first);
    for (unsigned second = 0; second < (cp932::IsLeadByte(lead) ? 0x100u : 1u); ++second) {
      std::string bytes(1, static_cast<char>(first));
      if (cp932::IsLeadByte(lead)) bytes += static_cast<char>(second);
      const std::optional<char16_t> table = TableReads(bytes);
      std::u16string units;
      std::optional<char16_t> iconv;
      if (glibc.ToUtf16(bytes, units)) {
        ASSERT_EQ(units.size(), 1u) << Hex(bytes);
        iconv = units[0];
      }
      if (table) ++defined;
      if (const Difference* d = bytes.size() == 1 ? DifferenceAtByte(lead) : nullptr) {
        EXPECT_EQ(table, d->unit) << d->name;
        EXPECT_EQ(iconv, std::nullopt) << d->name << ": glibc reads it now";
        continue;
      }
      EXPECT_EQ(table, iconv) << Hex(bytes);
    }
  }
  EXPECT_EQ(defined, 196u + 9604u);  // single bytes and pairs
  // A lead byte by itself is no character in either.
  std::u16string units;
  EXPECT_FALSE(glibc.ToUtf16("\x81", units));
  EXPECT_EQ(TableReads("\x81"), std::nullopt);
}

TEST(Cp932TableTest, WritesEveryCodeUnitAsGlibcDoesButForTheNamedUnits) {
  IconvCodePage glibc("CP932");
  std::size_t carried = 0;
  for (unsigned u = 0; u < 0x10000; ++u) {
    const auto unit = static_cast<char16_t>(u);
    const std::optional<std::string> table = TableWrites(unit);
    std::string bytes;
    std::optional<std::string> iconv;
    if (glibc.FromUtf16(std::u16string_view(&unit, 1), bytes)) iconv = bytes;
    if (table) ++carried;
    if (const Difference* d = DifferenceAtUnit(unit)) {
      EXPECT_EQ(table, std::string(1, static_cast<char>(d->byte))) << d->name;
      EXPECT_EQ(iconv, std::nullopt) << d->name << ": glibc writes it now";
      continue;
    }
    ASSERT_EQ(table.has_value(), iconv.has_value()) << std::hex << u;
    if (table) {
      EXPECT_EQ(Hex(*table), Hex(*iconv)) << std::hex << u;
    }
  }
  // Every defined sequence but those that repeat a character.
  EXPECT_EQ(carried, 196u + 9604u - 398u);
}

}  // namespace
}  // namespace refkanji::posix
