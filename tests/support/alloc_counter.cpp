/*
 * Replaces the global operator new and delete. Each allocation made while the calling thread's
 * flag is on increments one atomic counter, and every form shares malloc and free.
 */
#include "tests/support/alloc_counter.h"

#include <cstdlib>
#include <new>

namespace velkor::test {

namespace {
thread_local bool countingThisThread = false;
}  // namespace

std::atomic<int> allocations{0};

void countAllocationsOnThisThread(bool on) { countingThisThread = on; }

}  // namespace velkor::test

namespace {

void* allocate(std::size_t size) {
  // The flag is per thread, but the counter is atomic because several threads may count at once.
  if (velkor::test::countingThisThread) velkor::test::allocations.fetch_add(1);
  // A zero-byte request takes 1 byte so that each new returns a usable pointer. A failed malloc
  // throws bad_alloc, which the nothrow forms turn into nullptr.
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
// The nothrow forms too (the plug-in factories use them): they must pair with the free above.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return allocate(size);
  } catch (...) {
    return nullptr;
  }
}
