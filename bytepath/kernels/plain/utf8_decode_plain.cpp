// Step 1 of the plain tier: the line taken in plain runs (ASCII but "&",
// and the common three-byte characters, 16 bytes at a time), each
// character the runs stop at checked and copied, each "&" read as a
// reference where one starts there.
#include <cstring>

#include "bytepath/kernels/plain/byte_scan.h"
#include "bytepath/kernels/plain/utf8_plain.h"
#include "bytepath/utf8_check.h"
#include "bytepath/utf8_reference_steps.h"

namespace refkanji {

namespace {

// Past the plain run at p (see PlainRunPlain), 16 bytes at a time.
const Byte* SkipPlainRun(const Byte* p, const Byte* end) {
  for (;;) {
    const auto left = static_cast<std::size_t>(end - p);
    unsigned leads;
    const unsigned n =
        left >= 16 ? PlainRun<RunAscii::kButAmpersand>(p, leads)
                   : PlainRunShort<RunAscii::kButAmpersand>(p, static_cast<unsigned>(left), leads);
    if (!AdvanceWhole(n, p) || p == end) return p;
  }
}

}  // namespace

char* DecodeReferencesUtf8Plain(std::string_view line, char* out, const SafeChars&) {
  line = WithoutByteOrderMark(line);
  const auto* p = reinterpret_cast<const Byte*>(line.data());
  const Byte* const end = p + line.size();
  char* const lineStart = out;
  const Byte* text = p;  // start of the bytes not yet written
  auto flush = [&](const Byte* to) {
    std::memcpy(out, text, static_cast<std::size_t>(to - text));
    out += to - text;
  };
  const Byte* plainUntil = p;
  while (p != end) {
    p = SkipPlainRun(p, end);
    if (p == end) break;
    if (*p == '&') {
      std::uint32_t c;
      const Byte* const after = ReadReference(p, end, plainUntil, c);
      if (!after) {
        ++p;
        continue;
      }
      flush(p);
      out = PutCharacter(c, lineStart, out);
      text = p = after;
      continue;
    }
    // One character beyond ASCII that the plain run did not take:
    // checked, and copied as it stands but for a low surrogate half,
    // which may join a high half written just before it.
    const int length = Utf8SequenceLength(p, end - p);
    if (length == 0) return nullptr;
    if (length == 3 && IsLowSurrogateForm(p)) {
      flush(p);
      out = PutUnit(UnitOf(p, 3), lineStart, out);
      text = p + 3;
    }
    p += length;
  }
  flush(end);
  return out;
}

}  // namespace refkanji
