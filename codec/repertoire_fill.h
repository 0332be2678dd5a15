// The codes of the character repertoire, in fill order.
#pragma once

#include <span>

namespace refkanji {

std::span<const char16_t> RepertoireFill();

}  // namespace refkanji
