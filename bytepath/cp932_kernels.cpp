// The three tables.
#include "bytepath/cp932_kernels.h"

#include <iterator>

#include "bytepath/kernels/avx2/cp932_avx2.h"
#include "bytepath/kernels/avx2/utf8_avx2.h"
#include "bytepath/kernels/avx512/cp932_avx512.h"
#include "bytepath/kernels/avx512/utf8_avx512.h"
#include "bytepath/kernels/plain/cp932_plain.h"

namespace refkanji {

namespace {

constexpr Cp932Kernels kPlainKernels{
    .tier = KernelTier::kPlain,
    .decode = DecodeReferencesCp932Plain,
    .encode = EncodeReferencesCp932Plain,
    .knownUtf8 = nullptr,
    .encodeChecked = EncodeReferencesCp932Plain,
};

#if REFKANJI_X86_KERNELS

// Step 3 takes a surrogate half in three bytes as any other unit, so the
// block need only be in the accepted form.
template <Utf8Check check>
bool KnownUtf8(std::string_view block) {
  bool lowSurrogate;
  return check(block, lowSurrogate);
}

// Step 3 of any line where the tier's step takes only checked ones.
template <Utf8Check check, Cp932Step encodeChecked>
char* CheckThenEncode(std::string_view line, char* out, const SafeChars& safeChars) {
  bool lowSurrogate;
  if (!check(line, lowSurrogate)) return nullptr;
  return encodeChecked(line, out, safeChars);
}

constexpr Cp932Kernels kAvx2Kernels{
    .tier = KernelTier::kAvx2,
    .decode = DecodeReferencesCp932Avx2,
    .encode = CheckThenEncode<CheckUtf8Avx2, EncodeReferencesCp932CheckedAvx2>,
    .knownUtf8 = KnownUtf8<CheckUtf8Avx2>,
    .encodeChecked = EncodeReferencesCp932CheckedAvx2,
};

constexpr Cp932Kernels kAvx512Kernels{
    .tier = KernelTier::kAvx512,
    .decode = DecodeReferencesCp932Avx512,
    .encode = CheckThenEncode<CheckUtf8Avx512, EncodeReferencesCp932CheckedAvx512>,
    .knownUtf8 = KnownUtf8<CheckUtf8Avx512>,
    .encodeChecked = EncodeReferencesCp932CheckedAvx512,
};

#endif

}  // namespace

const Cp932Kernels* BuiltCp932Kernels(KernelTier tier) {
  // By tier, in the order of kKernelTiers.
  static constexpr const Cp932Kernels* kTables[] = {
      &kPlainKernels, REFKANJI_X86_ONLY(&kAvx2Kernels), REFKANJI_X86_ONLY(&kAvx512Kernels)};
  static_assert(std::size(kTables) == std::size(kKernelTiers));
  return kTables[static_cast<std::size_t>(tier)];
}

}  // namespace refkanji
