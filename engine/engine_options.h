// The two user options the engine applies: internal oversampling and maximum polyphony.
// They hold the defaults until the options file is read at plug-in start; the command-line
// renderer sets them from its arguments.
#pragma once

#include <atomic>

namespace velkor {

struct EngineOptions {
  std::atomic<int> oversample{2};  // 1 or 2
  std::atomic<int> polyphony{64};  // voices
};

// The process-wide values, read by QzEngine::applyOptions and updateSampleRate.
inline EngineOptions& engineOptions() {
  static EngineOptions options;
  return options;
}

}  // namespace velkor
