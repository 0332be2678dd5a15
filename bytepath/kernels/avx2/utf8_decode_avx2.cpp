// Step 1 with AVX2: the line copied 32 bytes at a time from one "&" to
// the next, each "&" read as a reference where one starts there.
#include "bytepath/kernels/avx2/utf8_avx2.h"

#if REFKANJI_X86_KERNELS

#include <immintrin.h>

#include <cstring>

#include "bytepath/utf8_reference_steps.h"

namespace refkanji {

REFKANJI_AVX2 char* DecodeReferencesUtf8CheckedAvx2(std::string_view line, char* out,
                                                    const SafeChars&) {
  line = WithoutByteOrderMark(line);
  const auto* p = reinterpret_cast<const Byte*>(line.data());
  const Byte* const end = p + line.size();
  char* const lineStart = out;
  const Byte* plainUntil = p;
  const __m256i ampersands = _mm256_set1_epi8('&');
  for (;;) {
    // Copied up to the next "&". The output never runs ahead of the
    // input, so 32 bytes stored where 32 are read stay within its
    // capacity.
    if (end - p >= 32) {
      const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), v);
      const auto found =
          static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, ampersands)));
      if (found == 0) {
        p += 32;
        out += 32;
        continue;
      }
      const unsigned k = _tzcnt_u32(found);
      p += k;
      out += k;
    } else {
      const auto left = static_cast<std::size_t>(end - p);
      if (left == 0) break;
      const auto* ampersand = static_cast<const Byte*>(std::memchr(p, '&', left));
      const std::size_t n = ampersand ? static_cast<std::size_t>(ampersand - p) : left;
      std::memcpy(out, p, n);
      out += n;
      p += n;
      if (!ampersand) break;
    }
    out = PutReferenceOrAmpersand(p, end, plainUntil, lineStart, out);
  }
  return out;
}

}  // namespace refkanji

#endif
