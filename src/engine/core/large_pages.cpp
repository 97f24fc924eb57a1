#include "engine/core/large_pages.h"

#include <cstdint>
#include <vector>

#if defined(__linux__) && defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace eng {

#if defined(__linux__) && defined(__GLIBC__)

bool preferLargePages() {
  constexpr std::uintptr_t LARGE_PAGE = std::uintptr_t{2} << 20;
  // Blocks under malloc's mapping threshold come from the heap proper; a few of them use up what is
  // left of it, and the next one grows it by the padding in one piece.
  constexpr std::size_t BLOCK = 64 << 10;
  constexpr int MOST_BLOCKS = 64;
  if (mallopt(M_TOP_PAD, static_cast<int>(LARGE_PAGE_HEAP_BYTES)) == 0) return false;
  mallopt(M_TRIM_THRESHOLD, static_cast<int>(2 * LARGE_PAGE_HEAP_BYTES));
  auto* before = static_cast<char*>(sbrk(0));
  std::vector<void*> blocks;
  blocks.reserve(MOST_BLOCKS);
  // A replaced allocator (the sanitizers') never moves the break: then this stops at the bound.
  while (static_cast<char*>(sbrk(0)) == before && blocks.size() < MOST_BLOCKS) blocks.push_back(malloc(BLOCK));
  auto* after = static_cast<char*>(sbrk(0));
  for (void* b : blocks) free(b);
  if (after <= before) return false;
  std::uintptr_t start = (reinterpret_cast<std::uintptr_t>(before) + LARGE_PAGE - 1) & ~(LARGE_PAGE - 1);
  std::uintptr_t end = reinterpret_cast<std::uintptr_t>(after) & ~(LARGE_PAGE - 1);
  if (end <= start) return false;
  return madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE) == 0;
}

#else

bool preferLargePages() { return false; }

#endif

}  // namespace eng
