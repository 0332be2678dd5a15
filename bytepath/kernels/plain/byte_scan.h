// Fast scans over bytes, the building blocks of the plain tier of the
// UTF-8 byte path (and of the AVX2 encoder's last bytes).
//
// Each has a plain byte loop beside it (the *Plain functions), which is
// what it must equal; the fuzz target of the byte path holds them equal.
// On x86-64 the scans use SSE2, part of every x86-64 processor; elsewhere
// (the 32-bit Windows build, arm64) they test eight bytes at a time in a
// 64-bit word (the *Words functions). Both are compiled and fuzzed on
// x86-64. They are inline: they run between every two characters that
// are not plain ASCII, where a call would cost as much as the scan.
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

// Which ASCII bytes a plain run takes (see PlainRunPlain).
enum class RunAscii {
  kButAmpersand,  // 00..7F but "&", where a reference may start
  kPrintable,     // 20..7E
};

template <RunAscii kind>
inline bool IsRunAscii(unsigned char b) {
  return kind == RunAscii::kButAmpersand ? b < 0x80 && b != '&' : b >= 0x20 && b <= 0x7E;
}

// A lead byte E1..EC or EE..EF: its sequence is accepted with any two
// continuation bytes and is never a surrogate half.
inline bool IsPlainLead(unsigned char b) { return (b & 0xF0) == 0xE0 && b != 0xE0 && b != 0xED; }
inline bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// How many bytes at the start of [p, p + n), n at most 16, are a plain
// run: ASCII bytes of `kind` and whole three-byte sequences with a plain
// lead byte. `leads` gets bit k for each sequence starting at p[k]. The
// run ends on a character boundary, before the first byte that is
// neither (or a sequence that does not end within the n bytes).
template <RunAscii kind>
inline unsigned PlainRunPlain(const unsigned char* p, unsigned n, unsigned& leads) {
  unsigned i = 0;
  leads = 0;
  while (i < n) {
    if (IsRunAscii<kind>(p[i])) {
      ++i;
    } else if (i + 3 <= n && IsPlainLead(p[i]) && IsContinuation(p[i + 1]) &&
               IsContinuation(p[i + 2])) {
      leads |= 1u << i;
      i += 3;
    } else {
      break;
    }
  }
  return i;
}

// The same scans eight bytes at a time in a 64-bit word, for processors
// without SSE2 (the 32-bit Windows build, arm64); they are what the
// *Plain loops say.
namespace byte_scan {

constexpr std::uint64_t kOnes = 0x0101010101010101ull;
constexpr std::uint64_t kHighs = 0x8080808080808080ull;

inline std::uint64_t Load8(const unsigned char* p) {
  std::uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return word;
}

// For a word of ASCII bytes: nonzero when some byte is below `n` (n at
// most 80), or equal to `b`. The test for equality holds for any bytes:
// below 1 is the exact test for a zero byte.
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

// PlainRunPlain over 16 bytes, its ASCII taken eight bytes at a time.
template <RunAscii kind>
inline unsigned PlainRunWords(const unsigned char* p, unsigned& leads) {
  const auto ascii = static_cast<unsigned>(kind == RunAscii::kButAmpersand
                                               ? AsciiPrefixWords(p, 16, '&')
                                               : PrintablePrefixWords(p, 16));
  leads = 0;
  if (ascii == 16) return 16;
  const unsigned rest = PlainRunPlain<kind>(p + ascii, 16 - ascii, leads);
  leads <<= ascii;
  return ascii + rest;
}

#if defined(__SSE2__)

// PlainRunPlain over the 16 bytes at p, in one step: masks of the ASCII
// bytes outside `kind`, the plain leads and the continuation bytes; the
// continuation bytes must be exactly the two behind each lead.
template <RunAscii kind>
inline unsigned PlainRun(const unsigned char* p, unsigned& leads) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  auto bytes = [](int b) { return _mm_set1_epi8(static_cast<char>(b)); };
  // Bytes that are neither ASCII of `kind`, nor lead, nor continuation.
  __m128i other;
  if constexpr (kind == RunAscii::kButAmpersand) {
    other = _mm_cmpeq_epi8(v, bytes('&'));
  } else {
    // Adding 60 moves 20..7E to 80..DE, the bottom of the signed range,
    // so one signed comparison tells printable bytes from the rest; the
    // bytes from 80 up are told apart below.
    other = _mm_cmpgt_epi8(_mm_add_epi8(v, bytes(0x60)), bytes(0xDE));
  }
  // All ASCII, as in runs of English text: no sequence to look at.
  if (_mm_movemask_epi8(v) == 0) {
    leads = 0;
    return static_cast<unsigned>(__builtin_ctz(static_cast<unsigned>(_mm_movemask_epi8(other)) | 0x10000u));
  }
  if constexpr (kind == RunAscii::kPrintable)
    other = _mm_andnot_si128(_mm_cmplt_epi8(v, _mm_setzero_si128()), other);
  const __m128i leadV = _mm_andnot_si128(
      _mm_or_si128(_mm_cmpeq_epi8(v, bytes(0xE0)), _mm_cmpeq_epi8(v, bytes(0xED))),
      _mm_cmpeq_epi8(_mm_and_si128(v, bytes(0xF0)), bytes(0xE0)));
  const __m128i continuationV = _mm_cmpeq_epi8(_mm_and_si128(v, bytes(0xC0)), bytes(0x80));
  const auto lead = static_cast<unsigned>(_mm_movemask_epi8(leadV));
  const auto continuation = static_cast<unsigned>(_mm_movemask_epi8(continuationV));
  // Five whole sequences and the lead of a sixth, as in runs of kana
  // and kanji.
  if (lead == 0x9249u && continuation == 0x6DB6u) {
    leads = 0x1249u;
    return 15;
  }
  // From 80 up: neither a plain lead nor a continuation byte.
  other = _mm_or_si128(other, _mm_andnot_si128(_mm_or_si128(leadV, continuationV),
                                               _mm_cmplt_epi8(v, _mm_setzero_si128())));
  const unsigned expected = ((lead << 1) | (lead << 2)) & 0xFFFFu;
  const unsigned problem = static_cast<unsigned>(_mm_movemask_epi8(other)) |
                           (continuation ^ expected) | 0x10000u;
  unsigned n = static_cast<unsigned>(__builtin_ctz(problem));
  // Up to the first problem every byte is right; a lead in the last two
  // places before it has its sequence cut, so the run ends before it.
  const unsigned before = (1u << n) - 1;
  const unsigned cut = lead & (before ^ (before >> 2));
  if (cut != 0) n = static_cast<unsigned>(__builtin_ctz(cut));
  leads = lead & ((1u << n) - 1);
  return n;
}

// The same for fewer than 16 bytes: a copy padded with FF, which no run
// takes.
template <RunAscii kind>
inline unsigned PlainRunShort(const unsigned char* p, unsigned n, unsigned& leads) {
  unsigned char padded[16];
  std::memset(padded, 0xFF, sizeof padded);
  std::memcpy(padded, p, n);
  return PlainRun<kind>(padded, leads);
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

#else

template <RunAscii kind>
inline unsigned PlainRun(const unsigned char* p, unsigned& leads) {
  return PlainRunWords<kind>(p, leads);
}

template <RunAscii kind>
inline unsigned PlainRunShort(const unsigned char* p, unsigned n, unsigned& leads) {
  return PlainRunPlain<kind>(p, n, leads);
}

inline std::size_t AsciiPrefix(const unsigned char* p, std::size_t n,
                               unsigned char stop = 0x80) {
  return AsciiPrefixWords(p, n, stop);
}

#endif

}  // namespace refkanji
