// The output of a process call that failed: every shell writes silence into the host's buffers
// rather than letting an exception reach the host. Audio thread; null buffers are skipped.
#pragma once

#include <algorithm>

namespace velkor {

inline void silenceBlock(float* outL, float* outR, int frames) noexcept {
  if (frames <= 0) return;
  if (outL != nullptr) std::fill_n(outL, frames, 0.0f);
  if (outR != nullptr) std::fill_n(outR, frames, 0.0f);
}

}  // namespace velkor
