#include "conv/utf8_reference_codec.h"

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
    o -= 3;
    *o++ = static_cast<Byte>(0xF0 | (c >> 18));
    *o++ = static_cast<Byte>(0x80 | ((c >> 12) & 0x3F));
    *o++ = static_cast<Byte>(0x80 | ((c >> 6) & 0x3F));
    *o++ = static_cast<Byte>(0x80 | (c & 0x3F));
  } else {
    *o++ = static_cast<Byte>(0xE0 | (unit >> 12));
    *o++ = static_cast<Byte>(0x80 | ((unit >> 6) & 0x3F));
    *o++ = static_cast<Byte>(0x80 | (unit & 0x3F));
  }
  return reinterpret_cast<char*>(o);
}

// The code unit of a one- to three-byte sequence of `length` bytes.
std::uint32_t UnitOf(const Byte* p, int length) {
  if (length == 1) return p[0];
  if (length == 2) return ((p[0] & 0x1Fu) << 6) | (p[1] & 0x3Fu);
  return ((p[0] & 0x0Fu) << 12) | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3Fu);
}

// Copies checked text that holds no reference. Where it may hold the
// three-byte form of a low surrogate half, each such half goes through
// PutUnit, to join a high half written just before it.
char* CopyText(const Byte* p, const Byte* end, bool lowSurrogate, char* lineStart, char* out) {
  if (!lowSurrogate) {
    std::memcpy(out, p, static_cast<std::size_t>(end - p));
    return out + (end - p);
  }
  while (p != end) {
    const int length = Utf8SequenceLength(p, end - p);
    if (length == 3 && IsLowSurrogateForm(p)) {
      out = PutUnit(UnitOf(p, 3), lineStart, out);
    } else {
      std::memcpy(out, p, static_cast<std::size_t>(length));
      out += length;
    }
    p += length;
  }
  return out;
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
  bool lowSurrogate = false;
  if (!CheckUtf8(line, lowSurrogate)) return nullptr;
  line = WithoutByteOrderMark(line);
  const auto* p = reinterpret_cast<const Byte*>(line.data());
  const Byte* const end = p + line.size();
  char* const lineStart = out;
  const Byte* text = p;  // start of the bytes not yet written
  while (p != end) {
    const auto* amp = static_cast<const Byte*>(std::memchr(p, '&', static_cast<std::size_t>(end - p)));
    if (!amp || end - amp < 2) break;
    if (amp[1] != '#') {
      p = amp + 1;
      continue;
    }
    const auto* semicolon =
        static_cast<const Byte*>(std::memchr(amp + 2, ';', static_cast<std::size_t>(end - amp - 2)));
    if (!semicolon) break;  // no reference can end from here on
    const auto value = ParseNumberText(std::string_view(
        reinterpret_cast<const char*>(amp + 2), static_cast<std::size_t>(semicolon - amp - 2)));
    if (value && *value >= 0 && *value <= 0x10FFFF) {
      out = CopyText(text, amp, lowSurrogate, lineStart, out);
      const auto c = static_cast<std::uint32_t>(*value);
      if (c <= 0xFFFF) {
        out = PutUnit(c, lineStart, out);
      } else {
        auto* o = reinterpret_cast<Byte*>(out);
        o[0] = static_cast<Byte>(0xF0 | (c >> 18));
        o[1] = static_cast<Byte>(0x80 | ((c >> 12) & 0x3F));
        o[2] = static_cast<Byte>(0x80 | ((c >> 6) & 0x3F));
        o[3] = static_cast<Byte>(0x80 | (c & 0x3F));
        out += 4;
      }
      text = semicolon + 1;
    }
    // An invalid reference stays as it stands, and so does its ";".
    p = semicolon + 1;
  }
  return CopyText(text, end, lowSurrogate, lineStart, out);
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
      p += PrintablePrefix(p, static_cast<std::size_t>(end - p));
      if (p == end) break;
    }
    // Runs of member characters in the three-byte forms of E1..EC and
    // EE..EF, as most Japanese text is.
    while (end - p >= 3 && p[0] >= 0xE1 && p[0] <= 0xEF && p[0] != 0xED &&
           (p[1] & 0xC0) == 0x80 && (p[2] & 0xC0) == 0x80 &&
           IsSafeChar(static_cast<char16_t>(UnitOf(p, 3))))
      p += 3;
    if (p == end) break;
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
