// What every conversion of an edit cycle runs with, fixed once at
// start-up by the program's entry: the repertoire, and the byte path's
// kernels of the tier chosen for the processor (kernel_choice.h).
#pragma once

#include "bytepath/utf8_kernels.h"
#include "codec/safe_chars.h"

namespace refkanji {

struct ConversionSetup {
  const SafeChars& safeChars;
  const Utf8Kernels& utf8Kernels;
};

}  // namespace refkanji
