// Step 3 with AVX2, for a repertoire of printable ASCII only with no
// surrogate half: the line taken 32 bytes at a time. A vector whose
// characters are all printable ASCII or members in three bytes is copied
// whole; in any other, the members between the rest are copied and the
// rest written as references. Only the leads of three-byte characters
// are looked up in the repertoire, six a round.
//
// The worked example followed through the stages below: a vector whose
// first twelve bytes are "ab", あ, a TAB, é, ｱ and "c", the rest "c":
//   byte   0  1  2  3  4  5  6  7  8  9  10 11
//          61 62 E3 81 82 09 C3 A9 EF BD B1 63
#include "bytepath/kernels/avx2/utf8_avx2.h"

#if REFKANJI_X86_KERNELS

#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "bytepath/utf8_reference_steps.h"
#include "codec/safe_chars.h"

namespace refkanji {

namespace {

constexpr unsigned kVectorBytes = 32;
// Vectors are taken while this many bytes are left: a vector's loads and
// the character begun at its end reach at most 3 bytes past it, and the
// output has capacity for 34 bytes wherever 5 bytes of input are left.
constexpr std::ptrdiff_t kVectorsWhileLeft = 36;
// Adding kPrintableShift moves 20..7E to 80..DE, the bottom of the signed
// byte range: above kPrintableLimit lie the control characters, 7F and
// the bytes from 80.
constexpr char kPrintableShift = 0x60;
constexpr char kPrintableLimit = static_cast<char>(0xDE);

// Where the characters of a vector start that the bytes alone show are
// not written as they stand, and where its three-byte characters start.
struct VectorClasses {
  unsigned outside;  // control characters and 7F, leads of two or four bytes
  unsigned three;    // leads of three bytes, members or not
  unsigned end;      // 32, or past a three-byte character the vector's end cuts
};

// Stage 1. In the example: outside 5 (TAB) and 6 (é), three 2 (あ) and 8
// (ｱ), end 32.
[[gnu::always_inline]] REFKANJI_AVX2 inline VectorClasses ClassifyVector(__m256i v) {
  const auto high = static_cast<unsigned>(_mm256_movemask_epi8(v));
  const __m256i shifted = _mm256_add_epi8(v, _mm256_set1_epi8(kPrintableShift));
  const auto notPrintable = static_cast<unsigned>(
      _mm256_movemask_epi8(_mm256_cmpgt_epi8(shifted, _mm256_set1_epi8(kPrintableLimit))));
  VectorClasses c{notPrintable & ~high, 0, kVectorBytes};
  if (high == 0) return c;
  const __m256i threeLead = _mm256_set1_epi8(static_cast<char>(0xE0));
  const __m256i leadFloor = _mm256_set1_epi8(static_cast<char>(0xC0));
  c.three = static_cast<unsigned>(_mm256_movemask_epi8(
      _mm256_cmpeq_epi8(_mm256_and_si256(v, _mm256_set1_epi8(static_cast<char>(0xF0))), threeLead)));
  const auto leads = static_cast<unsigned>(
      _mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_max_epu8(v, leadFloor), v)));
  c.outside |= leads & ~c.three;
  // A three-byte character cut by the vector's end goes with it.
  c.end += (c.three >> 30 & 1) + (c.three >> 31) * 2;
  return c;
}

// The bytes under `mask`, their 8-byte quarters in the order 0 2 1 3.
REFKANJI_AVX2 inline __m256i QuartersInHalves(__m256i bytes, __m256i mask) {
  return _mm256_permute4x64_epi64(_mm256_and_si256(bytes, mask), 0xD8);  // 0 2 1 3
}

// (second, first) pairs weighed 1 and 64, moved up by six bits, the third
// bytes' bits below.
REFKANJI_AVX2 inline __m256i UnitsOf(__m256i pairs, __m256i thirds) {
  const __m256i weights = _mm256_set1_epi16(0x4001);  // 1 for the second byte, 64 for the first
  return _mm256_or_si256(_mm256_slli_epi16(_mm256_maddubs_epi16(pairs, weights), 6), thirds);
}

// Stage 2: the code unit of the three-byte sequence that would start at
// each of the 32 bytes at p, into units[0..31], made for all at once:
// the low four bits of each byte and the low six of the two behind it,
// (second, first) pairs weighed 1 and 64, moved up by six bits, and the
// third byte's six in the bits below. The unpacking works in the halves
// of the vectors, so their 8-byte quarters are put in the order 0 2 1 3
// first; the low unpacking then gives bytes 0..15, the high one 16..31.
// In the example, at byte 2: first 3, second 01, third 02, unit
// (01 + 3 x 64) << 6 | 02 = 3042; at byte 8: FF71.
[[gnu::always_inline]] REFKANJI_AVX2 inline void ThreeByteUnits(const Byte* p, __m256i v,
                                                                std::uint16_t* units) {
  const __m256i low4 = _mm256_set1_epi8(0x0F);
  const __m256i low6 = _mm256_set1_epi8(0x3F);
  const __m256i first = QuartersInHalves(v, low4);
  const __m256i second =
      QuartersInHalves(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 1)), low6);
  const __m256i third =
      QuartersInHalves(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 2)), low6);
  const __m256i zero = _mm256_setzero_si256();
  _mm256_store_si256(reinterpret_cast<__m256i*>(units),
                     UnitsOf(_mm256_unpacklo_epi8(second, first), _mm256_unpacklo_epi8(third, zero)));
  _mm256_store_si256(reinterpret_cast<__m256i*>(units + 16),
                     UnitsOf(_mm256_unpackhi_epi8(second, first), _mm256_unpackhi_epi8(third, zero)));
}

// Stage 3: which of the three-byte leads `three` are not members, their
// units in units[0..31] and units[64] a space. Whether all are members
// is found six lookups a round, those past the last lead reading the
// unit at 64, so that the number of rounds, not of leads, decides the
// loop's branch (two rounds for a vector of kana and kanji, which holds
// 10 or 11); which are not, only when some are not. In the example: 8.
[[gnu::always_inline]] REFKANJI_AVX2 inline unsigned NonMembers(unsigned three,
                                                                const std::uint16_t* units,
                                                                const std::uint32_t* words) {
  auto member = [&](unsigned at) {
    const unsigned unit = units[at];
    return words[unit >> 5] >> (unit & 31);  // in bit 0
  };
  std::uint64_t left = three;
  unsigned all = 1;
  do {
    for (int i = 0; i < 6; ++i) {
      all &= member(static_cast<unsigned>(_tzcnt_u64(left)));  // 64 when none is left
      left = _blsr_u64(left);
    }
  } while (left != 0);
  if ((all & 1) != 0) return 0;
  unsigned outside = 0;
  for (unsigned some = three; some != 0; some = _blsr_u32(some)) {
    const unsigned k = _tzcnt_u32(some);
    outside |= (~member(k) & 1) << k;
  }
  return outside;
}

// Step 3 for the character at p, in a checked line, where a run of
// members stopped: written as itself when a member, else as references.
// The repertoire has no surrogate half.
inline char* EncodeCharacter(const Byte*& p, char* out, const SafeChars& safeChars) {
  const Byte lead = *p;
  const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  if (length < 4) {
    const std::uint32_t unit = UnitOf(p, length);
    if (safeChars.IsSafeChar(static_cast<char16_t>(unit))) {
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

// Stage 4, for a vector with characters outside: the members between them
// copied, they written one by one. Returns how many bytes of the line it
// took: up to c.end, or past a character that ends beyond. In the
// example: bytes 0..4 copied, "&#x0009;", "&#x00E9;", "&#xFF71;", bytes
// 11..31 copied; 32.
REFKANJI_AVX2 inline unsigned WriteMixedVector(const Byte* p, unsigned outside, unsigned end,
                                               const SafeChars& safeChars, char*& out) {
  unsigned at = 0;
  for (;;) {
    const unsigned first = _tzcnt_u32(outside >> at << at);  // 32 when none is left
    const unsigned next = first < kVectorBytes ? first : end;
    CopyShort(out, p + at, next - at);
    out += next - at;
    if (next == end) return next;
    const Byte* q = p + next;
    out = EncodeCharacter(q, out, safeChars);
    at = static_cast<unsigned>(q - p);
    if (at >= kVectorBytes) return at;
  }
}

}  // namespace

REFKANJI_AVX2 char* EncodeReferencesUtf8CheckedAvx2(std::string_view line, char* out,
                                                    const SafeChars& safeChars) {
  const std::uint32_t* const words = safeChars.Words().data();
  line = WithoutByteOrderMark(line);
  const auto* p = reinterpret_cast<const Byte*>(line.data());
  const Byte* const end = p + line.size();
  alignas(32) std::uint16_t units[65] = {};
  units[64] = u' ';
  while (end - p >= kVectorsWhileLeft) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    VectorClasses c = ClassifyVector(v);
    if (c.three != 0) {
      ThreeByteUnits(p, v, units);
      c.outside |= NonMembers(c.three, units, words);
    }
    if (c.outside == 0) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), v);
      std::memcpy(out + kVectorBytes, p + kVectorBytes, 2);
      p += c.end;
      out += c.end;
      continue;
    }
    p += WriteMixedVector(p, c.outside, c.end, safeChars, out);
  }
  while (p != end) {
    const Byte* const run = SkipMemberRun(p, end, words);
    std::memcpy(out, p, static_cast<std::size_t>(run - p));
    out += run - p;
    p = run;
    if (p == end) break;
    out = EncodeCharacter(p, out, safeChars);
  }
  return out;
}

}  // namespace refkanji

#endif
