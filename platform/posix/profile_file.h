// Reads one value from the text of a profile (INI) file, by the rules
// users know from Windows: section and key names match without regard to
// case, blanks around key and value are trimmed, a value in one pair of
// quotes loses them, and the first match counts.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace refkanji::posix {

// The value, cut to maxBytes - 1 bytes; empty when the section or key is
// missing.
std::optional<std::string> FindProfileValue(std::string_view content,
                                            std::string_view section,
                                            std::string_view key,
                                            std::size_t maxBytes);

}  // namespace refkanji::posix
