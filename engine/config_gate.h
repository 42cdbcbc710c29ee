// Keeps UI-thread reconfiguration and the audio thread's blocks apart without the audio thread
// ever waiting: bit 0 is set while a block renders, bit 1 while another thread changes the
// engine. Only the audio thread sets bit 0; configuring threads take a mutex among themselves.
#pragma once

#include <atomic>
#include <mutex>
#include <thread>

namespace velkor {

class ConfigGate {
 public:
  // Audio thread: false when another thread is configuring; the block must then not render.
  bool beginBlock() {
    if ((gate_.fetch_or(kRendering, std::memory_order_seq_cst) & kConfiguring) == 0) return true;
    endBlock();
    return false;
  }
  void endBlock() { gate_.fetch_and(~kRendering, std::memory_order_seq_cst); }

  // Any thread but audio, for its lifetime: waits for a block in progress to end; blocks that
  // would start meanwhile are skipped.
  class Section {
   public:
    explicit Section(ConfigGate& gate) : gate_(gate), lock_(gate.mutex_) {
      gate_.gate_.fetch_or(kConfiguring, std::memory_order_seq_cst);
      while ((gate_.gate_.load(std::memory_order_seq_cst) & kRendering) != 0) {
        std::this_thread::yield();
      }
    }
    ~Section() { gate_.gate_.fetch_and(~kConfiguring, std::memory_order_seq_cst); }
    Section(const Section&) = delete;
    Section& operator=(const Section&) = delete;

   private:
    ConfigGate& gate_;
    std::lock_guard<std::mutex> lock_;
  };

 private:
  static constexpr int kRendering = 1;
  static constexpr int kConfiguring = 2;
  std::atomic<int> gate_{0};
  std::mutex mutex_;
};

}  // namespace velkor
