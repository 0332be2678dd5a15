/*
 * Builds a bit set from a member list, records two shapes of the set that vector encoders rely on,
 * and builds a CP932 lookup table from it on first use; InitializeConv keeps one set for the whole
 * process.
 */
#include "codec/safe_chars.h"

#include "codec/cp932_table.h"
#include "codec/repertoire_fill.h"

namespace refkanji {

SafeChars::SafeChars(std::span<const char16_t> members) {
  for (char16_t code : members) {
    std::uint32_t index, mask;
    CharBit(code, index, mask);
    words_[index] |= mask;
  }
  // Word 0 holds codes 00..1F, words 1 and 2 hold 20..5F, and word 3 holds 60..7F, where
  // 0x7FFFFFFF leaves out only 7F.
  printableAsciiOnly_ = words_[0] == 0 && words_[1] == 0xFFFFFFFFu && words_[2] == 0xFFFFFFFFu &&
                        words_[3] == 0x7FFFFFFFu;
  std::uint32_t surrogates = 0;
  // Words D800>>5 through DFFF>>5 cover exactly the surrogate halves, 32 codes per word.
  for (std::size_t w = 0xD800 >> 5; w <= (0xDFFF >> 5); ++w) surrogates |= words_[w];
  noSurrogateMember_ = surrogates == 0;
}

const std::uint16_t* SafeChars::Cp932Written() const {
  std::call_once(cp932Once_, [this] {
    cp932Written_ = std::make_unique<std::uint16_t[]>(0x10001);
    for (std::uint32_t code = 0x80; code <= 0xFFFF; ++code) {
      const std::uint16_t bytes = cp932::kUnitBytes[code];
      // The entry's two bytes are swapped so that the order in memory matches the order they are
      // written.
      if (bytes != 0 && IsSafeChar(static_cast<char16_t>(code)))
        cp932Written_[code] = static_cast<std::uint16_t>(bytes << 8 | bytes >> 8);
    }
  });
  return cp932Written_.get();
}

const SafeChars& InitializeConv() {
  static const SafeChars repertoire(RepertoireFill());
  return repertoire;
}

}  // namespace refkanji
