#include "rom/platform/large_page_memory.h"

#include <sys/mman.h>

#include <cstdint>

namespace velkor {
namespace {

constexpr size_t kHugePage = size_t{2} << 20;

size_t roundUp(size_t bytes) { return (bytes + kHugePage - 1) & ~(kHugePage - 1); }

// Maps one huge page more than needed, keeps the 2 MiB-aligned middle and unmaps the rest, so
// release() knows the exact range from the size alone.
void* allocateLargePages(size_t bytes) {
  if (bytes == 0 || bytes > SIZE_MAX - 2 * kHugePage) return nullptr;
  const size_t length = roundUp(bytes);
  const size_t mapped = length + kHugePage;
  void* raw = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  const auto start = reinterpret_cast<uintptr_t>(raw);
  const uintptr_t aligned = (start + kHugePage - 1) & ~uintptr_t{kHugePage - 1};
  if (aligned > start) munmap(raw, aligned - start);
  const size_t tail = start + mapped - (aligned + length);
  if (tail > 0) munmap(reinterpret_cast<void*>(aligned + length), tail);
  // Advice only: where it is refused the block keeps ordinary pages.
  madvise(reinterpret_cast<void*>(aligned), length, MADV_HUGEPAGE);
  return reinterpret_cast<void*>(aligned);
}

void releaseLargePages(void* block, size_t bytes) { munmap(block, roundUp(bytes)); }

constexpr SampleMemoryProvider kLargePages{allocateLargePages, releaseLargePages};

}  // namespace

const SampleMemoryProvider* largePageSampleMemory() { return &kLargePages; }

void useLargePagesForSamples() { installSampleMemoryProvider(&kLargePages); }

}  // namespace velkor
