// Step 3 of the plain tier: with a repertoire of printable ASCII only,
// the line taken in runs of members (printable ASCII and member
// three-byte characters, 16 bytes at a time); every other character, or
// with any other repertoire each one, checked and looked up on its own.
// A surrogate half that is a member joins the one before it, as WriteUtf8
// joins them.
#include <cstring>

#include "bytepath/kernels/plain/utf8_plain.h"
#include "bytepath/utf8_check.h"
#include "bytepath/utf8_reference_steps.h"
#include "codec/safe_chars.h"

namespace refkanji {

char* EncodeReferencesUtf8Plain(std::string_view line, char* out, const SafeChars& safeChars) {
  const bool printableAsciiOnly = safeChars.PrintableAsciiOnly();
  const bool noSurrogateMember = safeChars.NoSurrogateMember();
  const std::uint32_t* const words = safeChars.Words().data();
  line = WithoutByteOrderMark(line);
  const auto* p = reinterpret_cast<const Byte*>(line.data());
  const Byte* const end = p + line.size();
  char* const lineStart = out;
  const Byte* run = p;  // members not yet copied start here
  auto flush = [&]() {
    std::memcpy(out, run, static_cast<std::size_t>(p - run));
    out += p - run;
  };
  while (p != end) {
    if (printableAsciiOnly) {
      p = SkipMemberRun(p, end, words);
      if (p == end) break;
    }
    const int length = Utf8SequenceLength(p, end - p);
    if (length == 0) return nullptr;
    if (length < 4) {
      const std::uint32_t unit = UnitOf(p, length);
      const bool member = safeChars.IsSafeChar(static_cast<char16_t>(unit));
      if (member && (!IsSurrogate(unit) || noSurrogateMember)) {
        p += length;
        continue;
      }
      flush();
      out = member ? PutUnit(unit, lineStart, out) : WriteReference(unit, out);
    } else {
      std::uint32_t high, low;
      PairOf(p, high, low);
      flush();
      if (noSurrogateMember) {
        out = WriteReference(low, WriteReference(high, out));
      } else {
        for (const std::uint32_t unit : {high, low})
          out = safeChars.IsSafeChar(static_cast<char16_t>(unit)) ? PutUnit(unit, lineStart, out)
                                                                  : WriteReference(unit, out);
      }
    }
    p += length;
    run = p;
  }
  flush();
  return out;
}

}  // namespace refkanji
