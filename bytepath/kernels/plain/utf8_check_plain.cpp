#include "bytepath/kernels/plain/byte_scan.h"
#include "bytepath/kernels/plain/utf8_plain.h"
#include "bytepath/utf8_check.h"

namespace refkanji {

bool CheckUtf8Plain(std::string_view bytes, bool& lowSurrogate) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const unsigned char* const end = p + bytes.size();
  lowSurrogate = false;
  while (p != end) {
    if (*p < 0x80) {
      // A run of ASCII: vector steps once it is long enough to pay.
      if (end - p >= 16) {
        p += AsciiPrefix(p, static_cast<std::size_t>(end - p));
      } else {
        ++p;
      }
      continue;
    }
    // The common three-byte forms (kana, kanji, punctuation) first: E1..EC
    // and EE..EF lead bytes need nothing but two continuation bytes.
    const unsigned b0 = *p;
    if (b0 >= 0xE1 && b0 != 0xED && b0 <= 0xEF && end - p >= 3 && (p[1] & 0xC0) == 0x80 &&
        (p[2] & 0xC0) == 0x80) {
      p += 3;
      continue;
    }
    const int length = Utf8SequenceLength(p, end - p);
    if (length == 0) return false;
    if (length == 3 && IsLowSurrogateForm(p)) lowSurrogate = true;
    p += length;
  }
  return true;
}

}  // namespace refkanji
