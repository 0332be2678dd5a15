// Step 1 of the byte path with AVX-512 (BW, VL, VBMI): the line copied
// 64 bytes at a time, and each reference read in one pass of vector and
// integer steps with no branch on its form. The bench's mixed text holds
// one "&" in about 48 bytes in a dozen spellings; a parser that branches
// on each spelling, length and outcome spends most of its time on
// branches guessed wrong.
#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "conv/cpu_features.h"
#include "conv/utf8_byte_path_kernels.h"
#include "conv/utf8_check.h"
#include "conv/utf8_reference_steps.h"

#if REFKANJI_AVX2_KERNELS

namespace refkanji {

namespace {

using Byte = unsigned char;

// The marker bits of the UTF-8 form of each length, first byte highest.
constexpr std::uint32_t kUtf8Marker[5] = {0, 0, 0xC080, 0xE08080, 0xF0808080};
// The UTF-8 length of a character by the number of its significant bits.
constexpr unsigned char kUtf8LengthOfBits[33] = {1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 3,
                                                 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4};

// What the first byte of a number text behind its blanks says.
enum NumberStart : unsigned char { kHexPrefix = 1, kPlus = 2, kZero = 4, kMinus = 8 };
struct NumberStarts {
  unsigned char of[256];
  constexpr NumberStarts() : of() {
    of[unsigned{'x'}] = of[unsigned{'X'}] = of[unsigned{'$'}] = kHexPrefix;
    of[unsigned{'+'}] = kPlus;
    of[unsigned{'0'}] = kZero;
    of[unsigned{'-'}] = kMinus;
  }
};
constexpr NumberStarts kNumberStarts;

// The weights that join two digits, then two pairs, by radix.
struct DigitWeights {
  std::int8_t pairs[16];
  std::int16_t quads[8];
};
alignas(16) constexpr DigitWeights kDigitWeights[2] = {
    {{10, 1, 10, 1, 10, 1, 10, 1, 10, 1, 10, 1, 10, 1, 10, 1}, {100, 1, 100, 1, 100, 1, 100, 1}},
    {{16, 1, 16, 1, 16, 1, 16, 1, 16, 1, 16, 1, 16, 1, 16, 1}, {256, 1, 256, 1, 256, 1, 256, 1}},
};

// What the "&" at `a` gives, `rest` bytes from the line's end.
struct QuickReference {
  unsigned consumed;   // bytes of the line it takes: 1 for an "&" that starts none
  unsigned length;     // bytes of the character's UTF-8; 0 when the text stays
  std::uint32_t utf8;  // those bytes, the first in the low byte
  bool rare;           // a form left to the general steps
};

// Reads the reference at an "&" without a branch on its form, which a
// processor would guess wrong for every other reference: the number text
// is the 16 bytes behind "&#", up to the first ";". The rare forms are
// left to the general steps: no ";" among the 16 bytes, a minus sign, a
// surrogate half (which may join the one before).
REFKANJI_AVX512 inline QuickReference ReadReferenceAvx512(const Byte* a, std::size_t rest) {
  auto bytes = [](int b) { return _mm_set1_epi8(static_cast<char>(b)); };
  const __m128i iota = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  const unsigned hash = rest >= 2 && a[1] == '#';
  const auto textLength = static_cast<unsigned>(rest >= 18 ? 16 : rest >= 2 ? rest - 2 : 0);
  const __m128i x = rest >= 18 ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + 2))
                               : _mm_maskz_loadu_epi8(static_cast<__mmask16>(_bzhi_u32(0xFFFF, textLength)), a + 2);
  const unsigned s = _tzcnt_u32(_mm_cmpeq_epi8_mask(x, bytes(';')) | 0x10000u);
  const unsigned blanks = _tzcnt_u32(~static_cast<unsigned>(_mm_cmpeq_epi8_mask(x, bytes(' '))));
  const auto firstTwo = static_cast<unsigned>(
      _mm_cvtsi128_si32(_mm_maskz_permutexvar_epi8(0xFFFF, _mm_add_epi8(iota, bytes(static_cast<int>(blanks))), x)));
  const unsigned start = kNumberStarts.of[firstTwo & 0xFF];
  const unsigned hexOne = start & kHexPrefix;
  const unsigned hexTwo = (start >> 2) & static_cast<unsigned>(((firstTwo >> 8 | 0x20) & 0xFF) == 'x');
  const unsigned hex = hexOne | hexTwo;
  const unsigned d = blanks + hexOne + ((start >> 1) & 1) + 2 * hexTwo;  // the first digit
  const unsigned decimal = _mm_cmplt_epu8_mask(_mm_sub_epi8(x, bytes('0')), bytes(10));
  const unsigned letters =
      _mm_cmplt_epu8_mask(_mm_sub_epi8(_mm_or_si128(x, bytes(0x20)), bytes('a')), bytes(6));
  const unsigned kind = decimal | (letters & (0u - hex));
  const unsigned digits = _bzhi_u32(0xFFFF, s) & ~_bzhi_u32(0xFFFF, d);
  const unsigned form = static_cast<unsigned>(d < s) & static_cast<unsigned>((digits & ~kind) == 0);
  // The digits' values moved to the end of the vector, zeros before them;
  // the last eight joined in pairs, then in fours, the rest must be zeros.
  const __m128i nibbles = _mm_add_epi8(_mm_and_si128(x, bytes(0x0F)),
                                       _mm_and_si128(_mm_cmpgt_epi8(x, bytes('9')), bytes(9)));
  const __m128i aligned =
      _mm_maskz_permutexvar_epi8(static_cast<__mmask16>(~_bzhi_u32(0xFFFF, 16 - (s - d))),
                                 _mm_add_epi8(iota, bytes(static_cast<int>(s))), nibbles);
  const DigitWeights& weights = kDigitWeights[hex];
  const __m128i quads = _mm_madd_epi16(
      _mm_maddubs_epi16(aligned, _mm_load_si128(reinterpret_cast<const __m128i*>(weights.pairs))),
      _mm_load_si128(reinterpret_cast<const __m128i*>(weights.quads)));
  const auto lastQuads = static_cast<std::uint64_t>(_mm_extract_epi64(quads, 1));
  const std::uint64_t value = (lastQuads & 0xFFFFFFFFu) * (10000u + hex * (65536u - 10000u)) + (lastQuads >> 32);
  const unsigned small = static_cast<unsigned>(_mm_cvtsi128_si64(aligned) == 0) &
                         static_cast<unsigned>(value <= 0x10FFFF);
  const unsigned valid = hash & form & small;
  QuickReference r;
  r.rare = (hash & (static_cast<unsigned>(s == 16) | (start >> 3) |
                    (valid & static_cast<unsigned>((value & ~0x7FFull) == 0xD800)))) != 0;
  r.consumed = 1 + hash * (s + 2);
  const auto c = static_cast<std::uint32_t>(value) & (0u - valid);
  const unsigned length = kUtf8LengthOfBits[32 - _lzcnt_u32(c)];
  r.length = length & (0u - valid);
  r.utf8 = __builtin_bswap32(_pdep_u32(c, kUtf8PayloadBits[length]) | kUtf8Marker[length]) >> (32 - 8 * length);
  return r;
}

}  // namespace

REFKANJI_AVX512 char* DecodeReferencesUtf8CheckedAvx512(std::string_view line, char* out) {
  line = WithoutByteOrderMark(line);
  const auto* q = reinterpret_cast<const Byte*>(line.data());
  const Byte* const end = q + line.size();
  char* const lineStart = out;
  const __m512i ampersands = _mm512_set1_epi8('&');
  for (;;) {
    // Copied 64 bytes at a time up to the next "&"; the masks keep every
    // load and store within the line and its room.
    const auto left = static_cast<std::size_t>(end - q);
    if (left == 0) break;
    const __mmask64 in = left >= 64 ? ~0ull : _bzhi_u64(~0ull, static_cast<unsigned>(left));
    const __m512i v = left >= 64 ? _mm512_loadu_si512(q) : _mm512_maskz_loadu_epi8(in, q);
    _mm512_mask_storeu_epi8(out, in, v);
    const __mmask64 found = _mm512_mask_cmpeq_epi8_mask(in, v, ampersands);
    if (found == 0) {
      const std::size_t n = left >= 64 ? 64 : left;
      q += n;
      out += n;
      continue;
    }
    const auto i = static_cast<unsigned>(_tzcnt_u64(found));
    const Byte* const a = q + i;
    out += i;
    const auto rest = static_cast<std::size_t>(end - a);
    const QuickReference r = ReadReferenceAvx512(a, rest);
    if (r.rare) [[unlikely]] {
      q = reinterpret_cast<const Byte*>(
          DecodeReferenceAt(reinterpret_cast<const char*>(a), reinterpret_cast<const char*>(end), lineStart, out));
      continue;
    }
    // The character, or the text as it stands, in one store.
    const __m256i text =
        _mm256_maskz_loadu_epi8(rest >= 32 ? ~0u : _bzhi_u32(~0u, static_cast<unsigned>(rest)), a);
    const __m256i written = _mm256_mask_mov_epi8(text, static_cast<__mmask32>(0xF & (0u - (r.length != 0))),
                                                 _mm256_set1_epi32(static_cast<int>(r.utf8)));
    const unsigned n = r.length != 0 ? r.length : r.consumed;
    _mm256_mask_storeu_epi8(out, _bzhi_u32(~0u, n), written);
    out += n;
    q = a + r.consumed;
  }
  return out;
}

REFKANJI_AVX512 char* DecodeReferencesUtf8Avx512(std::string_view line, char* out) {
  bool lowSurrogate;
  if (!CheckUtf8Avx512(line, lowSurrogate)) return nullptr;
  // A low half in three bytes may join the high half before it: the
  // baseline steps, which look at each character.
  if (lowSurrogate) return DecodeReferencesUtf8Baseline(line, out);
  return DecodeReferencesUtf8CheckedAvx512(line, out);
}

}  // namespace refkanji

#endif
