// Hands the key table of the tuning in force to the audio thread: three buffers, one written,
// one read and one between, swapped by atomic exchanges, so neither side waits or allocates
// and the reader never sees a table half written.
#pragma once

#include <array>
#include <atomic>

#include "library/scala_tuning.h"

namespace velkor {

class TuningExchange {
 public:
  TuningExchange() { buffers_.fill(equalTemperedTable()); }

  // Any thread but audio, one at a time (the engine serialises its callers): the table in
  // force from the reader's next take.
  void publish(const TuningTable& table) {
    buffers_[static_cast<size_t>(back_)] = table;
    back_ = middle_.exchange(back_ | kFresh, std::memory_order_acq_rel) & kIndex;
  }

  // Audio thread: the newest published table; stays valid until the next take.
  const TuningTable& take() {
    if ((middle_.load(std::memory_order_relaxed) & kFresh) != 0) {
      front_ = middle_.exchange(front_, std::memory_order_acq_rel) & kIndex;
    }
    return buffers_[static_cast<size_t>(front_)];
  }

 private:
  static constexpr int kIndex = 3;
  static constexpr int kFresh = 4;
  std::array<TuningTable, 3> buffers_;
  int front_ = 0;                 // the reader's
  std::atomic<int> middle_{1};    // between the two, with kFresh when the writer left it there
  int back_ = 2;                  // the writer's
};

}  // namespace velkor
