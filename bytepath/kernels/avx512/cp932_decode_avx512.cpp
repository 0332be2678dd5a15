// Step 1 of the CP932 byte path with AVX-512: for now the plain step.
#include "bytepath/kernels/avx512/cp932_avx512.h"

#if REFKANJI_X86_KERNELS

#include "bytepath/kernels/plain/cp932_plain.h"

namespace refkanji {

char* DecodeReferencesCp932Avx512(std::string_view line, char* out,
                                  const SafeChars& safeChars) {
  return DecodeReferencesCp932Plain(line, out, safeChars);
}

}  // namespace refkanji

#endif
