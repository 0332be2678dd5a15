#include "codec/utf8_form.h"

#include <cstdint>
#include <cstring>

namespace refkanji {

namespace {

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }
bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// True when none of the eight bytes at `p` has its top bit set.
bool EightAscii(const unsigned char* p) {
  std::uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return (word & 0x8080808080808080ull) == 0;
}

// True when none of the four code units at `p` is above 7F.
bool FourAscii(const char16_t* p) { return ((p[0] | p[1] | p[2] | p[3]) & 0xFF80) == 0; }

// One reading of the bytes serves both decoding and checking: with
// kStore false nothing is written and `o` is left alone. Returns false at
// the first sequence outside the accepted forms; otherwise `o` ends up
// behind the last unit stored.
template <bool kStore>
bool ReadUtf8(std::string_view bytes, char16_t*& o) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const unsigned char* const end = p + bytes.size();
  auto put = [&o](unsigned unit) {
    if constexpr (kStore) *o++ = static_cast<char16_t>(unit);
  };
  while (p != end) {
    const unsigned char b0 = *p;
    const std::ptrdiff_t left = end - p;
    if (b0 < 0x80) {
      // Text that is ASCII here is likely ASCII for a while.
      if (left >= 8 && EightAscii(p)) {
        if constexpr (kStore) {
          for (int i = 0; i < 8; ++i) o[i] = p[i];
          o += 8;
        }
        p += 8;
        continue;
      }
      put(b0);
      p += 1;
    } else if (b0 >= 0xC2 && b0 <= 0xDF) {
      if (left < 2 || !IsContinuation(p[1])) return false;
      put(((b0 & 0x1Fu) << 6) | (p[1] & 0x3Fu));
      p += 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
      if (left < 3 || !IsContinuation(p[1]) || !IsContinuation(p[2])) return false;
      if (b0 == 0xE0 && p[1] < 0xA0) return false;  // overlong
      put(((b0 & 0x0Fu) << 12) | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3Fu));
      p += 3;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
      if (left < 4 || !IsContinuation(p[1]) || !IsContinuation(p[2]) ||
          !IsContinuation(p[3]))
        return false;
      if (b0 == 0xF0 && p[1] < 0x90) return false;  // overlong
      if (b0 == 0xF4 && p[1] > 0x8F) return false;  // beyond U+10FFFF
      const char32_t c = (char32_t{b0 & 0x07u} << 18) | (char32_t{p[1] & 0x3Fu} << 12) |
                         (char32_t{p[2] & 0x3Fu} << 6) | (p[3] & 0x3Fu);
      put(0xD800 + ((c - 0x10000) >> 10));
      put(0xDC00 + ((c - 0x10000) & 0x3FF));
      p += 4;
    } else {
      return false;  // stray continuation, C0, C1 or F5..FF
    }
  }
  return true;
}

}  // namespace

char* WriteUtf8(std::u16string_view text, char* out) {
  const char16_t* p = text.data();
  const char16_t* const end = p + text.size();
  while (p != end) {
    const char16_t unit = *p;
    if (unit < 0x80) {
      if (end - p >= 4 && FourAscii(p)) {
        for (int i = 0; i < 4; ++i) out[i] = static_cast<char>(p[i]);
        out += 4;
        p += 4;
        continue;
      }
      *out++ = static_cast<char>(unit);
      ++p;
      continue;
    }
    ++p;
    if (unit < 0x800) {
      *out++ = static_cast<char>(0xC0 | (unit >> 6));
      *out++ = static_cast<char>(0x80 | (unit & 0x3F));
    } else if (IsHighSurrogate(unit) && p != end && IsLowSurrogate(*p)) {
      const char32_t c =
          0x10000 + ((char32_t{unit} - 0xD800) << 10) + (char32_t{*p++} - 0xDC00);
      *out++ = static_cast<char>(0xF0 | (c >> 18));
      *out++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      *out++ = static_cast<char>(0x80 | (c & 0x3F));
    } else {
      *out++ = static_cast<char>(0xE0 | (unit >> 12));
      *out++ = static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
      *out++ = static_cast<char>(0x80 | (unit & 0x3F));
    }
  }
  return out;
}

void AppendUtf8(std::u16string_view text, std::string& out) {
  const std::size_t old = out.size();
  out.resize(old + kMaxUtf8BytesPerUnit * text.size());
  char* end = WriteUtf8(text, out.data() + old);
  out.resize(static_cast<std::size_t>(end - out.data()));
}

bool DecodeUtf8(std::string_view bytes, std::u16string& out) {
  out.resize(bytes.size());  // never more code units than bytes
  char16_t* end = out.data();
  if (!ReadUtf8<true>(bytes, end)) return false;
  out.resize(static_cast<std::size_t>(end - out.data()));
  return true;
}

bool IsUtf8Form(std::string_view bytes) {
  char16_t* unused = nullptr;
  return ReadUtf8<false>(bytes, unused);
}

}  // namespace refkanji
