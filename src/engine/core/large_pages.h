#pragma once
// Backing the heap with large pages: a world's entities, components and Box2D's bodies are many small
// blocks spread over the heap, and with 4 KiB pages every frame's walk over them misses the TLB again and
// again (200 fighters ran 7% slower for it).

#include <cstddef>

namespace eng {

/// How much of the heap is set aside at once and asked to be backed by 2 MiB pages. Only what is used is
/// ever paged in, so this is address space, not memory.
inline constexpr std::size_t LARGE_PAGE_HEAP_BYTES = std::size_t{256} << 20;

/// Grows the heap by LARGE_PAGE_HEAP_BYTES now and asks the kernel for large pages over it, and keeps
/// it from being handed back (which would lose the advice). Call once, first thing in a program's main.
/// Returns false where that cannot be done (not Linux with glibc, or the kernel refused); the program
/// then runs as before, on small pages.
bool preferLargePages();

}  // namespace eng
