// Names as messages show them on a terminal: control characters (which
// could move the cursor or recolour the screen) and bytes that are not
// UTF-8 are written as escapes.
#pragma once

#include <string>
#include <string_view>

namespace refkanji::posix {

// \t, \n and \r as such, every other control character or stray byte as
// \xHH; valid UTF-8 text unchanged.
std::string EscapeControls(std::string_view name);

}  // namespace refkanji::posix
