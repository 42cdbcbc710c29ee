// The per-instance effect chain run once per host block on the engine's stereo mix:
// FX1 (modulation or drive) → delay → reverb on the effect bus, then the output stage
// (master EQ, stereo width, maximizer, final soft clip). Samples are Q23 integers.
#pragma once

#include <cstdint>

#include "fx/delay.h"
#include "fx/fdn_reverb.h"
#include "fx/fx1.h"
#include "fx/output_stage.h"

namespace velkor {

// The 22 real values of the effect rows 636–657, in row order. Type fields are
// truncated to integers; a type of 0 is "Off".
struct EffectParams {
  float fx1Type = 0.0f;
  float fx1Rate = 0.0f;
  float fx1Depth = 0.0f;
  float fx1Color = 0.0f;
  float fx1Mix = 0.0f;
  float delayType = 0.0f;
  float delayTime = 0.35f;
  float delaySync = 0.0f;
  float delayFeedback = 0.0f;
  float delayDamp = 0.0f;
  float delayMix = 0.0f;
  float reverbType = 0.0f;
  float reverbSize = 0.0f;
  float reverbDamp = 0.0f;
  float reverbPredelay = 0.0f;
  float reverbMix = 0.0f;
  float eqLow = 0.0f;
  float eqMid = 0.0f;
  float eqMidFreq = 1200.0f;
  float eqHigh = 0.0f;
  float maximizer = 0.0f;
  float width = 1.0f;

  static constexpr int kCount = 22;
  static constexpr int kFirstRow = 636;

  // Field i (0…21) in row order; out-of-range indices are ignored by set().
  void set(int i, float value);
  float get(int i) const;
};

// An effect type field as an integer: truncated, with NaN and negatives as 0 ("Off").
int effectTypeOf(float value);

class EffectChain {
 public:
  // Sizes every line for the rate and clears all state. Allocates; call off the audio path.
  void prepare(double sampleRate);
  // Clears all lines and states without reallocating.
  void reset();
  // Processes count samples of the stereo bus in place (Q23 in, Q23 out). Nothing is
  // allocated here.
  void process(int32_t* effectL, int32_t* effectR, int count, const EffectParams& params,
               double tempoBpm);

  const OutputStage& outputStage() const { return output_; }

 private:
  double sampleRate_ = 0.0;
  Fx1 fx1_;
  Delay delay_;
  FdnReverb reverb_;
  OutputStage output_;
};

}  // namespace velkor
