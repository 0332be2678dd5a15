#include "conv/byte_scan.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace refkanji {

std::size_t AsciiPrefixPlain(const unsigned char* p, std::size_t n) {
  std::size_t i = 0;
  while (i < n && p[i] < 0x80) ++i;
  return i;
}

std::size_t PrintablePrefixPlain(const unsigned char* p, std::size_t n) {
  std::size_t i = 0;
  while (i < n && p[i] >= 0x20 && p[i] <= 0x7E) ++i;
  return i;
}

#if defined(__SSE2__)

std::size_t AsciiPrefix(const unsigned char* p, std::size_t n) {
  std::size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const unsigned high = static_cast<unsigned>(_mm_movemask_epi8(v));
    if (high != 0) return i + static_cast<unsigned>(__builtin_ctz(high));
  }
  return i + AsciiPrefixPlain(p + i, n - i);
}

std::size_t PrintablePrefix(const unsigned char* p, std::size_t n) {
  // Adding 60 moves 20..7E to 80..DE, the bottom of the signed byte range,
  // so one signed comparison with DF tells printable bytes from the rest.
  const __m128i shift = _mm_set1_epi8(0x60);
  const __m128i limit = _mm_set1_epi8(static_cast<char>(0xDF));
  std::size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const __m128i printable = _mm_cmplt_epi8(_mm_add_epi8(v, shift), limit);
    const unsigned other = ~static_cast<unsigned>(_mm_movemask_epi8(printable)) & 0xFFFFu;
    if (other != 0) return i + static_cast<unsigned>(__builtin_ctz(other));
  }
  return i + PrintablePrefixPlain(p + i, n - i);
}

#else

namespace {

constexpr std::uint64_t kOnes = 0x0101010101010101ull;
constexpr std::uint64_t kHighs = 0x8080808080808080ull;

std::uint64_t Load8(const unsigned char* p) {
  std::uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return word;
}

// Nonzero when some byte of `w` is below `n` (n at most 80).
std::uint64_t AnyBelow(std::uint64_t w, unsigned n) { return (w - kOnes * n) & ~w & kHighs; }

}  // namespace

std::size_t AsciiPrefix(const unsigned char* p, std::size_t n) {
  std::size_t i = 0;
  while (i + 8 <= n && (Load8(p + i) & kHighs) == 0) i += 8;
  return i + AsciiPrefixPlain(p + i, n - i);
}

std::size_t PrintablePrefix(const unsigned char* p, std::size_t n) {
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const std::uint64_t w = Load8(p + i);
    // Any byte of 80 or more, below 20, or 7F (7F + 1 is the only 80).
    if ((w & kHighs) != 0 || AnyBelow(w, 0x20) != 0 || ((w + kOnes) & kHighs) != 0) break;
  }
  return i + PrintablePrefixPlain(p + i, n - i);
}

#endif

}  // namespace refkanji
