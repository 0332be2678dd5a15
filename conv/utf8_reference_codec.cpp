#include "conv/utf8_reference_codec.h"

#include <bit>
#include <cstdint>
#include <cstring>

#include "conv/byte_scan.h"
#include "conv/reference_codec.h"
#include "conv/safe_chars.h"
#include "conv/utf8_check.h"

namespace refkanji {

namespace {

using Byte = unsigned char;

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool IsLowSurrogate(std::uint32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }
bool IsSurrogate(std::uint32_t unit) { return unit >= 0xD800 && unit <= 0xDFFF; }

// The 16-bit path drops one U+FEFF at the start of each line.
std::string_view WithoutByteOrderMark(std::string_view line) {
  if (line.substr(0, 3) == kByteOrderMark) line.remove_prefix(3);
  return line;
}

// Writes the four-byte form of character `c`, 10000..10FFFF.
char* PutFourBytes(std::uint32_t c, char* out) {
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
char* PutUnit(std::uint32_t unit, char* lineStart, char* out) {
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

static_assert(std::endian::native == std::endian::little, "words are read low byte first");

std::uint32_t Load32(const Byte* p) {
  std::uint32_t word;
  std::memcpy(&word, p, sizeof word);
  return word;
}

// The code unit of a one- to three-byte sequence of `length` bytes.
std::uint32_t UnitOf(const Byte* p, int length) {
  if (length == 1) return p[0];
  if (length == 2) return ((p[0] & 0x1Fu) << 6) | (p[1] & 0x3Fu);
  return ((p[0] & 0x0Fu) << 12) | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3Fu);
}

int HexValue(Byte b) {
  if (b >= '0' && b <= '9') return b - '0';
  b |= 0x20;
  return b >= 'a' && b <= 'f' ? b - 'a' + 10 : -1;
}

// The value of a number text directly followed by ";", in one reading,
// for every form whose value has at most six significant hexadecimal or
// seven decimal digits, so cannot overflow: the same value ParseNumberText
// gives. `after` is set behind the ";". -1 for any other text (a minus
// sign, more digits, no ";" right behind the digits), which the general
// parser then decides.
std::int64_t QuickNumber(const Byte* p, const Byte* end, const Byte*& after) {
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
    for (int d; p != end && (d = HexValue(*p)) >= 0; ++p) {
      if (p - significant == 6) return -1;
      value = value * 16 + d;
    }
  } else {
    for (; p != end && *p >= '0' && *p <= '9'; ++p) {
      if (p - significant == 7) return -1;
      value = value * 10 + (*p - '0');
    }
  }
  if (p == digits || p == end || *p != ';') return -1;
  after = p + 1;
  return value;
}

// Bytes written at a place known to have room, as AppendReference takes them.
struct ByteSink {
  using value_type = char;
  char* at;
  void append(const char* bytes, std::size_t n) {
    std::memcpy(at, bytes, n);
    at += n;
  }
};

// Writes "&#xHHHH;" for `unit` at `out` with the codec's own writer.
char* WriteReference(std::uint32_t unit, char* out) {
  ByteSink sink{out};
  AppendReference(static_cast<char16_t>(unit), sink);
  return sink.at;
}

// The code units of a four-byte sequence.
void PairOf(const Byte* p, std::uint32_t& high, std::uint32_t& low) {
  const std::uint32_t c = ((p[0] & 0x07u) << 18) | ((p[1] & 0x3Fu) << 12) |
                          ((p[2] & 0x3Fu) << 6) | (p[3] & 0x3Fu);
  high = 0xD800 + ((c - 0x10000) >> 10);
  low = 0xDC00 + ((c - 0x10000) & 0x3FF);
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

// Past the plain run at p (see PlainRunPlain), 16 bytes at a time.
template <RunAscii kind>
const Byte* SkipPlainRun(const Byte* p, const Byte* end) {
  for (;;) {
    const auto left = static_cast<std::size_t>(end - p);
    unsigned leads;
    const unsigned n = left >= 16 ? PlainRun<kind>(p, leads)
                                  : PlainRunShort<kind>(p, static_cast<unsigned>(left), leads);
    if (!AdvanceWhole(n, p) || p == end) return p;
  }
}

// Whether the three-byte sequence at p is a member: its unit's bit, read
// from the 64-bit word of SafeChars that holds the units sharing its
// first two bytes.
// `w` holds the sequence's bytes, the first in the low byte.
bool IsSafeThreeBytes(std::uint32_t w) {
  std::uint64_t word;
  std::memcpy(&word, SafeChars + 2 * (((w & 0x0Fu) << 6) | ((w >> 8) & 0x3Fu)), sizeof word);
  return ((word >> ((w >> 16) & 0x3Fu)) & 1) != 0;
}

// Past the run of printable ASCII and member characters in three bytes
// at p, 16 bytes at a time.
const Byte* SkipMemberRun(const Byte* p, const Byte* end) {
  unsigned n;
  do {
    // Fewer than 16 bytes left: a copy padded with FF, which no run takes,
    // so that every sequence found has a fourth byte to load with it.
    const Byte* at = p;
    Byte padded[16];
    const auto left = static_cast<std::size_t>(end - p);
    if (left < 16) {
      std::memset(padded, 0xFF, sizeof padded);
      std::memcpy(padded, p, left);
      at = padded;
    }
    unsigned leads;
    n = PlainRun<RunAscii::kPrintable>(at, leads);
    for (; leads != 0; leads &= leads - 1) {
      const auto k = static_cast<unsigned>(__builtin_ctz(leads));
      if (!IsSafeThreeBytes(Load32(at + k))) {
        n = k;
        break;
      }
    }
  } while (AdvanceWhole(n, p) && p != end);
  return p;
}

// What the repertoire allows the encoder to take for granted; anything
// else (a test's own repertoire) takes the general steps.
struct Shortcuts {
  bool printableAscii;    // 20..7E are members, 00..1F and 7F are not
  bool noSurrogate;       // no surrogate half is a member
};

Shortcuts ShortcutsOfSafeChars() {
  Shortcuts s;
  s.printableAscii = SafeChars[0] == 0 && SafeChars[1] == 0xFFFFFFFFu &&
                     SafeChars[2] == 0xFFFFFFFFu && SafeChars[3] == 0x7FFFFFFFu;
  std::uint32_t surrogates = 0;
  for (std::size_t w = 0xD800 >> 5; w <= (0xDFFF >> 5); ++w) surrogates |= SafeChars[w];
  s.noSurrogate = surrogates == 0;
  return s;
}

}  // namespace

char* DecodeReferencesUtf8(std::string_view line, char* out) {
  line = WithoutByteOrderMark(line);
  const auto* p = reinterpret_cast<const Byte*>(line.data());
  const Byte* const end = p + line.size();
  char* const lineStart = out;
  const Byte* text = p;  // start of the bytes not yet written
  auto flush = [&](const Byte* to) {
    std::memcpy(out, text, static_cast<std::size_t>(to - text));
    out += to - text;
  };
  // Behind an invalid reference's "&#" up to its ";" (or, with no ";" left
  // in the line, to the end) no reference starts: the bytes there are text.
  const Byte* plainUntil = p;
  while (p != end) {
    p = SkipPlainRun<RunAscii::kButAmpersand>(p, end);
    if (p == end) break;
    if (*p == '&') {
      if (p < plainUntil || end - p < 2 || p[1] != '#') {
        ++p;
        continue;
      }
      const Byte* after = nullptr;
      std::int64_t value = QuickNumber(p + 2, end, after);
      if (value < 0) {
        const auto* semicolon = static_cast<const Byte*>(
            std::memchr(p + 2, ';', static_cast<std::size_t>(end - p - 2)));
        if (!semicolon) {
          plainUntil = end;
          p += 2;
          continue;
        }
        const auto parsed = ParseNumberText(std::string_view(
            reinterpret_cast<const char*>(p + 2), static_cast<std::size_t>(semicolon - p - 2)));
        value = parsed && *parsed >= 0 ? *parsed : -1;
        after = semicolon + 1;
      }
      if (value < 0 || value > 0x10FFFF) {
        plainUntil = after;
        p += 2;
        continue;
      }
      flush(p);
      const auto c = static_cast<std::uint32_t>(value);
      out = c <= 0xFFFF ? PutUnit(c, lineStart, out) : PutFourBytes(c, out);
      text = p = after;
      continue;
    }
    // One character beyond ASCII that the plain run did not take:
    // checked, and copied as it stands but for a low surrogate half,
    // which may join a high half written just before it.
    const int length = Utf8SequenceLength(p, end - p);
    if (length == 0) return nullptr;
    if (length == 3 && IsLowSurrogateForm(p)) {
      flush(p);
      out = PutUnit(UnitOf(p, 3), lineStart, out);
      text = p + 3;
    }
    p += length;
  }
  flush(end);
  return out;
}

char* EncodeReferencesUtf8(std::string_view line, char* out) {
  const Shortcuts shortcuts = ShortcutsOfSafeChars();
  line = WithoutByteOrderMark(line);
  const auto* p = reinterpret_cast<const Byte*>(line.data());
  const Byte* const end = p + line.size();
  char* const lineStart = out;
  const Byte* run = p;  // members not yet copied start here
  auto flush = [&]() {
    std::memcpy(out, run, static_cast<std::size_t>(p - run));
    out += p - run;
  };
  while (p != end) {
    if (shortcuts.printableAscii) {
      p = SkipMemberRun(p, end);
      if (p == end) break;
    }
    const int length = Utf8SequenceLength(p, end - p);
    if (length == 0) return nullptr;
    if (length < 4) {
      const std::uint32_t unit = UnitOf(p, length);
      const bool member = IsSafeChar(static_cast<char16_t>(unit));
      if (member && (shortcuts.noSurrogate || !IsSurrogate(unit))) {
        p += length;
        continue;
      }
      flush();
      out = member ? PutUnit(unit, lineStart, out) : WriteReference(unit, out);
    } else {
      std::uint32_t high, low;
      PairOf(p, high, low);
      flush();
      if (shortcuts.noSurrogate) {
        out = WriteReference(low, WriteReference(high, out));
      } else {
        for (const std::uint32_t unit : {high, low})
          out = IsSafeChar(static_cast<char16_t>(unit)) ? PutUnit(unit, lineStart, out)
                                                       : WriteReference(unit, out);
      }
    }
    p += length;
    run = p;
  }
  flush();
  return out;
}

}  // namespace refkanji
