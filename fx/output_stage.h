// The last stage of every instance's audio path: three-band master EQ, stereo width with
// makeup gain, the peak limiter ("Maximizer") and the final soft clip that keeps every
// output sample within full scale. It always runs.
#pragma once

#include <array>
#include <cstdint>

#include "fx/biquad.h"
#include "dsp/fixed_point.h"

namespace velkor {

struct EffectParams;

// 0.94 of full scale (about −0.54 dBFS), the limiter's ceiling before the soft clip.
constexpr int32_t kLimiterThreshold = 7885291;

class OutputStage {
 public:
  void prepare(double sampleRate);
  void reset();
  void process(int32_t* left, int32_t* right, int count, const EffectParams& params);

  int32_t limiterGainQ16() const { return gain_; }

 private:
  enum Band { kLow = 0, kMid = 1, kHigh = 2, kBands = 3 };

  double sampleRate_ = 48000.0;
  std::array<Biquad, kBands> eqL_, eqR_;
  std::array<bool, kBands> bandActive_{};
  // The settings of the last design; prepare() sets them to NaN (unset) so the first block designs.
  float lastLow_ = 0.0f, lastMid_ = 0.0f, lastMidFreq_ = 0.0f, lastHigh_ = 0.0f;
  int32_t envelope_ = 0;  // Q23 magnitude
  int32_t gain_ = 65536;  // Q16
};

}  // namespace velkor
