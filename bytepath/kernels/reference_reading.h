// What the vector readers of references (avx2/reference_reading_avx2.h,
// avx512/reference_reading_avx512.h) share: the block they list a line's
// references in, what each reading yields, and the bit operations that
// find each number text's form from masks of its bytes. Four references
// are read side by side, each number text (the 16 bytes behind its "&#")
// in a 16-bit field of a 64-bit mask: bit 16 * i + j for byte j of text i.
// These operations are plain 64-bit arithmetic on those masks, the same
// on every tier; only how the masks are made differs.
//
// A reference's text is ASCII up to its ";", and no byte of it can be the
// second byte of a CP932 pair, so the same reading serves both byte paths.
#pragma once

#include <cstddef>
#include <cstdint>

namespace refkanji::reference_reading {

// The line is listed and written a block at a time, so that the list
// stays small: a block holds at most kBlockBytes / 2 references.
inline constexpr std::size_t kBlockBytes = 2048;
// The list's capacity: one block's references, the 16 entries its last
// vector may write past them, and copies of the last one that round a
// block's list up to whole fours.
inline constexpr std::size_t kListCapacity = kBlockBytes / 2 + 16 + 4;

// A reference's number text: the 16 bytes behind its "&#".
inline constexpr unsigned kTextBytes = 16;
// The bytes of a reference beside its number text: "&#" and ";".
inline constexpr std::uint32_t kReferenceFrame = 3;
// An ASCII letter with this bit set is lower case.
inline constexpr int kLowerCaseBit = 0x20;
inline constexpr std::uint32_t kLastCharacter = 0x10FFFF;

// What the references of a block read as, one entry for each in the list.
struct Readings {
  // The character's UTF-8, the first byte lowest, and its length: 0 when
  // the reference's text stays as it is, kRare when it is left to the
  // general steps.
  alignas(64) std::uint32_t utf8[kListCapacity];
  alignas(64) std::uint32_t length[kListCapacity];
  alignas(64) std::uint32_t consumed[kListCapacity];  // its bytes, through the ";"
  alignas(64) std::uint32_t written[kListCapacity];   // of them, the ones the character stands for
};
inline constexpr std::uint32_t kRare = 8;

// Bit operations on the four 16-bit fields of a mask at once.
inline constexpr std::uint64_t kFieldTops = 0x8000800080008000;
inline constexpr std::uint64_t kFieldOnes = 0x0001000100010001;
inline constexpr std::uint64_t kFieldLows = 0x7FFF7FFF7FFF7FFF;

// Each field minus one, with no borrow from the field above.
inline constexpr std::uint64_t FieldsMinusOne(std::uint64_t x) {
  return ((x | kFieldTops) - kFieldOnes) ^ (~x & kFieldTops);
}
// The bits of each field below its lowest set bit; all of them where the
// field is zero.
inline constexpr std::uint64_t BelowFirstOne(std::uint64_t x) { return ~x & FieldsMinusOne(x); }
// The top bit of each field that is not zero.
inline constexpr std::uint64_t NonzeroFields(std::uint64_t x) {
  return (((x & kFieldLows) + kFieldLows) | x) & kFieldTops;
}
// Each field that is not zero made all ones.
inline constexpr std::uint64_t SpreadNonzero(std::uint64_t x) {
  const std::uint64_t tops = NonzeroFields(x);
  return tops | (tops - (tops >> 15));
}
// One bit for each field whose top bit is set, text 0 lowest.
inline constexpr unsigned LanesOfTops(std::uint64_t tops) {
  return static_cast<unsigned>((tops >> 15 & 1) | (tops >> 30 & 2) | (tops >> 45 & 4) |
                               (tops >> 60 & 8));
}

// Masks of the four texts' bytes, made by the vector code.
struct TextBytes {
  std::uint64_t semicolons, blanks, decimal, letters, exes, hexPrefixes, pluses, zeros, minuses;
};

// The form of each of the four texts, as masks of its bytes and one bit
// per text.
struct TextForms {
  std::uint64_t beforeSemicolon;  // the bytes before the first ";"
  std::uint64_t digits;           // the bytes of the number, its prefix left out
  std::uint64_t letters;          // a..f and A..F
  std::uint64_t hex;              // every byte of a text whose number is hexadecimal
  unsigned wellFormed;            // texts whose digits are all of their base, and at least one
  unsigned rare;                  // texts left to the general steps: no ";", or a minus sign first
};

// Each text's form, all four at once: the blanks, then its first byte,
// which may start a prefix, then the digits up to the ";". For example
// (bytes counted from 0 in each text):
//   "x3042;"     first byte 0 "x": hexadecimal; digits 1..4
//   "65;"        first byte 0 "6": decimal; digits 0..1
//   " 0x1F600;"  blank 0, first byte 1 "0", byte 2 "x": hexadecimal; digits 3..7
//   "-1;"        first byte 0 "-": rare
constexpr TextForms FormsOf(const TextBytes& b) {
  TextForms f{};
  f.beforeSemicolon = BelowFirstOne(b.semicolons);
  const std::uint64_t leadingBlanks = BelowFirstOne(~b.blanks);
  const std::uint64_t first = ~b.blanks & (((leadingBlanks & kFieldLows) << 1) | kFieldOnes);
  const std::uint64_t hexOne = first & b.hexPrefixes;                           // x X $
  const std::uint64_t hexTwo = ((first & b.zeros & kFieldLows) << 1) & b.exes;  // the x of 0x 0X
  const std::uint64_t prefix = leadingBlanks | hexOne | (first & b.pluses) | hexTwo | (hexTwo >> 1);
  f.digits = f.beforeSemicolon & ~prefix;
  f.letters = b.letters;
  f.hex = SpreadNonzero(hexOne | hexTwo);
  const std::uint64_t ofBase = b.decimal | (b.letters & f.hex);
  f.wellFormed = LanesOfTops(NonzeroFields(f.digits) & ~NonzeroFields(f.digits & ~ofBase));
  f.rare =
      LanesOfTops((~NonzeroFields(b.semicolons) & kFieldTops) | NonzeroFields(first & b.minuses));
  return f;
}

// Lists the references of the block at `block` (`rest` bytes up to the
// line's end, of which the block is the first kBlockBytes) and reads them
// all into `readings` before any is written out, so that the processor
// works on several fours at once; returns how many there are.
// kListReferences(block, rest, length, list) lists the block's first
// `length` bytes, and kReadFour(block, rest, at, readings, k) reads the
// four at `at` into entries k..k+3: the tier's own.
template <auto kListReferences, auto kReadFour>
[[gnu::always_inline]] inline unsigned ReadBlockWith(const unsigned char* block, std::size_t rest,
                                                     std::uint32_t* list, Readings& readings) {
  const unsigned n = kListReferences(block, rest, rest < kBlockBytes ? rest : kBlockBytes, list);
  if (n == 0) return 0;
  for (unsigned k = n; k % 4 != 0; ++k) list[k] = list[n - 1];
  for (unsigned k = 0; k < n; k += 4) kReadFour(block, rest, list + k, readings, k);
  return n;
}

}  // namespace refkanji::reference_reading
