// Step 1 of the byte path with AVX-512 (BW, VL, VBMI, VBMI2): the
// references of each block of the line listed and read four at a time
// (reference_reading_avx512.h), the text between them copied as it stands
// (reference_walk.h).
#include "bytepath/kernels/avx512/utf8_avx512.h"

#if REFKANJI_X86_KERNELS

#include "bytepath/kernels/avx512/reference_reading_avx512.h"
#include "bytepath/kernels/reference_walk.h"

namespace refkanji {

REFKANJI_AVX512 char* DecodeReferencesUtf8CheckedAvx512(std::string_view whole, char* out,
                                                        const SafeChars&) {
  return reference_reading::DecodeUtf8ByBlocks<avx512::ReadBlock, avx512::CopyText>(
      WithoutByteOrderMark(whole), out);
}

}  // namespace refkanji

#endif
