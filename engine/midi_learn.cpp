// MIDI learn: binding, listening and the audio thread's controller path.
#include "engine/midi_learn.h"

#include <algorithm>

namespace velkor {

namespace {

// coarse_ keeps one byte for each coarse controller, and a fine controller finds its coarse
// partner by subtracting this.
constexpr int kFinePairs = 32;    // controllers 0–31 pair with 32–63
constexpr float kCoarseMax = 127.0f;
// Dividing the 14-bit value coarse·128 + fine by this maps 0…16383 onto 0…1. For example, coarse
// 64 with fine 0 gives 8192/16383 ≈ 0.50003.
constexpr float kPairMax = 16383.0f;  // 2^14 − 1

}  // namespace

// Every controller starts unbound, and learning_ starts at −1 from its initializer, so nothing
// listens.
MidiLearn::MidiLearn() {
  for (std::atomic<int32_t>& entry : entries_) entry.store(kNoBinding, std::memory_order_relaxed);
}

void MidiLearn::startLearning(int row) {
  // Any row outside the parameter range, including −1, stores −1 and stops listening. The release
  // store pairs with the acquire load in controlChange.
  learning_.store(row >= 0 && row < kParamCount ? row : -1, std::memory_order_release);
}

// The row is compared after masking, so a binding is cleared whether or not kFine is set. The
// compare-exchange leaves an entry alone if it changed between the load and the clear, such as a
// bind from controlChange.
void MidiLearn::forget(int row) {
  for (std::atomic<int32_t>& entry : entries_) {
    int32_t e = entry.load(std::memory_order_relaxed);
    if (e != kNoBinding && (e & kRowMask) == row) entry.compare_exchange_strong(e, kNoBinding);
  }
}

// Listening stops before the entries are cleared.
void MidiLearn::clearAll() {
  learning_.store(-1, std::memory_order_release);
  for (std::atomic<int32_t>& entry : entries_) entry.store(kNoBinding, std::memory_order_release);
}

// Returns the lowest bound controller. Masking off kFine means a 14-bit pair's coarse controller
// is still found.
int MidiLearn::controllerOf(int row) const {
  for (int cc = 0; cc < kLearnableControllers; ++cc) {
    const int32_t e = entries_[static_cast<size_t>(cc)].load(std::memory_order_relaxed);
    if (e != kNoBinding && (e & kRowMask) == row) return cc;
  }
  return -1;
}

// Controllers left unbound keep ControllerBindings' default. Bound ones are written with kFine
// masked off, so the table holds plain rows.
ControllerBindings MidiLearn::bindings() const {
  ControllerBindings table;
  for (int cc = 0; cc < kLearnableControllers; ++cc) {
    const int32_t e = entries_[static_cast<size_t>(cc)].load(std::memory_order_acquire);
    if (e != kNoBinding) table.rows[static_cast<size_t>(cc)] = static_cast<int16_t>(e & kRowMask);
  }
  return table;
}

// Storing the plain row drops kFine, so a restored pair reads as 7-bit until its fine half arrives
// again. Rows out of range, and controllers that isLearnableController rejects, become kNoBinding.
void MidiLearn::replaceBindings(const ControllerBindings& bindings) {
  learning_.store(-1, std::memory_order_release);
  for (int cc = 0; cc < kLearnableControllers; ++cc) {
    const int row = bindings.rows[static_cast<size_t>(cc)];
    const bool valid = isLearnableController(cc) && row >= 0 && row < kParamCount;
    entries_[static_cast<size_t>(cc)].store(valid ? row : kNoBinding, std::memory_order_release);
  }
}

// forget runs first, so the row ends with this one controller. Storing the plain row also clears
// any kFine left from the controller's old entry. controlChange calls this only after its own
// range check.
void MidiLearn::bind(int controller, int row) {
  forget(row);
  entries_[static_cast<size_t>(controller)].store(row, std::memory_order_release);
}

bool MidiLearn::controlChange(int controller, int value, int& row, float& normalized) {
  if (controller < 0 || controller >= kLearnableControllers) return false;
  // Clamping first keeps out-of-range data out of coarse_ and the scaling.
  value = std::clamp(value, 0, 127);
  int32_t entry = entries_[static_cast<size_t>(controller)].load(std::memory_order_acquire);

  // The fine half of a bound pair: an unbound 32–63 behind its bound coarse controller.
  if (entry == kNoBinding && controller >= kFinePairs && controller < 2 * kFinePairs) {
    // Example: controller 33 sends 40 while controller 1 is bound and last sent 64. The result is
    // (64·128 + 40)/16383 ≈ 0.5027.
    const int coarse = controller - kFinePairs;
    std::atomic<int32_t>& pair = entries_[static_cast<size_t>(coarse)];
    int32_t coarseEntry = pair.load(std::memory_order_acquire);
    if (coarseEntry != kNoBinding) {
      // Failure means the UI thread just changed the binding; its new entry wins.
      if ((coarseEntry & kFine) == 0) pair.compare_exchange_strong(coarseEntry, coarseEntry | kFine);
      row = coarseEntry & kRowMask;
      normalized = static_cast<float>(coarse_[static_cast<size_t>(coarse)] * 128 + value) / kPairMax;
      // row/64 picks the word and row%64 the bit. For example, row 70 sets bit 6 of word 1.
      moved_[static_cast<size_t>(row / 64)].fetch_or(uint64_t{1} << (row % 64), std::memory_order_release);
      return true;
    }
  }

  if (isLearnableController(controller)) {
    int32_t listening = learning_.load(std::memory_order_acquire);
    // The compare-exchange lets only one control change claim the listening row. It fails if
    // startLearning changed the row in between.
    if (listening >= 0 && learning_.compare_exchange_strong(listening, -1)) {
      bind(controller, listening);
      // The new entry is the plain row, so this first value is scaled as 7-bit.
      entry = listening;
    }
  }
  if (entry == kNoBinding) return false;
  row = entry & kRowMask;
  // Only coarse controllers record their value for a later fine half. A 32–63 controller bound on
  // its own is scaled here like any other.
  if (controller < kFinePairs) coarse_[static_cast<size_t>(controller)] = static_cast<uint8_t>(value);
  // Once kFine is set, a coarse value alone clears the low 7 bits: 64 gives 8192/16383 ≈ 0.50003.
  // Without kFine, 64 gives 64/127 ≈ 0.504.
  normalized = (entry & kFine) != 0 ? static_cast<float>(value * 128) / kPairMax
                                    : static_cast<float>(value) / kCoarseMax;
  moved_[static_cast<size_t>(row / 64)].fetch_or(uint64_t{1} << (row % 64), std::memory_order_release);
  return true;
}

}  // namespace velkor
