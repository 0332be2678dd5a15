#include "bytepath/kernel_choice.h"

#include <algorithm>

#include "bytepath/kernels/x86_targets.h"
#include "messages/texts.h"

namespace refkanji {

namespace {

// Whether the processor has what a tier's kernels use. The AVX-512 tier
// needs byte operations, byte permutes and packing (BW, VL, VBMI, VBMI2),
// as in Ice Lake and Zen 4 and later, beside the AVX2 set (every such
// processor also counts leading zeros, LZCNT).
bool ProcessorHas(KernelTier tier) {
#if REFKANJI_X86_KERNELS
  __builtin_cpu_init();
  const bool avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
                    __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt");
  switch (tier) {
    case KernelTier::kPlain:
      return true;
    case KernelTier::kAvx2:
      return avx2;
    case KernelTier::kAvx512:
      return avx2 && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
             __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi") &&
             __builtin_cpu_supports("avx512vbmi2");
  }
  return false;
#else
  return tier == KernelTier::kPlain;
#endif
}

}  // namespace

const Utf8Kernels* RunnableUtf8Kernels(KernelTier tier) {
  const Utf8Kernels* const built = BuiltUtf8Kernels(tier);
  return built && ProcessorHas(tier) ? built : nullptr;
}

KernelTier ChooseKernelTier(std::string_view forced, const std::vector<KernelTier>& runnable,
                            std::string& note) {
  note.clear();
  const KernelTier best =
      runnable.empty() ? KernelTier::kPlain : *std::max_element(runnable.begin(), runnable.end());
  if (forced.empty()) return best;
  for (const KernelTier tier : kKernelTiers) {
    if (forced != TierName(tier)) continue;
    if (std::find(runnable.begin(), runnable.end(), tier) != runnable.end()) return tier;
    note = texts::kKernelTierUnavailable;
    break;
  }
  if (note.empty()) note = texts::kKernelTierUnknown;
  note = texts::kKernelsVariable + std::string(forced) + ": " + note + TierName(best) +
         texts::kKernelTierTakenSuffix;
  return best;
}

KernelChoice ChooseUtf8Kernels(std::string_view forced) {
  std::vector<KernelTier> runnable;
  for (const KernelTier tier : kKernelTiers)
    if (RunnableUtf8Kernels(tier)) runnable.push_back(tier);
  KernelChoice choice;
  choice.kernels = BuiltUtf8Kernels(ChooseKernelTier(forced, runnable, choice.note));
  return choice;
}

}  // namespace refkanji
