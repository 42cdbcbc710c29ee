// Editor edits on their way to a host that takes them on the audio thread (CLAP sends parameter
// changes and gesture brackets as output events of process or flush): a fixed ring with one
// writer (the UI thread) and one reader (the thread that processes or flushes), without locks
// or allocation. A full ring drops the edit; the host still reads the value on its next rescan.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

namespace velkor {

struct QueuedEdit {
  enum Kind : uint8_t { kBegin, kValue, kEnd };
  Kind kind = kValue;
  int row = 0;
  float value = 0.0f;  // normalized, for kValue
};

class EditQueue {
 public:
  static constexpr uint32_t kCapacity = 1024;

  // Writer thread. False (nothing stored) when the ring is full.
  bool push(const QueuedEdit& edit) {
    const uint32_t tail = tail_.load(std::memory_order_relaxed);
    if (tail - head_.load(std::memory_order_acquire) >= kCapacity) return false;
    slots_[tail % kCapacity] = edit;
    tail_.store(tail + 1, std::memory_order_release);
    return true;
  }

  // Reader thread. False when empty.
  bool pop(QueuedEdit& edit) {
    const uint32_t head = head_.load(std::memory_order_relaxed);
    if (head == tail_.load(std::memory_order_acquire)) return false;
    edit = slots_[head % kCapacity];
    head_.store(head + 1, std::memory_order_release);
    return true;
  }

 private:
  std::array<QueuedEdit, kCapacity> slots_{};
  std::atomic<uint32_t> head_{0};
  std::atomic<uint32_t> tail_{0};
};

}  // namespace velkor
