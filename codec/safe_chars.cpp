#include "codec/safe_chars.h"

#include <cstring>

#include "codec/repertoire_fill.h"

namespace refkanji {

std::uint32_t SafeChars[kSafeCharWords];

namespace {
int startupCount = 0;  // the unit's start-up counter
}

void InitializeConv() {
  if (startupCount++ != 0) return;
  std::memset(SafeChars, 0, sizeof SafeChars);
  for (char16_t code : RepertoireFill()) AddSafeChar(code);
}

}  // namespace refkanji
