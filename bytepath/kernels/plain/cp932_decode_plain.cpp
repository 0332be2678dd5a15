// Step 1 of the CP932 byte path in portable C++: a CP932 line into
// UTF-8, its references decoded.
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "bytepath/byte_scan.h"
#include "bytepath/cp932_byte_path_kernels.h"
#include "codec/cp932_table.h"
#include "codec/cp932_table_data.h"
#include "codec/reference_codec.h"

namespace refkanji {

namespace {

using Byte = unsigned char;

// Writes the UTF-8 of `unit`, 80..FFFF, which every character of the
// code page beyond ASCII is.
inline char* PutWideUnit(std::uint32_t unit, char* out) {
  auto* o = reinterpret_cast<Byte*>(out);
  if (unit < 0x800) {
    o[0] = static_cast<Byte>(0xC0 | (unit >> 6));
    o[1] = static_cast<Byte>(0x80 | (unit & 0x3F));
    return out + 2;
  }
  o[0] = static_cast<Byte>(0xE0 | (unit >> 12));
  o[1] = static_cast<Byte>(0x80 | ((unit >> 6) & 0x3F));
  o[2] = static_cast<Byte>(0x80 | (unit & 0x3F));
  return out + 3;
}

// Each character of the code page beyond ASCII in UTF-8, made while
// compiling from the same data as codec/cp932_table: its bytes from the
// lowest, and their count in the top byte; 0 where a pair is undefined.
// One load and one store a character rather than the steps of UTF-8.
constexpr std::uint32_t Utf8Form(std::uint32_t unit) {
  if (unit == 0) return 0;
  if (unit < 0x800) return 2u << 24 | (0x80 | (unit & 0x3F)) << 8 | (0xC0 | unit >> 6);
  return 3u << 24 | (0x80 | (unit & 0x3F)) << 16 | (0x80 | ((unit >> 6) & 0x3F)) << 8 |
         (0xE0 | unit >> 12);
}

static_assert(std::endian::native == std::endian::little, "forms are stored low byte first");

// The pairs by every trail byte, so that one test finds an undefined
// one; the rows' first quarters are never loaded but for a fault.
struct Utf8Forms {
  std::array<std::uint32_t, 0x100> bytes{};  // 0 at ASCII and lead bytes
  std::array<std::array<std::uint32_t, 0x100>, cp932::kLeadRows> pairs{};
};

constexpr Utf8Forms MakeUtf8Forms() {
  Utf8Forms forms;
  for (unsigned b = 0x80; b < 0x100; ++b)
    forms.bytes[b] = Utf8Form(cp932::generated::kByteUnits[b]);
  for (unsigned row = 0; row < cp932::kLeadRows; ++row)
    for (unsigned t = 0; t < cp932::kTrails; ++t)
      forms.pairs[row][cp932::kFirstTrail + t] = Utf8Form(cp932::generated::kPairUnits[row][t]);
  return forms;
}

constexpr Utf8Forms kUtf8Forms = MakeUtf8Forms();

// Writes the character of a reference, 0..10FFFF, as WriteUtf8 writes
// the units DecodeReferences gives for it: a low surrogate half right
// behind a high one joins it in the four-byte form of their character.
// `highEnd` is where the three bytes of a high half written last end,
// so that the join happens only when nothing came between.
class ReferenceWriter {
 public:
  char* Put(std::uint32_t c, char* out) {
    auto* o = reinterpret_cast<Byte*>(out);
    if (c < 0x80) {
      *o = static_cast<Byte>(c);
      return out + 1;
    }
    if (c >= 0xDC00 && c <= 0xDFFF && out == highEnd_) {
      const std::uint32_t high = 0xD000 | ((o[-2] & 0x3Fu) << 6) | (o[-1] & 0x3Fu);
      highEnd_ = nullptr;
      return PutFourBytes(0x10000 + ((high - 0xD800) << 10) + (c - 0xDC00), out - 3);
    }
    if (c > 0xFFFF) return PutFourBytes(c, out);
    char* const end = PutWideUnit(c, out);
    if (c >= 0xD800 && c <= 0xDBFF) highEnd_ = end;
    return end;
  }

 private:
  static char* PutFourBytes(std::uint32_t c, char* out) {
    auto* o = reinterpret_cast<Byte*>(out);
    o[0] = static_cast<Byte>(0xF0 | (c >> 18));
    o[1] = static_cast<Byte>(0x80 | ((c >> 12) & 0x3F));
    o[2] = static_cast<Byte>(0x80 | ((c >> 6) & 0x3F));
    o[3] = static_cast<Byte>(0x80 | (c & 0x3F));
    return out + 4;
  }
  char* highEnd_ = nullptr;
};

// The value of a hexadecimal digit; -1 for any other byte.
struct HexDigits {
  signed char value[256];
  constexpr HexDigits() : value() {
    for (int b = 0; b < 256; ++b) {
      value[b] = -1;
      if (b >= '0' && b <= '9') value[b] = static_cast<signed char>(b - '0');
      if ((b | 0x20) >= 'a' && (b | 0x20) <= 'f')
        value[b] = static_cast<signed char>((b | 0x20) - 'a' + 10);
    }
  }
};
constexpr HexDigits kHexDigits;

// The value of a number text directly followed by ";", in one reading,
// for every form whose value has at most six significant hexadecimal or
// seven decimal digits, so cannot overflow: the value ParseNumberText
// gives, with `after` behind the ";". -1 for every other text (a minus
// sign, more digits, no ";" right behind the digits), which
// ParseNumberText then reads.
inline std::int64_t QuickNumber(const Byte* p, const Byte* end, const Byte*& after) {
  while (p != end && *p == ' ') ++p;
  if (p == end) return -1;
  bool hex = false;
  if ((*p | 0x20) == 'x' || *p == '$') {
    hex = true;
    ++p;
  } else if (*p == '0' && end - p >= 2 && (p[1] | 0x20) == 'x') {
    hex = true;
    p += 2;
  } else if (*p == '+') {
    ++p;
  }
  const Byte* const digits = p;
  while (p != end && *p == '0') ++p;
  const Byte* const significant = p;
  std::int64_t value = 0;
  if (hex) {
    for (int d; p != end && (d = kHexDigits.value[*p]) >= 0; ++p) {
      if (p - significant == 6) return -1;
      value = value * 16 + d;
    }
  } else {
    for (unsigned d; p != end && (d = *p - unsigned{'0'}) < 10; ++p) {
      if (p - significant == 7) return -1;
      value = value * 10 + d;
    }
  }
  if (p == digits || p == end || *p != ';') return -1;
  after = p + 1;
  return value;
}

// How many bytes at p are ASCII but "&", copying them to `out` as it goes
// on. Runs of 16 bytes are copied whole before they are scanned: where
// 16 bytes are left to read, the output has room for 48.
inline std::size_t CopyAsciiRun(const Byte* p, const Byte* end, char* out) {
  std::size_t n = 0;
  while (end - p >= 16) {
    std::memcpy(out + n, p, 16);
    const std::size_t run = AsciiPrefix(p, 16, '&');
    n += run;
    if (run < 16) return n;
    p += 16;
  }
  const std::size_t run = AsciiPrefix(p, static_cast<std::size_t>(end - p), '&');
  std::memcpy(out + n, p, run);
  return n + run;
}

}  // namespace

char* DecodeReferencesCp932Plain(std::string_view line, char* out) {
  const auto* p = reinterpret_cast<const Byte*>(line.data());
  const Byte* const end = p + line.size();
  ReferenceWriter references;
  // Behind an invalid reference's "&#" up to its ";" (or, with no ";"
  // left in the line, to the end) no reference starts.
  const Byte* plainUntil = p;
  while (p != end) {
    const std::size_t ascii = CopyAsciiRun(p, end, out);
    p += ascii;
    out += ascii;
    if (p == end) break;
    if (*p == '&') {
      if (p >= plainUntil && end - p >= 2 && p[1] == '#') {
        const Byte* after = nullptr;
        std::int64_t value = QuickNumber(p + 2, end, after);
        if (value < 0) {
          const auto* semicolon = static_cast<const Byte*>(
              std::memchr(p + 2, ';', static_cast<std::size_t>(end - p - 2)));
          if (!semicolon) {
            plainUntil = end;
          } else {
            // Every byte of a number text is ASCII: a lead byte there
            // fails the parse as its character would.
            const auto parsed = ParseNumberText(std::string_view(
                reinterpret_cast<const char*>(p + 2), static_cast<std::size_t>(semicolon - p - 2)));
            value = parsed ? *parsed : -1;
            after = semicolon + 1;
          }
        }
        if (value >= 0 && value <= 0x10FFFF) {
          out = references.Put(static_cast<std::uint32_t>(value), out);
          p = after;
          continue;
        }
        if (after) plainUntil = after;
      }
      *out++ = '&';
      ++p;
      continue;
    }
    // A run of characters beyond ASCII, each looked up in its UTF-8
    // form and stored whole. A pair of bytes has room for four bytes of
    // output ahead, a single byte for three. The last byte of the line
    // is taken apart, so that every byte before it has one behind.
    const Byte* const last = end - 1;
    for (;;) {
      const Byte b = *p;
      const unsigned row = cp932::LeadRow(b);
      if (row < cp932::kLeadRows) {
        if (p == last) return nullptr;
        const std::uint32_t form = kUtf8Forms.pairs[row][p[1]];
        if (form == 0) return nullptr;
        std::memcpy(out, &form, 4);
        out += form >> 24;
        p += 2;
      } else {
        const std::uint32_t form = kUtf8Forms.bytes[b];
        std::memcpy(out, &form, 3);
        out += form >> 24;
        ++p;
      }
      if (p > last || *p < 0x80) break;
    }
  }
  return out;
}

}  // namespace refkanji
