// Placeholder until the generated repertoire list lands: an empty set,
// so every code unit goes back as a reference.
#include "conv/repertoire_fill.h"

namespace refkanji {

std::span<const char16_t> RepertoireFill() { return {}; }

}  // namespace refkanji
