// The sample-layer slot of a voice: plays a ROM keymap sample or a layer's WAV through the
// 16-tap interpolator, the layer filter and the amplitude envelope. The voice code calls the
// three hooks below: at note start, once per control tick and per tick of samples.
#pragma once

#include <cstdint>

#include "engine/envelope.h"
#include "engine/slot_context.h"
#include "engine/svf.h"
#include "fx/fixed_point.h"

namespace velkor {

struct SampleSlot {
  bool active = false;
  Envelope ampEnv;
  Envelope filterEnv;
  SvfCoefficients filter;  // written by updateVoice before each tick hook
  int32_t delayCounter = 0;
  q15 velocityGain = 0;
};

// Starts the slot for a layer whose Source is ROM or WAV; leaves it inactive when there is
// nothing to play (no sound ROM, no WAV, an empty sample).
void startSampleSlot(SampleSlot& slot, const SlotContext& ctx, const SlotStart& start);

// Once per control tick, after updateVoice has set slot.filter: steps, gains.
void tickSampleSlot(SampleSlot& slot, const SlotContext& ctx, const LayerModulation& mod);

// Renders frames internal samples, adding to busL/busR (already offset to the tick start);
// clears active when the slot has ended.
void renderSampleSlot(SampleSlot& slot, const SlotContext& ctx, int32_t* busL, int32_t* busR, int frames);

}  // namespace velkor
