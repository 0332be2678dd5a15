#include "platform/posix/memory_prefault.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <vector>

namespace refkanji::posix {
namespace {

// The pages a run touches become present, the others stay absent, and
// every byte keeps its value, also in the pages shared with the bytes
// around the run.
TEST(MemoryPrefaultTest, MakesTheRunsPagesPresentAndKeepsTheirBytes) {
  const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  const std::size_t pages = 16;
  char* const map = static_cast<char*>(
      ::mmap(nullptr, pages * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(map, MAP_FAILED);
#ifdef MADV_POPULATE_WRITE
  if (::madvise(map + 15 * page, page, MADV_POPULATE_WRITE) != 0) {
    ::munmap(map, pages * page);
    GTEST_SKIP() << "this kernel cannot populate pages ahead (Linux before 5.14)";
  }
#else
  ::munmap(map, pages * page);
  GTEST_SKIP() << "built without MADV_POPULATE_WRITE";
#endif
  // Bytes already written in pages 2 and 9, around the run's two ends.
  std::memcpy(map + 2 * page + 100, "before", 6);
  std::memcpy(map + 9 * page + 7, "after", 5);

  PrefaultMemory(map + 2 * page + 200, 7 * page);  // pages 2 to 9
  PrefaultMemory(map + 11 * page + 300, page);      // pages 11 and 12, untouched before

  std::vector<unsigned char> present(pages);
  ASSERT_EQ(::mincore(map, pages * page, present.data()), 0);
  for (std::size_t i = 0; i < pages; ++i) {
    const bool expected = (i >= 2 && i <= 9) || i == 11 || i == 12 || i == 15;
    EXPECT_EQ(present[i] & 1, expected ? 1 : 0) << "page " << i;
  }
  EXPECT_EQ(std::memcmp(map + 2 * page + 100, "before", 6), 0);
  EXPECT_EQ(std::memcmp(map + 9 * page + 7, "after", 5), 0);
  for (std::size_t i = 3 * page; i < 9 * page; ++i) ASSERT_EQ(map[i], 0) << i;
  ::munmap(map, pages * page);
}

// Nothing to do, and no harm, for an empty run.
TEST(MemoryPrefaultTest, AnEmptyRunIsNothing) {
  char byte = 'x';
  PrefaultMemory(&byte, 0);
  EXPECT_EQ(byte, 'x');
}

}  // namespace
}  // namespace refkanji::posix
