// The three tables. A vector tier's kernels each take a line that meets
// a condition (checked, no low surrogate half in three bytes, a
// repertoire of the usual shape); the entries below put the tier's check
// before them and hand every other line to the plain tier, once per line.
#include "bytepath/utf8_kernels.h"

#include <iterator>

#include "bytepath/kernels/avx2/utf8_avx2.h"
#include "bytepath/kernels/avx512/utf8_avx512.h"
#include "bytepath/kernels/plain/utf8_plain.h"
#include "codec/safe_chars.h"

namespace refkanji {

namespace {

constexpr Utf8Kernels kPlainKernels{
    .tier = KernelTier::kPlain,
    .decode = DecodeReferencesUtf8Plain,
    .encode = EncodeReferencesUtf8Plain,
    .knownPlainUtf8 = nullptr,
    .decodeChecked = DecodeReferencesUtf8Plain,
    .encodeChecked = EncodeReferencesUtf8Plain,
    .checkUtf8 = CheckUtf8Plain,
    .findLineBreak = FindLineBreakPlain,
};

#if REFKANJI_X86_KERNELS

// Step 1 of any line: the vector decoders take a line with no low
// surrogate half in three bytes, which may join the high half before it;
// the plain steps, which look at each character, take the rest.
template <Utf8Check check, Utf8Step decodeChecked>
char* CheckThenDecode(std::string_view line, char* out, const SafeChars& safeChars) {
  bool lowSurrogate;
  if (!check(line, lowSurrogate)) return nullptr;
  return lowSurrogate ? DecodeReferencesUtf8Plain(line, out, safeChars)
                      : decodeChecked(line, out, safeChars);
}

// Step 3 of a checked line: the vector encoders take a repertoire of
// printable ASCII only with no surrogate half; any other (a test's own)
// goes to the plain steps.
template <Utf8Step encodeChecked>
char* EncodeForRepertoire(std::string_view line, char* out, const SafeChars& safeChars) {
  return safeChars.PrintableAsciiOnly() && safeChars.NoSurrogateMember()
             ? encodeChecked(line, out, safeChars)
             : EncodeReferencesUtf8Plain(line, out, safeChars);
}

template <Utf8Check check, Utf8Step encodeChecked>
char* CheckThenEncode(std::string_view line, char* out, const SafeChars& safeChars) {
  bool lowSurrogate;
  if (!check(line, lowSurrogate)) return nullptr;
  return EncodeForRepertoire<encodeChecked>(line, out, safeChars);
}

template <Utf8Check check>
bool KnownPlainUtf8(std::string_view block) {
  bool lowSurrogate;
  return check(block, lowSurrogate) && !lowSurrogate;
}

constexpr Utf8Kernels kAvx2Kernels{
    .tier = KernelTier::kAvx2,
    .decode = CheckThenDecode<CheckUtf8Avx2, DecodeReferencesUtf8CheckedAvx2>,
    .encode = CheckThenEncode<CheckUtf8Avx2, EncodeReferencesUtf8CheckedAvx2>,
    .knownPlainUtf8 = KnownPlainUtf8<CheckUtf8Avx2>,
    .decodeChecked = DecodeReferencesUtf8CheckedAvx2,
    .encodeChecked = EncodeForRepertoire<EncodeReferencesUtf8CheckedAvx2>,
    .checkUtf8 = CheckUtf8Avx2,
    .findLineBreak = FindLineBreakAvx2,
};

constexpr Utf8Kernels kAvx512Kernels{
    .tier = KernelTier::kAvx512,
    .decode = CheckThenDecode<CheckUtf8Avx512, DecodeReferencesUtf8CheckedAvx512>,
    .encode = CheckThenEncode<CheckUtf8Avx512, EncodeReferencesUtf8CheckedAvx512>,
    .knownPlainUtf8 = KnownPlainUtf8<CheckUtf8Avx512>,
    .decodeChecked = DecodeReferencesUtf8CheckedAvx512,
    .encodeChecked = EncodeForRepertoire<EncodeReferencesUtf8CheckedAvx512>,
    .checkUtf8 = CheckUtf8Avx512,
    .findLineBreak = FindLineBreakAvx512,
};

#endif

}  // namespace

const char* TierName(KernelTier tier) {
  switch (tier) {
    case KernelTier::kPlain:
      return "plain";
    case KernelTier::kAvx2:
      return "avx2";
    case KernelTier::kAvx512:
      return "avx512";
  }
  return "?";
}

const Utf8Kernels* BuiltUtf8Kernels(KernelTier tier) {
  // By tier, in the order of kKernelTiers.
  static constexpr const Utf8Kernels* kTables[] = {&kPlainKernels, REFKANJI_X86_ONLY(&kAvx2Kernels),
                                                   REFKANJI_X86_ONLY(&kAvx512Kernels)};
  static_assert(std::size(kTables) == std::size(kKernelTiers));
  return kTables[static_cast<std::size_t>(tier)];
}

}  // namespace refkanji
