// Fresh memory made present in one call rather than a page fault a page.
#pragma once

#include <cstddef>

namespace refkanji::posix {

// Asks for the pages of [at, at + size), mapped and writable, to be made
// present; what they hold stays. A hint: nothing happens where the
// system cannot (Linux before 5.14, or short of memory).
void PrefaultMemory(char* at, std::size_t size);

}  // namespace refkanji::posix
