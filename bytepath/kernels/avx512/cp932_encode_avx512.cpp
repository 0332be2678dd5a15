// Step 3 of the CP932 byte path with AVX-512: for now the plain step.
#include "bytepath/kernels/avx512/cp932_avx512.h"

#if REFKANJI_X86_KERNELS

#include "bytepath/kernels/plain/cp932_plain.h"

namespace refkanji {

char* EncodeReferencesCp932CheckedAvx512(std::string_view line, char* out,
                                         const SafeChars& safeChars) {
  return EncodeReferencesCp932CheckedPlain(line, out, safeChars);
}

}  // namespace refkanji

#endif
