// Step 1 of the byte path with AVX-512 (BW, VL, VBMI, VBMI2): the
// references of each block of the line listed and read four at a time
// (reference_reading_avx512.h), the text between them copied as it stands.
#include "bytepath/kernels/avx512/utf8_avx512.h"

#if REFKANJI_X86_KERNELS

#include "bytepath/kernels/avx512/reference_reading_avx512.h"

namespace refkanji {

REFKANJI_AVX512 char* DecodeReferencesUtf8CheckedAvx512(std::string_view whole, char* out,
                                                        const SafeChars&) {
  using namespace avx512;
  whole = WithoutByteOrderMark(whole);
  const auto* line = reinterpret_cast<const Byte*>(whole.data());
  const std::size_t size = whole.size();
  const Byte* const end = line + size;
  char* const lineStart = out;
  const Byte* q = line;     // the text not yet written starts here
  const Byte* skip = line;  // no reference starts before this
  alignas(64) std::uint32_t list[kListCapacity];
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
        q = reinterpret_cast<const Byte*>(DecodeReferenceAt(
            reinterpret_cast<const char*>(a), reinterpret_cast<const char*>(end), lineStart, written));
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
