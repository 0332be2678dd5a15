#include "bytepath/utf8_check.h"

#include <cstring>

#include "bytepath/byte_scan.h"

#if REFKANJI_AVX2_KERNELS
#include <immintrin.h>
#endif

namespace refkanji {

bool CheckUtf8(std::string_view bytes, bool& lowSurrogate) {
#if REFKANJI_AVX2_KERNELS
  if (HasAvx512Kernels()) return CheckUtf8Avx512(bytes, lowSurrogate);
  if (HasAvx2Kernels()) return CheckUtf8Avx2(bytes, lowSurrogate);
#endif
  return CheckUtf8Baseline(bytes, lowSurrogate);
}

bool KnownPlainUtf8(std::string_view bytes) {
#if REFKANJI_AVX2_KERNELS
  bool lowSurrogate;
  if (HasAvx512Kernels()) return CheckUtf8Avx512(bytes, lowSurrogate) && !lowSurrogate;
  if (HasAvx2Kernels()) return CheckUtf8Avx2(bytes, lowSurrogate) && !lowSurrogate;
#endif
  static_cast<void>(bytes);
  return false;
}

bool CheckUtf8Baseline(std::string_view bytes, bool& lowSurrogate) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const unsigned char* const end = p + bytes.size();
  lowSurrogate = false;
  while (p != end) {
    if (*p < 0x80) {
      // A run of ASCII: vector steps once it is long enough to pay.
      if (end - p >= 16) {
        p += AsciiPrefix(p, static_cast<std::size_t>(end - p));
      } else {
        ++p;
      }
      continue;
    }
    // The common three-byte forms (kana, kanji, punctuation) first: E1..EC
    // and EE..EF lead bytes need nothing but two continuation bytes.
    const unsigned b0 = *p;
    if (b0 >= 0xE1 && b0 != 0xED && b0 <= 0xEF && end - p >= 3 && (p[1] & 0xC0) == 0x80 &&
        (p[2] & 0xC0) == 0x80) {
      p += 3;
      continue;
    }
    const int length = Utf8SequenceLength(p, end - p);
    if (length == 0) return false;
    if (length == 3 && IsLowSurrogateForm(p)) lowSurrogate = true;
    p += length;
  }
  return true;
}

#if REFKANJI_AVX2_KERNELS

namespace {

// The check of Keiser and Lemire ("Validating UTF-8 in less than one
// instruction per byte", 2021): each byte, with the one before it, is
// looked up by its high and low half-bytes in three 16-entry tables whose
// entries are sets of faults; a fault present in all three is real. The
// sequences longer than two bytes are then held to their continuation
// bytes by where the leads two and three places back are. The one change
// to the usual tables: surrogate halves in three bytes (ED A0..BF) are
// accepted, as DecodeUtf8 accepts them.
namespace fault {
constexpr unsigned char kTooShort = 1 << 0;     // 11______ 0_______ or 11______ 11______
constexpr unsigned char kTooLong = 1 << 1;      // 0_______ 10______
constexpr unsigned char kOverlong3 = 1 << 2;    // 11100000 100_____
constexpr unsigned char kTooLarge = 1 << 3;     // 11110100 1001____, 11110100 101_____,
                                                // 11110101+ 1001____ or 101_____
constexpr unsigned char kOverlong2 = 1 << 5;    // 1100000_ 10______
constexpr unsigned char kTooLarge1000 = 1 << 6; // 11110101+ 1000____
constexpr unsigned char kOverlong4 = 1 << 6;    // 11110000 1000____
constexpr unsigned char kTwoContinuations = 1 << 7;  // 10______ 10______
constexpr unsigned char kCarry = kTooShort | kTooLong | kTwoContinuations;
// In the entry of every continuation byte.
constexpr unsigned char kAfterLead = kTooLong | kOverlong2 | kTwoContinuations;
}  // namespace fault

using namespace fault;

// The tables, by the high half of the byte before, its low half, and
// the high half of the byte itself.
constexpr unsigned char kByte1High[16] = {kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTwoContinuations, kTwoContinuations, kTwoContinuations, kTwoContinuations, kTooShort | kOverlong2, kTooShort, kTooShort | kOverlong3, kTooShort | kTooLarge | kTooLarge1000 | kOverlong4};
constexpr unsigned char kByte1Low[16] = {kCarry | kOverlong3 | kOverlong2 | kOverlong4, kCarry | kOverlong2, kCarry, kCarry, kCarry | kTooLarge, kCarry | kTooLarge | kTooLarge1000, kCarry | kTooLarge | kTooLarge1000, kCarry | kTooLarge | kTooLarge1000, kCarry | kTooLarge | kTooLarge1000, kCarry | kTooLarge | kTooLarge1000, kCarry | kTooLarge | kTooLarge1000, kCarry | kTooLarge | kTooLarge1000, kCarry | kTooLarge | kTooLarge1000, kCarry | kTooLarge | kTooLarge1000, kCarry | kTooLarge | kTooLarge1000, kCarry | kTooLarge | kTooLarge1000};
constexpr unsigned char kByte2High[16] = {kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kAfterLead | kOverlong3 | kTooLarge1000 | kOverlong4, kAfterLead | kOverlong3 | kTooLarge, kAfterLead | kTooLarge, kAfterLead | kTooLarge, kTooShort, kTooShort, kTooShort, kTooShort};

#define Broadcast(table) \
  _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(table)))

struct Avx2Checker {
  __m256i faults = _mm256_setzero_si256();
  __m256i previous = _mm256_setzero_si256();    // the block before
  __m256i incomplete = _mm256_setzero_si256();  // its sequences cut at its end
  __m256i lowHalves = _mm256_setzero_si256();   // ED B0..BF seen

  REFKANJI_AVX2 Avx2Checker() {}

  REFKANJI_AVX2 void Step(__m256i input) {
    if (_mm256_movemask_epi8(input) == 0) {
      // ASCII only: right unless a sequence was cut before it.
      faults = _mm256_or_si256(faults, incomplete);
      incomplete = _mm256_setzero_si256();
      previous = input;
      return;
    }
    const __m256i low4 = _mm256_set1_epi8(0x0F);
    // The bytes one, two and three places back, across the blocks.
    const __m256i joined = _mm256_permute2x128_si256(previous, input, 0x21);
    const __m256i prev1 = _mm256_alignr_epi8(input, joined, 15);
    const __m256i prev2 = _mm256_alignr_epi8(input, joined, 14);
    const __m256i prev3 = _mm256_alignr_epi8(input, joined, 13);
    const __m256i byte1High = _mm256_shuffle_epi8(
        Broadcast(kByte1High),
        _mm256_and_si256(_mm256_srli_epi16(prev1, 4), low4));
    const __m256i byte1Low = _mm256_shuffle_epi8(
        Broadcast(kByte1Low),
        _mm256_and_si256(prev1, low4));
    const __m256i byte2High = _mm256_shuffle_epi8(
        Broadcast(kByte2High),
        _mm256_and_si256(_mm256_srli_epi16(input, 4), low4));
    const __m256i special = _mm256_and_si256(_mm256_and_si256(byte1High, byte1Low), byte2High);
    // The third and fourth bytes of longer sequences must be continuation
    // bytes, which the tables see as two continuations in a row.
    const __m256i third = _mm256_subs_epu8(prev2, _mm256_set1_epi8(static_cast<char>(0xE0 - 0x80)));
    const __m256i fourth = _mm256_subs_epu8(prev3, _mm256_set1_epi8(static_cast<char>(0xF0 - 0x80)));
    const __m256i must = _mm256_and_si256(_mm256_or_si256(third, fourth),
                                          _mm256_set1_epi8(static_cast<char>(0x80)));
    faults = _mm256_or_si256(faults, _mm256_xor_si256(must, special));
    // A lead in the last three places whose sequence goes on.
    incomplete = _mm256_subs_epu8(
        input, _mm256_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                static_cast<char>(0xF0 - 1), static_cast<char>(0xE0 - 1),
                                static_cast<char>(0xC0 - 1)));
    const __m256i b0Up = _mm256_set1_epi8(static_cast<char>(0xB0));
    lowHalves = _mm256_or_si256(
        lowHalves, _mm256_and_si256(_mm256_cmpeq_epi8(prev1, _mm256_set1_epi8(static_cast<char>(0xED))),
                                    _mm256_cmpeq_epi8(_mm256_max_epu8(input, b0Up), input)));
    previous = input;
  }
};

}  // namespace

REFKANJI_AVX2 bool CheckUtf8Avx2(std::string_view bytes, bool& lowSurrogate) {
  const char* p = bytes.data();
  const char* const end = p + bytes.size();
  Avx2Checker checker;
  for (; end - p >= 32; p += 32)
    checker.Step(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)));
  if (p != end) {
    // The rest padded with NUL, ASCII, after which a cut sequence shows.
    alignas(32) char last[32] = {};
    std::memcpy(last, p, static_cast<std::size_t>(end - p));
    checker.Step(_mm256_load_si256(reinterpret_cast<const __m256i*>(last)));
  }
  const __m256i faults = _mm256_or_si256(checker.faults, checker.incomplete);
  lowSurrogate = !_mm256_testz_si256(checker.lowHalves, checker.lowHalves);
  return _mm256_testz_si256(faults, faults);
}

#undef Broadcast

// GCC 12's AVX-512 headers hand an undefined vector to the builtins as the
// unused source of a mask, and then warn of it where they are inlined.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace {

#define Broadcast(table) _mm512_broadcast_i32x4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(table)))

// What a byte must exceed to be a lead whose sequence goes on past the
// block: nothing can in the first 61 places; a four-byte lead in the
// third last, a three- or four-byte one in the second last, any in the last.
struct LastLeads {
  alignas(64) unsigned char floor[64];
  constexpr LastLeads() : floor() {
    for (unsigned char& b : floor) b = 0xFF;
    floor[61] = 0xF0 - 1;
    floor[62] = 0xE0 - 1;
    floor[63] = 0xC0 - 1;
  }
};
constexpr LastLeads kLastLeads;

// The same check 64 bytes at a time.
struct Avx512Checker {
  __m512i faults = _mm512_setzero_si512();
  __m512i previous = _mm512_setzero_si512();
  __m512i incomplete = _mm512_setzero_si512();
  __mmask64 lowHalves = 0;

  REFKANJI_AVX512 Avx512Checker() {}

  REFKANJI_AVX512 void Step(__m512i input) {
    if (_mm512_movepi8_mask(input) == 0) {
      faults = _mm512_or_si512(faults, incomplete);
      incomplete = _mm512_setzero_si512();
      previous = input;
      return;
    }
    const __m512i low4 = _mm512_set1_epi8(0x0F);
    // The block moved on by 16 bytes, the last 16 of the one before first.
    const __m512i joined = _mm512_permutex2var_epi64(previous, _mm512_setr_epi64(6, 7, 8, 9, 10, 11, 12, 13), input);
    const __m512i prev1 = _mm512_alignr_epi8(input, joined, 15);
    const __m512i prev2 = _mm512_alignr_epi8(input, joined, 14);
    const __m512i prev3 = _mm512_alignr_epi8(input, joined, 13);
    const __m512i byte1High =
        _mm512_shuffle_epi8(Broadcast(kByte1High), _mm512_and_si512(_mm512_srli_epi16(prev1, 4), low4));
    const __m512i byte1Low = _mm512_shuffle_epi8(Broadcast(kByte1Low), _mm512_and_si512(prev1, low4));
    const __m512i byte2High =
        _mm512_shuffle_epi8(Broadcast(kByte2High), _mm512_and_si512(_mm512_srli_epi16(input, 4), low4));
    const __m512i special = _mm512_and_si512(_mm512_and_si512(byte1High, byte1Low), byte2High);
    const __m512i third = _mm512_subs_epu8(prev2, _mm512_set1_epi8(static_cast<char>(0xE0 - 0x80)));
    const __m512i fourth = _mm512_subs_epu8(prev3, _mm512_set1_epi8(static_cast<char>(0xF0 - 0x80)));
    const __m512i must =
        _mm512_and_si512(_mm512_or_si512(third, fourth), _mm512_set1_epi8(static_cast<char>(0x80)));
    faults = _mm512_or_si512(faults, _mm512_xor_si512(must, special));
    // A lead in the last three places whose sequence goes on.
    incomplete = _mm512_subs_epu8(input, _mm512_load_si512(kLastLeads.floor));
    lowHalves |= _mm512_cmpeq_epi8_mask(prev1, _mm512_set1_epi8(static_cast<char>(0xED))) &
                 _mm512_cmpge_epu8_mask(input, _mm512_set1_epi8(static_cast<char>(0xB0)));
    previous = input;
  }
};

#undef Broadcast

}  // namespace

REFKANJI_AVX512 bool CheckUtf8Avx512(std::string_view bytes, bool& lowSurrogate) {
  const char* p = bytes.data();
  const char* const end = p + bytes.size();
  Avx512Checker checker;
  for (; end - p >= 64; p += 64) checker.Step(_mm512_loadu_si512(p));
  // The rest padded with NUL, ASCII, after which a cut sequence shows.
  if (p != end) checker.Step(_mm512_maskz_loadu_epi8(_bzhi_u64(~0ull, static_cast<unsigned>(end - p)), p));
  const __m512i faults = _mm512_or_si512(checker.faults, checker.incomplete);
  lowSurrogate = checker.lowHalves != 0;
  return _mm512_test_epi8_mask(faults, faults) == 0;
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

#endif

}  // namespace refkanji
