// MIDI learn as the engine plays it: which parameter each controller moves, listening for the
// next controller to bind, 14-bit pairs, and the rows a controller moved for the shell to pass
// on to its host. The table is one atomic word per controller, so the UI thread changes it and
// the audio thread reads it without allocation, lock or torn entry.
#pragma once

#include <array>
#include <atomic>
#include <bit>
#include <cstdint>

#include "library/controller_bindings.h"
#include "params/param_rows.h"

namespace velkor {

class MidiLearn {
 public:
  MidiLearn();

  // UI thread: the next learnable controller moved is bound to row (taking the controller
  // from any other row and the row from any other controller); −1 stops listening.
  void startLearning(int row);
  // Any thread: the row listening for a controller, or −1.
  int learningRow() const { return learning_.load(std::memory_order_relaxed); }
  // UI thread: removes the row's binding; clearAll removes every binding and stops listening.
  void forget(int row);
  void clearAll();

  // Any thread: the controller bound to row, or −1; the whole table.
  int controllerOf(int row) const;
  ControllerBindings bindings() const;
  // State thread, while no block renders: replaces every binding and stops listening.
  void replaceBindings(const ControllerBindings& bindings);

  // Audio thread: a control change (any channel). True when it moves a parameter; row and
  // normalized (0–1) then say which and to what. Controller n < 32 is a 14-bit pair's coarse
  // half once n + 32 arrives behind it: that fine half then sets the low 7 bits, and a coarse
  // value alone clears them, as MIDI defines.
  bool controlChange(int controller, int value, int& row, float& normalized);

  // The thread that tells the host (one consumer): calls moved(row) for every row a controller
  // moved since the last call, once each.
  template <class Moved>
  void takeMovedRows(Moved&& moved) {
    for (size_t w = 0; w < moved_.size(); ++w) {
      uint64_t bits = moved_[w].exchange(0, std::memory_order_acquire);
      while (bits != 0) {
        const int bit = std::countr_zero(bits);
        bits &= bits - 1;
        moved(static_cast<int>(w * 64) + bit);
      }
    }
  }

 private:
  // An entry is the row, with kFine set once the pair's fine half has been seen.
  static constexpr int32_t kFine = 1 << 16;
  static constexpr int32_t kRowMask = kFine - 1;

  // Binds controller to row (either thread).
  void bind(int controller, int row);
  std::array<std::atomic<int32_t>, kLearnableControllers> entries_;
  std::atomic<int32_t> learning_{-1};
  std::array<uint8_t, 32> coarse_{};  // audio thread: last coarse value of 0–31
  std::array<std::atomic<uint64_t>, (kParamCount + 63) / 64> moved_{};
};

}  // namespace velkor
