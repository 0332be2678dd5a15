// Step 1 with AVX2: the references of each block of the line listed and
// read four at a time (reference_reading_avx2.h), the text between them
// copied as it stands, 32 bytes at a time.
#include "bytepath/kernels/avx2/utf8_avx2.h"

#if REFKANJI_X86_KERNELS

#include <immintrin.h>

#include <cstring>

#include "bytepath/kernels/avx2/reference_reading_avx2.h"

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
  using namespace avx2;
  whole = WithoutByteOrderMark(whole);
  const auto* line = reinterpret_cast<const Byte*>(whole.data());
  const std::size_t size = whole.size();
  const Byte* const end = line + size;
  char* const lineStart = out;
  const Byte* q = line;     // the text not yet written starts here
  const Byte* skip = line;  // no reference starts before this
  alignas(32) std::uint32_t list[kListCapacity];
  Readings readings;
  for (std::size_t from = 0; from < size; from += kBlockBytes) {
    // Offsets from the block, which fit the list's entries however long
    // the line.
    const Byte* const block = line + from;
    const std::size_t rest = size - from;
    const unsigned n = ReadBlock(block, rest, list, readings);
    for (unsigned k = 0; k < n; ++k) {
      const Byte* const a = block + list[k];
      if (a < skip) [[unlikely]]
        continue;  // inside the text of the one before
      CopyText(q, static_cast<std::size_t>(a - q), end, out);
      out += a - q;
      const std::uint32_t length = readings.length[k];
      if (length == kRare) [[unlikely]] {
        char* written = out;
        q = reinterpret_cast<const Byte*>(DecodeReferenceAt(reinterpret_cast<const char*>(a),
                                                            reinterpret_cast<const char*>(end),
                                                            lineStart, written));
        out = written;
        skip = q;
        continue;
      }
      // The character; or nothing, and the reference's text goes out
      // with the text behind it.
      PutReading(readings.utf8[k], length, a, end, out);
      out += length;
      skip = a + readings.consumed[k];
      q = a + readings.written[k];
    }
  }
  CopyText(q, static_cast<std::size_t>(end - q), end, out);
  return out + (end - q);
}

}  // namespace refkanji

#endif
