// Idle sleep and rendering of one standalone block.
#include "standalone/block_renderer.h"

#include <algorithm>
#include <cmath>

#include "engine/qz_engine.h"
#include "plugin/plugin_instance.h"

namespace velkor {

namespace {

// Output below 2^-15 (about -90 dBFS) counts as quiet; the engine's fixed-point effect tails
// settle at a few steps of 2^-23 and never reach exact zero.
constexpr float kQuietLevel = 1.0f / 32768.0f;
// Quiet for twice the longest echo time (2 s) before sleeping, so that no echo still in a
// delay line is cut off.
constexpr double kSleepAfterSeconds = 4.0;

}  // namespace

void BlockRenderer::setSampleRate(double rate) {
  if (!(rate > 0.0 && rate < 1e6)) return;
  sleepAfterFrames_.store(static_cast<uint32_t>(kSleepAfterSeconds * rate), std::memory_order_relaxed);
}

void BlockRenderer::render(float* outL, float* outR, int frames, double tempo) {
  if (frames <= 0) {
    instance_.render(outL, outR, frames, tempo);
    return;
  }
  sleeping_ = instance_.events().empty() &&
              quietFrames_ >= sleepAfterFrames_.load(std::memory_order_relaxed) &&
              instance_.engine().isIdle();
  if (sleeping_) {
    std::fill_n(outL, frames, 0.0f);
    std::fill_n(outR, frames, 0.0f);
    return;
  }
  instance_.render(outL, outR, frames, tempo);
  float peak = 0.0f;
  for (int i = 0; i < frames; ++i) peak = std::max({peak, std::fabs(outL[i]), std::fabs(outR[i])});
  if (peak >= kQuietLevel) {
    quietFrames_ = 0;
  } else {
    quietFrames_ += std::min(static_cast<uint32_t>(frames), UINT32_MAX - quietFrames_);
  }
}

}  // namespace velkor
