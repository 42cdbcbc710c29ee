// Counts operator new calls made on threads that switch counting on. A test program that links
// alloc_counter.cpp replaces the global operator new and delete, so it must run on its own.
#pragma once

#include <atomic>

namespace velkor::test {

// Set on the thread whose allocations count (the rendering thread).
extern thread_local bool countingThisThread;
extern std::atomic<int> allocations;

}  // namespace velkor::test
