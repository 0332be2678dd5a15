// The one place that chooses the kernel tier: the best one the processor
// runs, or the one REFKANJI_KERNELS names. The program chooses once, at
// start-up, and hands the table on (ConversionSetup); nothing else asks
// the processor.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "bytepath/utf8_kernels.h"

namespace refkanji {

// The table of a tier where this build has it and the processor runs it;
// null otherwise. For the tests and the benchmark, which go over every
// tier.
const Utf8Kernels* RunnableUtf8Kernels(KernelTier tier);

struct KernelChoice {
  const Utf8Kernels* kernels;  // never null: the plain tier runs anywhere
  // Empty, or one line for the standard error (without the program's
  // name) when `forced` named a tier that is not taken.
  std::string note;
};

// `forced`: the value of REFKANJI_KERNELS, empty when unset. A tier the
// processor lacks, or a name that is none, gives the best tier it runs
// and a note that says so.
KernelChoice ChooseUtf8Kernels(std::string_view forced);

// The same decision over the tiers given as runnable (a list the plain
// tier is always on), as a pure function.
KernelTier ChooseKernelTier(std::string_view forced, const std::vector<KernelTier>& runnable,
                            std::string& note);

}  // namespace refkanji
