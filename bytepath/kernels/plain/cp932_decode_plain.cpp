// Step 1 of the CP932 byte path in portable C++: a CP932 line into
// UTF-8, its references decoded.
#include <cstdint>
#include <cstring>

#include "bytepath/kernels/cp932_utf8_forms.h"
#include "bytepath/kernels/plain/byte_scan.h"
#include "bytepath/kernels/plain/cp932_plain.h"
#include "bytepath/kernels/plain/cp932_scan.h"
#include "bytepath/utf8_reference_steps.h"
#include "codec/cp932_table.h"

namespace refkanji {

namespace {

using cp932::kUtf8Forms;
using cp932::PairFormIndex;

// How many bytes at p are ASCII but "&", copying them to `out` as it goes
// on. Runs of 16 bytes are copied whole before they are scanned: where
// 16 bytes are left to read, the output has room for 48.
inline std::size_t CopyAsciiRun(const Byte* p, const Byte* end, char* out) {
  std::size_t n = 0;
  while (end - p >= 16) {
    std::memcpy(out + n, p, 16);
    const std::size_t run = AsciiPrefix(p, 16, '&');
    n += run;
    if (run < 16) return n;
    p += 16;
  }
  const std::size_t run = AsciiPrefix(p, static_cast<std::size_t>(end - p), '&');
  std::memcpy(out + n, p, run);
  return n + run;
}

}  // namespace

char* DecodeReferencesCp932Plain(std::string_view line, char* out, const SafeChars&) {
  const auto* p = reinterpret_cast<const Byte*>(line.data());
  const Byte* const end = p + line.size();
  char* const lineStart = out;
  const Byte* plainUntil = p;
  while (p != end) {
    const std::size_t ascii = CopyAsciiRun(p, end, out);
    p += ascii;
    out += ascii;
    if (p == end) break;
    if (*p == '&') {
      // Every byte of a number text is ASCII: a lead byte there ends it
      // as its character would. No character of the code page is a
      // surrogate half, so a high half written before is one of a
      // reference, as PutCharacter's look back takes it.
      out = PutReferenceOrAmpersand(p, end, plainUntil, lineStart, out);
      continue;
    }
    // A run of characters beyond ASCII, each looked up in its UTF-8
    // form and stored whole. A pair of bytes has room for four bytes of
    // output ahead, a single byte for three. Eight pairs in a row, as in
    // runs of kana and kanji, go with no test of their lead bytes
    // between them.
    while (end - p >= 16 && EightPairs(p)) {
      for (int k = 0; k < 16; k += 2) {
        const std::uint32_t form = kUtf8Forms[PairFormIndex(cp932::LeadRow(p[k]), p[k + 1])];
        if (form == 0) return nullptr;
        std::memcpy(out, &form, 4);
        out += form >> 24;
      }
      p += 16;
    }
    if (p == end || *p < 0x80) continue;
    // The last byte of the line is taken apart, so that every byte
    // before it has one behind.
    const Byte* const last = end - 1;
    for (;;) {
      const Byte b = *p;
      const unsigned row = cp932::LeadRow(b);
      if (row < cp932::kLeadRows) {
        if (p == last) return nullptr;
        const std::uint32_t form = kUtf8Forms[PairFormIndex(row, p[1])];
        if (form == 0) return nullptr;
        std::memcpy(out, &form, 4);
        out += form >> 24;
        p += 2;
      } else {
        const std::uint32_t form = kUtf8Forms[b];
        std::memcpy(out, &form, 3);
        out += form >> 24;
        ++p;
      }
      if (p > last || *p < 0x80) break;
    }
  }
  return out;
}

}  // namespace refkanji
