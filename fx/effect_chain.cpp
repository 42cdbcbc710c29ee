// The effect chain's block loop: FX1 → delay → reverb → output stage, each in place.
#include "fx/effect_chain.h"

#include "synthdata/lookup_tables.h"

namespace velkor {

namespace {
constexpr float EffectParams::*kEffectFields[EffectParams::kCount] = {
    &EffectParams::fx1Type,    &EffectParams::fx1Rate,       &EffectParams::fx1Depth,
    &EffectParams::fx1Color,   &EffectParams::fx1Mix,        &EffectParams::delayType,
    &EffectParams::delayTime,  &EffectParams::delaySync,     &EffectParams::delayFeedback,
    &EffectParams::delayDamp,  &EffectParams::delayMix,      &EffectParams::reverbType,
    &EffectParams::reverbSize, &EffectParams::reverbDamp,    &EffectParams::reverbPredelay,
    &EffectParams::reverbMix,  &EffectParams::eqLow,         &EffectParams::eqMid,
    &EffectParams::eqMidFreq,  &EffectParams::eqHigh,        &EffectParams::maximizer,
    &EffectParams::width,
};

// Host rates outside this range are not real audio rates; the lines and filter designs
// are only meaningful inside it.
constexpr double kMinSampleRate = 8000.0;
constexpr double kMaxSampleRate = 768000.0;
}  // namespace

void EffectParams::set(int i, float value) {
  if (i >= 0 && i < kCount) this->*kEffectFields[i] = value;
}

float EffectParams::get(int i) const {
  return (i >= 0 && i < kCount) ? this->*kEffectFields[i] : 0.0f;
}

int effectTypeOf(float value) {
  if (!(value >= 1.0f)) return 0;  // negatives and NaN are "Off"
  if (value >= 1000.0f) return 1000;
  return static_cast<int>(value);
}

void EffectChain::prepare(double sampleRate) {
  buildLookupTables();  // the LFOs read the shared sine table
  double fs = sampleRate;
  if (!(fs >= kMinSampleRate)) fs = kMinSampleRate;
  if (fs > kMaxSampleRate) fs = kMaxSampleRate;
  sampleRate_ = fs;
  fx1_.prepare(fs);
  delay_.prepare(fs);
  reverb_.prepare(fs);
  output_.prepare(fs);
}

void EffectChain::reset() {
  fx1_.reset();
  delay_.reset();
  reverb_.reset();
  output_.reset();
}

void EffectChain::process(int32_t* effectL, int32_t* effectR, int count, const EffectParams& params,
                          double tempoBpm) {
  if (effectL == nullptr || effectR == nullptr || count <= 0) return;
  if (sampleRate_ <= 0.0) prepare(48000.0);  // never prepared: a safe default rather than a crash
  fx1_.process(effectL, effectR, count, params);
  delay_.process(effectL, effectR, count, params, tempoBpm);
  reverb_.process(effectL, effectR, count, params);
  output_.process(effectL, effectR, count, params);
}

}  // namespace velkor
