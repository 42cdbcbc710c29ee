// The synthesis-layer slot of a voice: Analog, Wave or FM oscillators in up to seven unison
// copies, drive, the layer filter in stereo and the amplitude envelope. The voice code calls
// the three hooks below: at note start, once per control tick and per tick of samples.
#pragma once

#include <cstdint>

#include "engine/envelope.h"
#include "engine/slot_context.h"
#include "engine/svf.h"
#include "fx/fixed_point.h"

namespace velkor {

struct SynthSlot {
  bool active = false;
  Envelope ampEnv;
  Envelope modEnv;         // the filter/mod envelope
  SvfCoefficients filter;  // written by updateVoice before each tick hook
  int32_t delayCounter = 0;
  q15 velocityGain = 0;
};

// Starts the slot for a layer whose Source is Synth (draws its oscillator phases from ctx.rng).
void startSynthSlot(SynthSlot& slot, const SlotContext& ctx, const SlotStart& start);

// Once per control tick, after updateVoice has set slot.filter: steps, gains, morph, FM depths.
void tickSynthSlot(SynthSlot& slot, const SlotContext& ctx, const LayerModulation& mod);

// Renders frames internal samples, adding to busL/busR (already offset to the tick start);
// clears active when the slot has ended.
void renderSynthSlot(SynthSlot& slot, const SlotContext& ctx, int32_t* busL, int32_t* busR, int frames);

}  // namespace velkor
