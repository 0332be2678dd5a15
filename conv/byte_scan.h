// Fast scans over bytes, the building blocks of the UTF-8 byte path.
//
// Each has a plain byte loop beside it (the *Plain functions), which is
// what it must equal; the fuzz target of the byte path holds them equal.
// On x86-64 the scans use SSE2, part of every x86-64 processor; elsewhere
// (the 32-bit Windows build, for any 32-bit x86 processor) they test
// eight bytes at a time in a 64-bit word (the *Words functions). Both
// are compiled and fuzzed on x86-64. They are inline: they run between
// every two characters that are not plain ASCII, where a call would cost
// as much as the scan.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace refkanji {

// How many bytes at the start of [p, p + n) are below 80 (ASCII) and not
// `stop`, which is ASCII.
inline std::size_t AsciiPrefixPlain(const unsigned char* p, std::size_t n,
                                    unsigned char stop = 0x80) {
  std::size_t i = 0;
  while (i < n && p[i] < 0x80 && p[i] != stop) ++i;
  return i;
}

// How many bytes at the start of [p, p + n) are printable ASCII, 20..7E.
inline std::size_t PrintablePrefixPlain(const unsigned char* p, std::size_t n) {
  std::size_t i = 0;
  while (i < n && p[i] >= 0x20 && p[i] <= 0x7E) ++i;
  return i;
}

// True when the 15 bytes at p are five three-byte sequences with lead
// bytes E1..EC or EE..EF, each followed by two continuation bytes: the
// shape of most Japanese text, and always accepted UTF-8. (E0 and ED
// leads have more rules, and are left to the caller's general steps.)
// There must be 16 readable bytes at p.
inline bool FiveThreeByteFormsPlain(const unsigned char* p) {
  for (int k = 0; k < 15; k += 3) {
    const unsigned char lead = p[k];
    if ((lead & 0xF0) != 0xE0 || lead == 0xE0 || lead == 0xED) return false;
    if ((p[k + 1] & 0xC0) != 0x80 || (p[k + 2] & 0xC0) != 0x80) return false;
  }
  return true;
}

// The same scans eight bytes at a time in a 64-bit word, for processors
// without SSE2 (the 32-bit Windows build); they are what the *Plain
// loops say.
namespace byte_scan {

constexpr std::uint64_t kOnes = 0x0101010101010101ull;
constexpr std::uint64_t kHighs = 0x8080808080808080ull;

inline std::uint64_t Load8(const unsigned char* p) {
  std::uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return word;
}

// For a word of ASCII bytes: nonzero when some byte is below `n` (n at
// most 80), or equal to `b`.
inline std::uint64_t AnyBelow(std::uint64_t w, unsigned n) {
  return (w - kOnes * n) & ~w & kHighs;
}
inline std::uint64_t AnyEqual(std::uint64_t w, unsigned char b) {
  return AnyBelow(w ^ (kOnes * b), 1);
}

}  // namespace byte_scan

inline std::size_t AsciiPrefixWords(const unsigned char* p, std::size_t n,
                                    unsigned char stop = 0x80) {
  using namespace byte_scan;
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const std::uint64_t w = Load8(p + i);
    if ((w & kHighs) != 0 || (stop < 0x80 && AnyEqual(w, stop) != 0)) break;
  }
  return i + AsciiPrefixPlain(p + i, n - i, stop);
}

inline std::size_t PrintablePrefixWords(const unsigned char* p, std::size_t n) {
  using namespace byte_scan;
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const std::uint64_t w = Load8(p + i);
    // Any byte of 80 or more, below 20, or 7F (7F + 1 is the only 80).
    if ((w & kHighs) != 0 || AnyBelow(w, 0x20) != 0 || ((w + kOnes) & kHighs) != 0) break;
  }
  return i + PrintablePrefixPlain(p + i, n - i);
}

#if defined(__SSE2__)

inline bool FiveThreeByteForms(const unsigned char* p) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  auto mask = [](__m128i m) { return static_cast<unsigned>(_mm_movemask_epi8(m)) & 0x7FFFu; };
  const unsigned leads =
      mask(_mm_cmpeq_epi8(_mm_and_si128(v, _mm_set1_epi8(static_cast<char>(0xF0))),
                          _mm_set1_epi8(static_cast<char>(0xE0))));
  const unsigned continuations =
      mask(_mm_cmpeq_epi8(_mm_and_si128(v, _mm_set1_epi8(static_cast<char>(0xC0))),
                          _mm_set1_epi8(static_cast<char>(0x80))));
  const unsigned special =
      mask(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(0xE0))),
                        _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(0xED)))));
  // Leads at 0, 3, 6, 9, 12; continuation bytes everywhere else.
  return leads == 0x1249u && continuations == 0x6DB6u && special == 0;
}

inline std::size_t AsciiPrefix(const unsigned char* p, std::size_t n,
                               unsigned char stop = 0x80) {
  const __m128i stops = _mm_set1_epi8(static_cast<char>(stop));
  std::size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    // The high bit of a byte, or its equality with `stop`.
    const unsigned other = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_or_si128(v, _mm_cmpeq_epi8(v, stops))));
    if (other != 0) return i + static_cast<unsigned>(__builtin_ctz(other));
  }
  return i + AsciiPrefixPlain(p + i, n - i, stop);
}

inline std::size_t PrintablePrefix(const unsigned char* p, std::size_t n) {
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

inline bool FiveThreeByteForms(const unsigned char* p) { return FiveThreeByteFormsPlain(p); }

inline std::size_t AsciiPrefix(const unsigned char* p, std::size_t n,
                               unsigned char stop = 0x80) {
  return AsciiPrefixWords(p, n, stop);
}

inline std::size_t PrintablePrefix(const unsigned char* p, std::size_t n) {
  return PrintablePrefixWords(p, n);
}

#endif

}  // namespace refkanji
