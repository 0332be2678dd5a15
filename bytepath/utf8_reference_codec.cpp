#include "bytepath/utf8_reference_codec.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "bytepath/byte_scan.h"
#include "bytepath/utf8_byte_path_kernels.h"
#include "codec/reference_codec.h"
#include "codec/safe_chars.h"
#include "bytepath/utf8_check.h"
#include "bytepath/utf8_reference_steps.h"

#if REFKANJI_AVX2_KERNELS
#include <immintrin.h>
#endif

namespace refkanji {

namespace {

using Byte = unsigned char;

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool IsLowSurrogate(std::uint32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }
bool IsSurrogate(std::uint32_t unit) { return unit >= 0xD800 && unit <= 0xDFFF; }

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

// The value of each byte as a hexadecimal digit, -1 for any other byte:
// one load for each digit of a reference.
struct HexDigits {
  signed char value[256];
  constexpr HexDigits() : value() {
    for (int b = 0; b < 256; ++b) {
      value[b] = -1;
      if (b >= '0' && b <= '9') value[b] = static_cast<signed char>(b - '0');
      if ((b | 0x20) >= 'a' && (b | 0x20) <= 'f') value[b] = static_cast<signed char>((b | 0x20) - 'a' + 10);
    }
  }
};
constexpr HexDigits kHexDigits;

int HexValue(Byte b) { return kHexDigits.value[b]; }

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
    for (unsigned d; p != end && (d = *p - unsigned{'0'}) < 10; ++p) {
      if (p - significant == 7) return -1;
      value = value * 10 + d;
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
// at p, 16 bytes at a time. Inlined in both encoders, as it was in the
// one before the AVX2 one came.
[[gnu::always_inline]] inline const Byte* SkipMemberRun(const Byte* p, const Byte* end) {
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

// What the repertoire allows the encoder to take for granted (see
// PrintableAsciiShortcut); the surrogate halves are read only when the
// line has a character that needs them.
bool NoSurrogateMember() {
  std::uint32_t surrogates = 0;
  for (std::size_t w = 0xD800 >> 5; w <= (0xDFFF >> 5); ++w) surrogates |= SafeChars[w];
  return surrogates == 0;
}

class Shortcuts {
 public:
  bool printableAscii = PrintableAsciiShortcut();
  bool NoSurrogate() {
    if (noSurrogate_ < 0) noSurrogate_ = NoSurrogateMember() ? 1 : 0;
    return noSurrogate_ != 0;
  }

 private:
  int noSurrogate_ = -1;  // not read yet
};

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

// Writes character `c` of a reference at `out`.
char* PutCharacter(std::uint32_t c, char* lineStart, char* out) {
  return c <= 0xFFFF ? PutUnit(c, lineStart, out) : PutFourBytes(c, out);
}

// Step 1 for a line without its byte-order mark.
char* DecodeLine(std::string_view line, char* out) {
  const auto* p = reinterpret_cast<const Byte*>(line.data());
  const Byte* const end = p + line.size();
  char* const lineStart = out;
  const Byte* text = p;  // start of the bytes not yet written
  auto flush = [&](const Byte* to) {
    std::memcpy(out, text, static_cast<std::size_t>(to - text));
    out += to - text;
  };
  const Byte* plainUntil = p;
  while (p != end) {
    p = SkipPlainRun<RunAscii::kButAmpersand>(p, end);
    if (p == end) break;
    if (*p == '&') {
      std::uint32_t c;
      const Byte* const after = ReadReference(p, end, plainUntil, c);
      if (!after) {
        ++p;
        continue;
      }
      flush(p);
      out = PutCharacter(c, lineStart, out);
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

}  // namespace

std::string_view WithoutByteOrderMark(std::string_view line) {
  if (line.substr(0, 3) == kByteOrderMark) line.remove_prefix(3);
  return line;
}

bool PrintableAsciiShortcut() {
  // 20..7E are members, 00..1F and 7F are not.
  return SafeChars[0] == 0 && SafeChars[1] == 0xFFFFFFFFu && SafeChars[2] == 0xFFFFFFFFu &&
         SafeChars[3] == 0x7FFFFFFFu;
}

const char* DecodeReferenceAt(const char* at, const char* end, char* lineStart, char*& out) {
  const auto* a = reinterpret_cast<const Byte*>(at);
  const Byte* plainUntil = a;
  std::uint32_t c;
  const Byte* const after = ReadReference(a, reinterpret_cast<const Byte*>(end), plainUntil, c);
  if (after) {
    out = PutCharacter(c, lineStart, out);
    return reinterpret_cast<const char*>(after);
  }
  // No reference starts before plainUntil, or at least before the next byte.
  const auto n = std::max<std::size_t>(static_cast<std::size_t>(plainUntil - a), 1);
  std::memcpy(out, at, n);
  out += n;
  return at + n;
}

char* DecodeReferencesUtf8Baseline(std::string_view line, char* out) {
  return DecodeLine(WithoutByteOrderMark(line), out);
}

char* EncodeReferencesUtf8Baseline(std::string_view line, char* out) {
  Shortcuts shortcuts;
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
      if (member && (!IsSurrogate(unit) || shortcuts.NoSurrogate())) {
        p += length;
        continue;
      }
      flush();
      out = member ? PutUnit(unit, lineStart, out) : WriteReference(unit, out);
    } else {
      std::uint32_t high, low;
      PairOf(p, high, low);
      flush();
      if (shortcuts.NoSurrogate()) {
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

#if REFKANJI_AVX2_KERNELS

REFKANJI_AVX2 bool NoSurrogateMemberAvx2() {
  const auto* words = reinterpret_cast<const __m256i*>(SafeChars + (0xD800 >> 5));
  __m256i any = _mm256_setzero_si256();
  for (int i = 0; i < 8; ++i) any = _mm256_or_si256(any, _mm256_loadu_si256(words + i));
  return _mm256_testz_si256(any, any);
}

namespace {

// Step 3 for the character at p, in a checked line, where the member run
// stopped: written as itself when a member, else as references. The
// repertoire has both shortcuts, so no surrogate half is a member.
char* EncodeCharacter(const Byte*& p, char* out) {
  const Byte lead = *p;
  const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  if (length < 4) {
    const std::uint32_t unit = UnitOf(p, length);
    if (IsSafeChar(static_cast<char16_t>(unit))) {
      std::memcpy(out, p, static_cast<std::size_t>(length));
      out += length;
    } else {
      out = WriteReference(unit, out);
    }
  } else {
    std::uint32_t high, low;
    PairOf(p, high, low);
    out = WriteReference(low, WriteReference(high, out));
  }
  p += length;
  return out;
}

}  // namespace

REFKANJI_AVX2 char* DecodeReferencesUtf8Avx2(std::string_view line, char* out) {
  bool lowSurrogate;
  if (!CheckUtf8Avx2(line, lowSurrogate)) return nullptr;
  // A low half in three bytes may join the high half before it: the
  // general steps, which look at each character.
  if (lowSurrogate) return DecodeLine(WithoutByteOrderMark(line), out);
  return DecodeReferencesUtf8CheckedAvx2(line, out);
}

REFKANJI_AVX2 char* DecodeReferencesUtf8CheckedAvx2(std::string_view line, char* out) {
  line = WithoutByteOrderMark(line);
  const auto* p = reinterpret_cast<const Byte*>(line.data());
  const Byte* const end = p + line.size();
  char* const lineStart = out;
  const Byte* plainUntil = p;
  const __m256i ampersands = _mm256_set1_epi8('&');
  for (;;) {
    // Copied up to the next "&". The output never runs ahead of the
    // input, so 32 bytes stored where 32 are read stay within its room.
    if (end - p >= 32) {
      const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), v);
      const auto found = static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, ampersands)));
      if (found == 0) {
        p += 32;
        out += 32;
        continue;
      }
      const unsigned k = _tzcnt_u32(found);
      p += k;
      out += k;
    } else {
      const auto left = static_cast<std::size_t>(end - p);
      if (left == 0) break;
      const auto* ampersand = static_cast<const Byte*>(std::memchr(p, '&', left));
      const std::size_t n = ampersand ? static_cast<std::size_t>(ampersand - p) : left;
      std::memcpy(out, p, n);
      out += n;
      p += n;
      if (!ampersand) break;
    }
    std::uint32_t c;
    const Byte* const after = ReadReference(p, end, plainUntil, c);
    if (!after) {
      *out++ = '&';
      ++p;
      continue;
    }
    out = PutCharacter(c, lineStart, out);
    p = after;
  }
  return out;
}

// Copies n bytes, sizeof(Word) <= n <= 2 * sizeof(Word), as one word from
// the start and one from the end, which overlap.
template <typename Word>
inline void MoveEnds(char* to, const Byte* from, unsigned n) {
  Word a, b;
  std::memcpy(&a, from, sizeof a);
  std::memcpy(&b, from + n - sizeof b, sizeof b);
  std::memcpy(to, &a, sizeof a);
  std::memcpy(to + n - sizeof b, &b, sizeof b);
}

// Copies n bytes, at most 34, in a few overlapping moves that read and
// write only the n bytes.
REFKANJI_AVX2 inline void CopyShort(char* to, const Byte* from, unsigned n) {
  auto move16 = [](char* t, const Byte* f) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(t), _mm_loadu_si128(reinterpret_cast<const __m128i*>(f)));
  };
  if (n >= 16) {
    if (n > 32) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(to),
                          _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from)));
    } else {
      move16(to, from);
    }
    move16(to + n - 16, from + n - 16);
  } else if (n >= 8) {
    MoveEnds<std::uint64_t>(to, from, n);
  } else if (n >= 4) {
    MoveEnds<std::uint32_t>(to, from, n);
  } else {
    for (unsigned i = 0; i < n; ++i) to[i] = static_cast<char>(from[i]);
  }
}

REFKANJI_AVX2 char* EncodeReferencesUtf8Avx2(std::string_view line, char* out) {
  bool lowSurrogate;
  if (!CheckUtf8Avx2(line, lowSurrogate)) return nullptr;
  return EncodeReferencesUtf8CheckedAvx2(line, out);
}

REFKANJI_AVX2 char* EncodeReferencesUtf8CheckedAvx2(std::string_view line, char* out) {
  if (!PrintableAsciiShortcut() || !NoSurrogateMemberAvx2())
    return EncodeReferencesUtf8Baseline(line, out);
  line = WithoutByteOrderMark(line);
  const auto* p = reinterpret_cast<const Byte*>(line.data());
  const Byte* const end = p + line.size();
  const __m256i shift = _mm256_set1_epi8(0x60);
  const __m256i limit = _mm256_set1_epi8(static_cast<char>(0xDE));
  const __m256i threeMask = _mm256_set1_epi8(static_cast<char>(0xF0));
  const __m256i threeLead = _mm256_set1_epi8(static_cast<char>(0xE0));
  const __m256i leadFloor = _mm256_set1_epi8(static_cast<char>(0xC0));
  const __m256i low4 = _mm256_set1_epi8(0x0F);
  const __m256i low6 = _mm256_set1_epi8(0x3F);
  const __m256i weights = _mm256_set1_epi16(0x4001);
  alignas(32) std::uint16_t units[65] = {};
  units[64] = u' ';
  // Blocks of 32 bytes while 36 are left: a block's loads and the
  // character begun at its end reach at most 3 bytes past it, and the
  // output has room for 34 bytes wherever 5 bytes of input are left.
  while (end - p >= 36) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const auto high = static_cast<unsigned>(_mm256_movemask_epi8(v));
    // Adding 60 moves 20..7E to 80..DE, the bottom of the signed byte
    // range: above DE lie the control characters, 7F and bytes from 80.
    const auto controls =
        static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpgt_epi8(_mm256_add_epi8(v, shift), limit))) &
        ~high;
    // Where the characters that are not written as they stand start:
    // control characters, leads of two or four bytes, and three-byte
    // characters outside the repertoire.
    unsigned outside = controls;
    unsigned blockEnd = 32;
    if (high != 0) {
      const auto three = static_cast<unsigned>(
          _mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_and_si256(v, threeMask), threeLead)));
      const auto leads = static_cast<unsigned>(
          _mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_max_epu8(v, leadFloor), v)));
      outside |= leads & ~three;
      // A three-byte character cut by the block's end goes with it.
      blockEnd += (three >> 30 & 1) + (three >> 31) * 2;
      if (three != 0) {
        // The code unit of the three-byte sequence that would start at
        // each byte, made for all 32 at once: (second, first) pairs
        // weighed 1 and 64, moved up by six bits, and the third byte in
        // the six below.
        const __m256i first = _mm256_permute4x64_epi64(_mm256_and_si256(v, low4), 0xD8);
        const __m256i second = _mm256_permute4x64_epi64(
            _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 1)), low6), 0xD8);
        const __m256i third = _mm256_permute4x64_epi64(
            _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 2)), low6), 0xD8);
        const __m256i zero = _mm256_setzero_si256();
        _mm256_store_si256(
            reinterpret_cast<__m256i*>(units),
            _mm256_or_si256(_mm256_slli_epi16(_mm256_maddubs_epi16(_mm256_unpacklo_epi8(second, first), weights), 6),
                            _mm256_unpacklo_epi8(third, zero)));
        _mm256_store_si256(
            reinterpret_cast<__m256i*>(units + 16),
            _mm256_or_si256(_mm256_slli_epi16(_mm256_maddubs_epi16(_mm256_unpackhi_epi8(second, first), weights), 6),
                            _mm256_unpackhi_epi8(third, zero)));
        // Whether all are members, six lookups a round, those past the
        // last lead reading the unit at 64 (a space), so that the number
        // of rounds, not of leads, decides the loop's branch (two rounds
        // for a block of kana and kanji, which holds 10 or 11); which are
        // not, only when some are not.
        auto member = [&units](unsigned at) {
          const unsigned unit = units[at];
          return SafeChars[unit >> 5] >> (unit & 31);  // in bit 0
        };
        std::uint64_t left = three;
        unsigned all = 1;
        do {
          for (int i = 0; i < 6; ++i) {
            all &= member(static_cast<unsigned>(_tzcnt_u64(left)));  // 64 when none is left
            left = _blsr_u64(left);
          }
        } while (left != 0);
        if ((all & 1) == 0) {
          for (unsigned some = three; some != 0; some = _blsr_u32(some)) {
            const unsigned k = _tzcnt_u32(some);
            outside |= (~member(k) & 1) << k;
          }
        }
      }
    }
    if (outside == 0) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), v);
      std::memcpy(out + 32, p + 32, 2);
      p += blockEnd;
      out += blockEnd;
      continue;
    }
    // Members between the others copied, the others written one by one.
    unsigned at = 0;
    for (;;) {
      const unsigned first = _tzcnt_u32(outside >> at << at);  // 32 when none is left
      const unsigned next = first < 32 ? first : blockEnd;
      CopyShort(out, p + at, next - at);
      out += next - at;
      if (next == blockEnd) {
        at = next;
        break;
      }
      const Byte* q = p + next;
      out = EncodeCharacter(q, out);
      at = static_cast<unsigned>(q - p);
      if (at >= 32) break;
    }
    p += at;
  }
  while (p != end) {
    const Byte* const run = SkipMemberRun(p, end);
    std::memcpy(out, p, static_cast<std::size_t>(run - p));
    out += run - p;
    p = run;
    if (p == end) break;
    out = EncodeCharacter(p, out);
  }
  return out;
}

#endif

char* DecodeReferencesUtf8(std::string_view line, char* out) {
#if REFKANJI_AVX2_KERNELS
  if (HasAvx512Kernels()) return DecodeReferencesUtf8Avx512(line, out);
  if (HasAvx2Kernels()) return DecodeReferencesUtf8Avx2(line, out);
#endif
  return DecodeReferencesUtf8Baseline(line, out);
}

char* EncodeReferencesUtf8(std::string_view line, char* out) {
#if REFKANJI_AVX2_KERNELS
  if (HasAvx512Kernels()) return EncodeReferencesUtf8Avx512(line, out);
  if (HasAvx2Kernels()) return EncodeReferencesUtf8Avx2(line, out);
#endif
  return EncodeReferencesUtf8Baseline(line, out);
}

char* DecodeReferencesUtf8Checked(std::string_view line, char* out) {
#if REFKANJI_AVX2_KERNELS
  if (HasAvx512Kernels()) return DecodeReferencesUtf8CheckedAvx512(line, out);
  if (HasAvx2Kernels()) return DecodeReferencesUtf8CheckedAvx2(line, out);
#endif
  return DecodeReferencesUtf8Baseline(line, out);
}

char* EncodeReferencesUtf8Checked(std::string_view line, char* out) {
#if REFKANJI_AVX2_KERNELS
  if (HasAvx512Kernels()) return EncodeReferencesUtf8CheckedAvx512(line, out);
  if (HasAvx2Kernels()) return EncodeReferencesUtf8CheckedAvx2(line, out);
#endif
  return EncodeReferencesUtf8Baseline(line, out);
}

}  // namespace refkanji
