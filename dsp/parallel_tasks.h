// Start-up work split across the processor's cores: count independent tasks taken in turn by
// the calling thread and up to (cores − 1) helper threads, all finished on return. For
// one-time loading only (it starts threads), never on the audio thread.
#pragma once

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace velkor {

template <typename Task>
void runInParallel(int count, const Task& task) {
  if (count <= 0) return;
  const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  const int helpers = std::min(count, cores) - 1;
  std::atomic<int> next{0};
  const auto work = [&] {
    for (int i = next.fetch_add(1); i < count; i = next.fetch_add(1)) task(i);
  };
  std::vector<std::thread> threads;
  threads.reserve(static_cast<size_t>(std::max(helpers, 0)));
  for (int t = 0; t < helpers; ++t) threads.emplace_back(work);
  work();
  for (std::thread& thread : threads) thread.join();
}

}  // namespace velkor
