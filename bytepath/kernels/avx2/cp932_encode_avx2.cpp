// Step 3 of the CP932 byte path with AVX2, for a repertoire of printable
// ASCII and more: the line taken 32 bytes at a time. With such a
// repertoire, every character written as itself takes as many bytes in
// CP932 as in UTF-8 or one fewer: printable ASCII is itself, and every
// other member the code page carries is a pair (a member it carries as a
// single byte, half-width katakana in a test's repertoire, is written on
// its own). So where each character's bytes go follows from the UTF-8
// bytes alone: the pair replaces the first two bytes of a two- or
// three-byte form, and the third byte of a three-byte form is dropped.
// The code units of the 32 bytes are computed at once; the pairs of the
// leads are looked up one after another, a few to a round, with no
// branch on what they find; and the kept bytes are packed eight at a time
// with a shuffle. A character written as a reference (outside the
// repertoire, not carried, or in four bytes) cuts the packing: it takes a
// branch, and its reference is put between the packed runs, as one word
// where it is one unit. Each vector is written only once the next one's
// lookups are made, so that those branches, and the load that reads the
// lookups back as a vector, wait on lookups made a vector earlier, not on
// the ones just issued. The line's last bytes are copied
// to a padded buffer and taken the same way. Where the repertoire is not
// of that shape, the plain step takes the line.
//
// The plain step branches on every change between ASCII, pairs and
// references, which mixed text makes often, and most of its time goes on
// the branches guessed wrong.
//
// The worked example followed through the stages below: a vector whose
// first ten bytes are "ab", あ, é, "c", 漢, the rest "d":
//   byte   0  1  2  3  4  5  6  7  8  9  10
//          61 62 E3 81 82 C3 A9 63 E6 BC A2
#include "bytepath/kernels/avx2/cp932_avx2.h"

#if REFKANJI_X86_KERNELS

#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "bytepath/kernels/cp932_unit_writing.h"
#include "bytepath/kernels/plain/cp932_plain.h"
#include "bytepath/kernels/reference_word.h"
#include "bytepath/utf8_reference_steps.h"
#include "codec/cp932_table.h"
#include "codec/safe_chars.h"

namespace refkanji {

namespace {

constexpr unsigned kVectorBytes = 32;
// Vectors are taken in the line while this many bytes are left: the
// loads at +1 and +2 reach 2 bytes past a vector, and the output has room
// for the stores of PutVector.
constexpr std::ptrdiff_t kVectorsWhileLeft = kVectorBytes + 2;
// The line's last bytes, fewer than kVectorsWhileLeft, with zeros past
// them as far as the loads of a vector that starts in them reach.
constexpr std::size_t kTailBytes = 3 * kVectorBytes;

// For each mask of 8 bits, the places of its set bits in order, one to a
// byte, the first lowest: the shuffle that packs the kept bytes of 8.
struct PackShuffles {
  std::uint64_t of[256];
  constexpr PackShuffles() : of() {
    for (unsigned mask = 0; mask < 256; ++mask) {
      unsigned n = 0;
      for (unsigned b = 0; b < 8; ++b)
        if ((mask >> b & 1) != 0) of[mask] |= std::uint64_t{b} << (8 * n++);
    }
  }
};
inline constexpr PackShuffles kPack;

REFKANJI_AVX2 inline __m256i Load(const Byte* at) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
}

REFKANJI_AVX2 inline std::uint32_t Mask(__m256i v) {
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(v));
}

// Where the printable ASCII bytes of `v` are: 20..7E moved to 80..DE,
// the bottom of the signed range.
REFKANJI_AVX2 inline std::uint32_t PrintableOf(__m256i v) {
  const __m256i shifted = _mm256_add_epi8(v, _mm256_set1_epi8(0x60));
  return Mask(_mm256_cmpgt_epi8(_mm256_set1_epi8(static_cast<char>(0xDF)), shifted));
}

// The bytes of half `h` of a vector, one in each 16-bit word.
REFKANJI_AVX2 inline __m256i WordsOfHalf(__m256i v, int h) {
  return _mm256_cvtepu8_epi16(h == 0 ? _mm256_castsi256_si128(v) : _mm256_extracti128_si256(v, 1));
}

// The code unit of the two- or three-byte form that would start at each
// byte of half `h` of `v0` (`v1`, `v2`: the same one and two bytes on),
// as 16-bit words: a three-byte one where the byte is E0..FF, a two-byte
// one elsewhere. In the example: 3042 at 2, 00E9 at 5, 6F22 at 8.
REFKANJI_AVX2 inline __m256i UnitsOfHalf(__m256i v0, __m256i v1, __m256i v2, int h) {
  const __m256i low5 = _mm256_set1_epi16(0x1F);
  const __m256i low6 = _mm256_set1_epi16(0x3F);
  const __m256i b0 = WordsOfHalf(v0, h);
  const __m256i second = _mm256_and_si256(WordsOfHalf(v1, h), low6);
  const __m256i third = _mm256_and_si256(WordsOfHalf(v2, h), low6);
  const __m256i two = _mm256_or_si256(_mm256_slli_epi16(_mm256_and_si256(b0, low5), 6), second);
  const __m256i three = _mm256_or_si256(
      _mm256_or_si256(_mm256_slli_epi16(b0, 12), _mm256_slli_epi16(second, 6)), third);
  return _mm256_blendv_epi8(two, three, _mm256_cmpgt_epi16(b0, _mm256_set1_epi16(0xDF)));
}

// UnitsOfHalf for both halves, into units[0..31].
REFKANJI_AVX2 inline void UnitsAt(__m256i v0, __m256i v1, __m256i v2, std::uint16_t* units) {
  _mm256_store_si256(reinterpret_cast<__m256i*>(units), UnitsOfHalf(v0, v1, v2, 0));
  _mm256_store_si256(reinterpret_cast<__m256i*>(units + 16), UnitsOfHalf(v0, v1, v2, 1));
}

// Writes the character at p, of a checked line, as its bytes or as
// references, and moves p past it.
inline char* PutCharacter(const Byte*& p, char* out, const SafeChars& safeChars) {
  const Byte lead = *p;
  if (lead < 0x80) {
    ++p;
    return PutAscii(lead, out, safeChars);
  }
  const int length = lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  out = PutWideCharacter(p, length, out, safeChars);
  p += length;
  return out;
}

// Looks up the units (UnitsAt's, with room for one more) at the `leads`
// below `end` of a vector in what the repertoire's members are written as
// (SafeChars::Cp932Written), storing what each finds at its lead's place
// in `pairs`. Four a round, those past the last lead at 32 (tzcnt of
// nothing), so that the loop's branch follows the rounds, which vary less
// than the leads. In the example: 82 A0 at 2, nothing at 5 (é is not
// carried), 8A BF at 8.
REFKANJI_AVX2 inline void LookUpPairs(std::uint16_t* units, std::uint32_t leads, unsigned end,
                                      const std::uint16_t* written, Byte* pairs) {
  // units[32] and pairs[32..33] take the lookups past the last lead.
  units[kVectorBytes] = 0;
  std::uint32_t todo = leads & _bzhi_u32(~0u, end);
  if (todo != 0) {
    do {
      for (int i = 0; i < 4; ++i) {
        const unsigned k = _tzcnt_u32(todo);
        todo = _blsr_u32(todo);
        std::memcpy(pairs + k, written + units[k], sizeof *written);
      }
    } while (todo != 0);
  }
}

// Writes the bytes under `kept`, which lie from `from` up to `upTo`, of
// the 32 of `placed`, packed eight at a time: each store is 8 bytes, the
// bytes past those kept covered by later writes or lying past the end.
// With kTail, only the stores of the eights that hold some of those
// bytes are made.
template <bool kTail>
[[gnu::always_inline]] REFKANJI_AVX2 inline char* PutKept(__m256i placed, std::uint32_t kept,
                                                          unsigned from, unsigned upTo, char* out) {
  for (unsigned c = 0; c < 4; ++c) {
    if (kTail && (8 * c >= upTo || 8 * c + 8 <= from)) continue;
    const std::uint32_t mask = kept >> (8 * c) & 0xFF;
    const __m128i half =
        c < 2 ? _mm256_castsi256_si128(placed) : _mm256_extracti128_si256(placed, 1);
    const std::uint64_t shuffle = kPack.of[mask] + (c & 1 ? 0x0808080808080808ull : 0);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out),
                     _mm_shuffle_epi8(half, _mm_cvtsi64_si128(static_cast<long long>(shuffle))));
    out += _mm_popcnt_u32(mask);
  }
  return out;
}

// The bytes from `from` up to `upTo`.
REFKANJI_AVX2 inline std::uint32_t Between(unsigned from, unsigned upTo) {
  return _bzhi_u32(~0u, upTo) & ~_bzhi_u32(~0u, from);
}

// A vector's characters looked up, ready to be written. What the lookups
// found is read back as a vector only when the vector is written: read
// at once, the load would wait until the lookups' small stores reach the
// cache, as it spans several of them.
struct LookedUpVector {
  alignas(32) std::uint16_t units[kVectorBytes + 1];  // UnitsAt's, and room for one more
  alignas(32) Byte pairs[kVectorBytes + 2];           // LookUpPairs'
  __m256i v0;                                         // the vector's bytes
  const Byte* p;                                      // where they lie
  std::uint32_t leads;    // of the forms the vector writes, the two- and three-byte ones
  std::uint32_t kept;     // the bytes written
  std::uint32_t outside;  // leads of the characters the bytes alone show are written on their own
  std::uint32_t fours;    // leads of four-byte forms
  unsigned end;           // the bytes whose characters the vector writes
};

// Looks up the characters that start in the first `valid` of the 32 bytes
// at p (all where 32 or more) and end in the vector, and a character
// written as a reference that starts in it, into `v`; returns how many
// bytes of the line they take.
template <bool kTail>
[[gnu::always_inline]] REFKANJI_AVX2 inline unsigned LookUpVector(const Byte* p, unsigned valid,
                                                                  const std::uint16_t* written,
                                                                  LookedUpVector& v) {
  const __m256i v0 = Load(p);
  const std::uint32_t printable = PrintableOf(v0);
  const std::uint32_t ascii = ~Mask(v0);
  // C0..FF, E0..EF and F0..FF.
  const std::uint32_t leads =
      Mask(_mm256_cmpeq_epi8(_mm256_max_epu8(v0, _mm256_set1_epi8(static_cast<char>(0xC0))), v0));
  const std::uint32_t threes =
      Mask(_mm256_cmpeq_epi8(_mm256_and_si256(v0, _mm256_set1_epi8(static_cast<char>(0xF0))),
                             _mm256_set1_epi8(static_cast<char>(0xE0))));
  const std::uint32_t fours =
      Mask(_mm256_cmpeq_epi8(_mm256_max_epu8(v0, _mm256_set1_epi8(static_cast<char>(0xF0))), v0));
  // A two- or three-byte form the vector's end cuts is left to the next.
  unsigned end = kVectorBytes - (leads >> 31) - 2 * (threes >> 30 & 1);
  if (kTail && valid < end) end = valid;
  // Stage 1: the units and their pairs.
  UnitsAt(v0, Load(p + 1), Load(p + 2), v.units);
  const std::uint32_t within = _bzhi_u32(~0u, end);
  LookUpPairs(v.units, leads, end, written, v.pairs);
  v.v0 = v0;
  v.p = p;
  v.leads = leads & within;
  // The third bytes of three-byte forms are dropped.
  v.kept = ~(threes << 2);
  v.outside = ((ascii & ~printable) | fours) & within;
  v.fours = fours;
  v.end = end;
  // A four-byte form is written whole, wherever the vector's end cuts it.
  const std::uint32_t foursIn = fours & _bzhi_u32(~0u, end);
  if (foursIn == 0) return end;
  const unsigned past = kVectorBytes + 3 - static_cast<unsigned>(__builtin_clz(foursIn));
  return past > end ? past : end;
}

// Stage 2: writes a looked-up vector: the bytes, the pairs in place of
// the bytes beyond ASCII and the third bytes of three-byte forms dropped,
// up to each character written on its own, and that one. In the example:
// 61 62 82 A0, "&#x00E9;", 63 8A BF 64 ... Each such character is a
// branch, never a select; the branch waits on lookups made a vector
// earlier, as the caller writes each vector only after looking up the
// next. Without kTail its stores reach at most 8 x 33 bytes past `out`,
// for which the 34 bytes the line has left make room; with kTail, at
// most 8 bytes for each of the `valid` bytes.
template <bool kTail>
[[gnu::always_inline]] REFKANJI_AVX2 inline char* PutVector(const LookedUpVector& v,
                                                            const SafeChars& safeChars, char* out) {
  const __m256i found = _mm256_load_si256(reinterpret_cast<const __m256i*>(v.pairs));
  // A member the code page carries as a pair: a lead byte, never 0, where
  // a single byte or a reference leaves 0. A single byte comes second,
  // after a 0.
  const std::uint32_t none = Mask(_mm256_cmpeq_epi8(found, _mm256_setzero_si256()));
  const std::uint32_t alone = v.fours | (v.leads & none & ~none >> 1);
  // The bytes, each pair in place of its form's first two.
  const __m256i placed = _mm256_blendv_epi8(v.v0, found, v.v0);
  std::uint32_t outside = v.outside | (v.leads & none);
  unsigned from = 0;
  while (outside != 0) {
    const unsigned stop = _tzcnt_u32(outside);
    out = PutKept<kTail>(placed, v.kept & Between(from, stop), from, stop, out);
    const unsigned lead = v.p[stop];
    if ((alone >> stop & 1) != 0) [[unlikely]] {
      const Byte* at = v.p + stop;
      out = PutCharacter(at, out, safeChars);
      from = static_cast<unsigned>(at - v.p);
    } else {
      // One unit as a reference, with no branch on its form.
      const std::uint32_t unit = lead < 0x80 ? lead : v.units[stop];
      const std::uint64_t text = ReferenceWord(unit);
      std::memcpy(out, &text, sizeof text);
      out += sizeof text;
      from = stop + 1 + (lead >= 0xC0) + (lead >= 0xE0);
    }
    outside &= ~_bzhi_u32(~0u, from);
  }
  if (from >= v.end) return out;
  return PutKept<kTail>(placed, v.kept & Between(from, v.end), from, v.end, out);
}

}  // namespace

REFKANJI_AVX2 char* EncodeReferencesCp932CheckedAvx2(std::string_view line, char* out,
                                                     const SafeChars& safeChars) {
  // ASCII is copied as it stands only where the repertoire holds exactly
  // its printable part (a test's own may not).
  if (!safeChars.PrintableAsciiOnly())
    return EncodeReferencesCp932CheckedPlain(line, out, safeChars);
  const std::uint16_t* const written = safeChars.Cp932Written();
  line = WithoutByteOrderMark(line);
  const auto* p = reinterpret_cast<const Byte*>(line.data());
  const Byte* const end = p + line.size();
  // Two vectors, so that one is written while the next is looked up.
  LookedUpVector vectors[2];
  LookedUpVector* held = nullptr;
  LookedUpVector* next = &vectors[0];
  while (end - p >= kVectorsWhileLeft) {
    const __m256i v = Load(p);
    if (PrintableOf(v) == ~0u) {
      if (held) out = PutVector<false>(*held, safeChars, out);
      held = nullptr;
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), v);
      p += kVectorBytes;
      out += kVectorBytes;
      continue;
    }
    p += LookUpVector<false>(p, kVectorBytes, written, *next);
    if (held) out = PutVector<false>(*held, safeChars, out);
    held = next;
    next = next == &vectors[0] ? &vectors[1] : &vectors[0];
  }
  // The line's last bytes are looked up before the vector held from the
  // line is written, and written the same way.
  const auto left = static_cast<unsigned>(end - p);
  alignas(32) Byte tail[kTailBytes] = {};
  std::memcpy(tail, p, left);
  bool heldInTail = false;
  for (unsigned at = 0; at < left;) {
    at += LookUpVector<true>(tail + at, left - at, written, *next);
    if (held)
      out = heldInTail ? PutVector<true>(*held, safeChars, out)
                       : PutVector<false>(*held, safeChars, out);
    held = next;
    heldInTail = true;
    next = next == &vectors[0] ? &vectors[1] : &vectors[0];
  }
  if (held)
    out = heldInTail ? PutVector<true>(*held, safeChars, out)
                     : PutVector<false>(*held, safeChars, out);
  return out;
}

}  // namespace refkanji

#endif
