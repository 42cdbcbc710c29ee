// Counts operator new calls made on threads that switch counting on. A test program that links
// alloc_counter.cpp replaces the global operator new and delete, so it must run on its own.
#pragma once

#include <atomic>

namespace velkor::test {

// Switches counting on or off for the calling thread (the rendering thread). The flag itself
// stays inside alloc_counter.cpp: a thread_local shared across files goes through a wrapper
// that the null-pointer sanitizer misreads.
void countAllocationsOnThisThread(bool on);
extern std::atomic<int> allocations;

}  // namespace velkor::test
