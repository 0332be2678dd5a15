// The program's filter: references decoded on the way to the editor,
// everything outside the repertoire written as references on the way back.
#pragma once

#include "cycle/two_way_filter.h"

namespace refkanji {

class TKanjiFilter : public TTwoWayFilter {
 public:
  using TTwoWayFilter::TTwoWayFilter;

  std::u16string Encode(std::u16string line) override;
  std::u16string Decode(std::u16string line) override;
  bool HasUtf8BytePath() const override { return true; }
};

}  // namespace refkanji
