// Steps of the byte path (utf8_kernels.h) that the kernels of several
// tiers share: reading a reference, writing a character or a reference,
// and the run of members the encoders copy as it stands. Inline, as they
// run at every reference or character that is not plain text.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "bytepath/kernels/plain/byte_scan.h"
#include "codec/reference_codec.h"

namespace refkanji {

using Byte = unsigned char;

static_assert(std::endian::native == std::endian::little, "words are read low byte first");

// Where a character's bits go in its UTF-8 form of each length, 1 to 4,
// read as a number with the first byte highest (for pdep and pext).
inline constexpr std::uint32_t kUtf8PayloadBits[5] = {0, 0x7F, 0x1F3F, 0x0F3F3F, 0x073F3F3F};

// The line without the one U+FEFF the 16-bit path drops from its start.
std::string_view WithoutByteOrderMark(std::string_view line);

// Step 1 for the "&" at `at`, in a line that ends at `end`, checked as
// UTF-8 and with its byte-order mark dropped, the general way: writes the
// character of the reference that starts there at `out`, or the text up
// to where the next one may start, and moves `out` past it. `lineStart`
// is where the line's output began, to join a low surrogate half with
// the high one written before it. Returns where the line goes on.
const char* DecodeReferenceAt(const char* at, const char* end, char* lineStart, char*& out);

inline bool IsLowSurrogate(std::uint32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }
inline bool IsSurrogate(std::uint32_t unit) { return unit >= 0xD800 && unit <= 0xDFFF; }

inline std::uint32_t Load32(const Byte* p) {
  std::uint32_t word;
  std::memcpy(&word, p, sizeof word);
  return word;
}

// Writes the four-byte form of character `c`, 10000..10FFFF.
inline char* PutFourBytes(std::uint32_t c, char* out) {
  auto* o = reinterpret_cast<Byte*>(out);
  o[0] = static_cast<Byte>(0xF0 | (c >> 18));
  o[1] = static_cast<Byte>(0x80 | ((c >> 12) & 0x3F));
  o[2] = static_cast<Byte>(0x80 | ((c >> 6) & 0x3F));
  o[3] = static_cast<Byte>(0x80 | (c & 0x3F));
  return out + 4;
}

// Writes the UTF-8 of one code unit as WriteUtf8 would, which joins a
// high surrogate half directly followed by a low one into the four-byte
// form of their character. `lineStart` bounds the look back: the unit
// written before, if any, is the last sequence in [lineStart, out), and
// a high half there ends in its three-byte form ED A0..AF xx.
inline char* PutUnit(std::uint32_t unit, char* lineStart, char* out) {
  auto* o = reinterpret_cast<Byte*>(out);
  if (unit < 0x80) {
    *o++ = static_cast<Byte>(unit);
  } else if (unit < 0x800) {
    *o++ = static_cast<Byte>(0xC0 | (unit >> 6));
    *o++ = static_cast<Byte>(0x80 | (unit & 0x3F));
  } else if (IsLowSurrogate(unit) && out - lineStart >= 3 && o[-3] == 0xED &&
             (o[-2] & 0xF0) == 0xA0) {
    const std::uint32_t high = 0xD000 | ((o[-2] & 0x3Fu) << 6) | (o[-1] & 0x3Fu);
    const std::uint32_t c = 0x10000 + ((high - 0xD800) << 10) + (unit - 0xDC00);
    return PutFourBytes(c, out - 3);
  } else {
    *o++ = static_cast<Byte>(0xE0 | (unit >> 12));
    *o++ = static_cast<Byte>(0x80 | ((unit >> 6) & 0x3F));
    *o++ = static_cast<Byte>(0x80 | (unit & 0x3F));
  }
  return reinterpret_cast<char*>(o);
}

// Writes character `c` of a reference at `out`.
inline char* PutCharacter(std::uint32_t c, char* lineStart, char* out) {
  return c <= 0xFFFF ? PutUnit(c, lineStart, out) : PutFourBytes(c, out);
}

// The code unit of a one- to three-byte sequence of `length` bytes.
inline std::uint32_t UnitOf(const Byte* p, int length) {
  if (length == 1) return p[0];
  if (length == 2) return ((p[0] & 0x1Fu) << 6) | (p[1] & 0x3Fu);
  return ((p[0] & 0x0Fu) << 12) | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3Fu);
}

// The code units of a four-byte sequence.
inline void PairOf(const Byte* p, std::uint32_t& high, std::uint32_t& low) {
  const std::uint32_t c = ((p[0] & 0x07u) << 18) | ((p[1] & 0x3Fu) << 12) |
                          ((p[2] & 0x3Fu) << 6) | (p[3] & 0x3Fu);
  high = 0xD800 + ((c - 0x10000) >> 10);
  low = 0xDC00 + ((c - 0x10000) & 0x3FF);
}

// Bytes written where the capacity is known to suffice, as
// AppendReference takes them.
struct ByteSink {
  using value_type = char;
  char* at;
  void append(const char* bytes, std::size_t n) {
    std::memcpy(at, bytes, n);
    at += n;
  }
};

// Writes "&#xHHHH;" for `unit` at `out` with the codec's own writer.
inline char* WriteReference(std::uint32_t unit, char* out) {
  ByteSink sink{out};
  AppendReference(static_cast<char16_t>(unit), sink);
  return sink.at;
}

// The value of each byte as a hexadecimal digit, -1 for any other byte:
// one load for each digit of a reference.
struct HexDigits {
  signed char value[256];
  constexpr HexDigits() : value() {
    for (int b = 0; b < 256; ++b) {
      value[b] = -1;
      if (b >= '0' && b <= '9') value[b] = static_cast<signed char>(b - '0');
      const int lower = b | 0x20;
      if (lower >= 'a' && lower <= 'f') value[b] = static_cast<signed char>(lower - 'a' + 10);
    }
  }
};
inline constexpr HexDigits kHexDigits;

// The value of a number text directly followed by ";", in one reading,
// for every form whose value has at most six significant hexadecimal or
// seven decimal digits, so cannot overflow: the same value ParseNumberText
// gives. `after` is set behind the ";". -1 for any other text (a minus
// sign, more digits, no ";" right behind the digits), which the general
// parser then decides.
inline std::int64_t QuickNumber(const Byte* p, const Byte* end, const Byte*& after) {
  while (p != end && *p == ' ') ++p;
  if (p == end) return -1;
  bool hex = false;
  if (*p == 'x' || *p == 'X' || *p == '$') {
    hex = true;
    ++p;
  } else if (*p == '0' && end - p >= 2 && (p[1] == 'x' || p[1] == 'X')) {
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

// At the "&" at p: when a reference starts there, puts its character in
// `c` and returns the byte behind it; null when the "&" is text. Behind
// an invalid reference's "&#" up to its ";" (or, with no ";" left in the
// line, to the end) no reference starts: `plainUntil` keeps that end.
// Inlined: it runs at every "&".
[[gnu::always_inline]] inline const Byte* ReadReference(const Byte* p, const Byte* end,
                                                        const Byte*& plainUntil,
                                                        std::uint32_t& c) {
  if (p < plainUntil || end - p < 2 || p[1] != '#') return nullptr;
  const Byte* after = nullptr;
  std::int64_t value = QuickNumber(p + 2, end, after);
  if (value < 0) {
    const auto* semicolon = static_cast<const Byte*>(
        std::memchr(p + 2, ';', static_cast<std::size_t>(end - p - 2)));
    if (!semicolon) {
      plainUntil = end;
      return nullptr;
    }
    const auto parsed = ParseNumberText(std::string_view(
        reinterpret_cast<const char*>(p + 2), static_cast<std::size_t>(semicolon - p - 2)));
    value = parsed && *parsed >= 0 ? *parsed : -1;
    after = semicolon + 1;
  }
  if (value < 0 || value > 0x10FFFF) {
    plainUntil = after;
    return nullptr;
  }
  c = static_cast<std::uint32_t>(value);
  return after;
}

// Step 1 at the "&" at p, for a step that writes every byte of the line
// itself: the character of the reference that starts there, or the "&"
// as text. Moves p past what it took.
[[gnu::always_inline]] inline char* PutReferenceOrAmpersand(const Byte*& p, const Byte* end,
                                                           const Byte*& plainUntil,
                                                           char* lineStart, char* out) {
  std::uint32_t c;
  if (const Byte* const after = ReadReference(p, end, plainUntil, c)) {
    p = after;
    return PutCharacter(c, lineStart, out);
  }
  *out = '&';
  ++p;
  return out + 1;
}

// Moves p past the n bytes of a plain run; true when the run may go on
// (it ended only where the 16 bytes did, or cut a sequence there). The
// usual lengths are spelled out as constants, so that the processor,
// guessing the branch, starts on the next bytes before n is known.
inline bool AdvanceWhole(unsigned n, const Byte*& p) {
  switch (n) {
    case 16: p += 16; return true;
    case 15: p += 15; return true;
    case 14: p += 14; return true;
    default: p += n; return false;  // it stopped at a byte it does not take
  }
}

// Whether the three-byte sequence whose bytes `w` holds, the first in the
// low byte, is a member: its unit's bit, read from the 64-bit word of the
// repertoire's `words` that holds the units sharing its first two bytes.
inline bool IsSafeThreeBytes(std::uint32_t w, const std::uint32_t* words) {
  std::uint64_t word;
  std::memcpy(&word, words + 2 * (((w & 0x0Fu) << 6) | ((w >> 8) & 0x3Fu)), sizeof word);
  return ((word >> ((w >> 16) & 0x3Fu)) & 1) != 0;
}

// Past the run of printable ASCII and member characters in three bytes
// at p, 16 bytes at a time, for a repertoire of printable ASCII only
// (SafeChars::PrintableAsciiOnly) whose `words` these are. Inlined in the
// encoders of both tiers that use it.
[[gnu::always_inline]] inline const Byte* SkipMemberRun(const Byte* p, const Byte* end,
                                                        const std::uint32_t* words) {
  unsigned n;
  do {
    // 16 bytes or fewer left: a copy padded with FF, which no run takes,
    // so that every sequence found, up to one at byte 13, has a fourth
    // byte to load with it.
    const Byte* at = p;
    Byte padded[20];
    const auto left = static_cast<std::size_t>(end - p);
    if (left <= 16) {
      std::memset(padded, 0xFF, sizeof padded);
      std::memcpy(padded, p, left);
      at = padded;
    }
    unsigned leads;
    n = PlainRun<RunAscii::kPrintable>(at, leads);
    for (; leads != 0; leads &= leads - 1) {
      const auto k = static_cast<unsigned>(__builtin_ctz(leads));
      if (!IsSafeThreeBytes(Load32(at + k), words)) {
        n = k;
        break;
      }
    }
  } while (AdvanceWhole(n, p) && p != end);
  return p;
}

}  // namespace refkanji
