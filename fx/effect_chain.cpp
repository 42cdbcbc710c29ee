// The effect chain's block loop.
#include "fx/effect_chain.h"

namespace velkor {

namespace {
constexpr float EffectParams::*kEffectFields[EffectParams::kCount] = {
    &EffectParams::fx1Type,       &EffectParams::fx1Rate,     &EffectParams::fx1Depth,
    &EffectParams::fx1Color,      &EffectParams::fx1Mix,      &EffectParams::delayType,
    &EffectParams::delayTime,     &EffectParams::delaySync,   &EffectParams::delayFeedback,
    &EffectParams::delayDamp,     &EffectParams::delayMix,    &EffectParams::reverbType,
    &EffectParams::reverbSize,    &EffectParams::reverbDamp,  &EffectParams::reverbPredelay,
    &EffectParams::reverbMix,     &EffectParams::eqLow,       &EffectParams::eqMid,
    &EffectParams::eqMidFreq,     &EffectParams::eqHigh,      &EffectParams::maximizer,
    &EffectParams::width,
};
}  // namespace

void EffectParams::set(int i, float value) {
  if (i >= 0 && i < kCount) this->*kEffectFields[i] = value;
}

float EffectParams::get(int i) const { return (i >= 0 && i < kCount) ? this->*kEffectFields[i] : 0.0f; }

EffectChain::EffectChain() = default;
EffectChain::~EffectChain() = default;

void EffectChain::prepare(double sampleRate) {
  sampleRate_ = sampleRate;
  reset();
}

void EffectChain::reset() {}

void EffectChain::process(int32_t* effectL, int32_t* effectR, int count, const EffectParams& params,
                          double tempoBpm) {
  (void)effectL;
  (void)effectR;
  (void)count;
  (void)params;
  (void)tempoBpm;
}

}  // namespace velkor
