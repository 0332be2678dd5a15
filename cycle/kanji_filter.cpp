/*
 * Connects the reference codec to the two-way filter, encoding lines against the setup's
 * repertoire.
 */
#include "cycle/kanji_filter.h"

#include <utility>

#include "codec/reference_codec.h"

namespace refkanji {

std::u16string TKanjiFilter::Encode(std::u16string line) {
  return EncodeReferences(std::move(line), setup_.safeChars);
}

std::u16string TKanjiFilter::Decode(std::u16string line) {
  return DecodeReferences(std::move(line));
}

}  // namespace refkanji
