/*
 * Asks Linux through madvise with MADV_POPULATE_WRITE to fault in a range's pages ahead of use;
 * without that flag it does nothing.
 */
#include "platform/posix/memory_prefault.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace refkanji::posix {

void PrefaultMemory(char* at, std::size_t size) {
#ifdef MADV_POPULATE_WRITE
  static const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  if (size == 0) return;
  // madvise takes whole pages: those the run touches, all mapped.
  const std::uintptr_t begin = reinterpret_cast<std::uintptr_t>(at) & ~(page - 1);
  const std::uintptr_t end = reinterpret_cast<std::uintptr_t>(at) + size;
  ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
#else
  static_cast<void>(at);
  static_cast<void>(size);
#endif
}

}  // namespace refkanji::posix
