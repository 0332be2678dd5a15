// Step 1 of the CP932 byte path in portable C++: a CP932 line into
// UTF-8, its references decoded.
#include <cstdint>
#include <cstring>

#include "bytepath/byte_scan.h"
#include "bytepath/cp932_byte_path_kernels.h"
#include "codec/cp932_table.h"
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
        const auto* semicolon = static_cast<const Byte*>(
            std::memchr(p + 2, ';', static_cast<std::size_t>(end - p - 2)));
        if (!semicolon) {
          plainUntil = end;
        } else {
          // Every byte of a number text is ASCII: a lead byte there
          // fails the parse as its character would.
          const auto value = ParseNumberText(std::string_view(
              reinterpret_cast<const char*>(p + 2), static_cast<std::size_t>(semicolon - p - 2)));
          if (value && *value >= 0 && *value <= 0x10FFFF) {
            out = references.Put(static_cast<std::uint32_t>(*value), out);
            p = semicolon + 1;
            continue;
          }
          plainUntil = semicolon + 1;
        }
      }
      *out++ = '&';
      ++p;
      continue;
    }
    // A run of characters beyond ASCII, each looked up.
    do {
      const Byte b = *p;
      const unsigned row = cp932::LeadRow(b);
      std::uint32_t unit;
      if (row < cp932::kLeadRows) {
        if (end - p < 2) return nullptr;
        const unsigned trail = p[1] - cp932::kFirstTrail;
        if (trail >= cp932::kTrails) return nullptr;
        unit = cp932::kPairUnits[row][trail];
        if (unit == 0) return nullptr;
        p += 2;
      } else {
        unit = cp932::kByteUnits[b];
        ++p;
      }
      out = PutWideUnit(unit, out);
    } while (p != end && *p >= 0x80);
  }
  return out;
}

}  // namespace refkanji
