// Step 1 with AVX2: the references of each block of the line listed and
// read four at a time (reference_reading_avx2.h), the text between them
// copied as it stands, 32 bytes at a time (reference_walk.h).
#include "bytepath/kernels/avx2/utf8_avx2.h"

#if REFKANJI_X86_KERNELS

#include <immintrin.h>

#include <cstring>

#include "bytepath/kernels/avx2/reference_reading_avx2.h"
#include "bytepath/kernels/reference_walk.h"

namespace refkanji {

namespace {

// Copies the n bytes at `from` to `to`, in a line that ends at `end`.
// Whole vectors are copied where the line has them: the output is no
// further into its capacity than `from` into the line, and what lies past
// the n bytes is written over later.
REFKANJI_AVX2 inline void CopyText(const Byte* from, std::size_t n, const Byte* end, char* to) {
  if (n <= 64 && end - from >= 64) [[likely]] {
    std::memcpy(to, from, 32);
    std::memcpy(to + 32, from + 32, 32);
    return;
  }
  while (n >= 32) {
    std::memcpy(to, from, 32);
    from += 32;
    to += 32;
    n -= 32;
  }
  if (end - from >= 32)
    std::memcpy(to, from, 32);
  else
    std::memcpy(to, from, n);
}

}  // namespace

REFKANJI_AVX2 char* DecodeReferencesUtf8CheckedAvx2(std::string_view whole, char* out,
                                                    const SafeChars&) {
  return reference_reading::DecodeUtf8ByBlocks<avx2::ReadBlock, CopyText>(
      WithoutByteOrderMark(whole), out);
}

}  // namespace refkanji

#endif
