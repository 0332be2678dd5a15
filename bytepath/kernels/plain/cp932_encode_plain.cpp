// Step 3 of the CP932 byte path in portable C++: a UTF-8 line of the
// work file into CP932, each code unit outside the repertoire or beyond
// the code page written as a reference.
#include <cstdint>
#include <cstring>

#include "bytepath/kernels/cp932_unit_writing.h"
#include "bytepath/kernels/plain/byte_scan.h"
#include "bytepath/kernels/plain/cp932_plain.h"
#include "bytepath/utf8_check.h"
#include "bytepath/utf8_reference_steps.h"
#include "codec/safe_chars.h"

namespace refkanji {

namespace {

// Whether the first three bytes of `word` (the first lowest) are a lead
// byte E1..EC or EE..EF and two continuation bytes: always accepted, and
// never a surrogate half (see IsPlainLead).
inline bool IsPlainThreeBytes(std::uint32_t word) {
  const std::uint32_t low = word & 0x0Fu;
  return (word & 0xC0C0F0u) == 0x8080E0u && low != 0 && low != 0x0D;
}

// How many bytes at p are printable ASCII, copying them to `out` as it
// goes on. Runs of 16 bytes are copied whole before they are scanned,
// eight bytes to a word: where 16 bytes are left to read, the output has
// room for 128.
inline std::size_t CopyPrintableRun(const Byte* p, const Byte* end, char* out) {
  std::size_t n = 0;
  while (end - p >= 16) {
    std::memcpy(out + n, p, 16);
    const std::size_t run = PrintablePrefixWords(p, 16);
    n += run;
    if (run < 16) return n;
    p += 16;
  }
  const std::size_t run = PrintablePrefixWords(p, static_cast<std::size_t>(end - p));
  std::memcpy(out + n, p, run);
  return n + run;
}

// Step 3 for a line; with kChecked, for one known to be in the accepted
// UTF-8 form, whose sequences are then not checked again.
template <bool kChecked>
char* EncodeLine(std::string_view line, char* out, const SafeChars& safeChars) {
  line = WithoutByteOrderMark(line);
  // Printable ASCII runs are copied unlooked-at only where the
  // repertoire holds them all (a test's own may not).
  const bool printableAscii = safeChars.PrintableAsciiOnly();
  const auto* p = reinterpret_cast<const Byte*>(line.data());
  const Byte* const end = p + line.size();
  while (p != end) {
    if (printableAscii) {
      const std::size_t run = CopyPrintableRun(p, end, out);
      p += run;
      out += run;
      if (p == end) break;
    }
    if (*p < 0x80) {
      out = PutAscii(*p++, out, safeChars);
      continue;
    }
    // A run of characters beyond ASCII, most of them in three bytes.
    do {
      // Three bytes with a lead byte E1..EC or EE..EF and two
      // continuations, tested in one word where four bytes are left.
      std::uint32_t word;
      if (end - p >= 4 && IsPlainThreeBytes(word = Load32(p))) {
        const std::uint32_t unit =
            ((word & 0x0Fu) << 12) | ((word >> 2) & 0xFC0u) | ((word >> 16) & 0x3Fu);
        out = PutWideUnit(unit, out, safeChars);
        p += 3;
        continue;
      }
      int length;
      if constexpr (kChecked) {
        length = *p < 0xE0 ? 2 : *p < 0xF0 ? 3 : 4;
      } else {
        length = Utf8SequenceLength(p, end - p);
        if (length == 0) return nullptr;
      }
      out = PutWideCharacter(p, length, out, safeChars);
      p += length;
    } while (p != end && *p >= 0x80);
  }
  return out;
}

}  // namespace

char* EncodeReferencesCp932Plain(std::string_view line, char* out, const SafeChars& safeChars) {
  return EncodeLine<false>(line, out, safeChars);
}

char* EncodeReferencesCp932CheckedPlain(std::string_view line, char* out,
                                        const SafeChars& safeChars) {
  return EncodeLine<true>(line, out, safeChars);
}

}  // namespace refkanji
