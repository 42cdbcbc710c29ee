// The synthesis-layer slot of a voice: Analog, Wave or FM oscillators in up to seven unison
// copies, drive, the layer filter in stereo and the amplitude envelope. The voice code calls
// the three hooks below: at note start, once per control tick and per tick of samples.
#pragma once

#include <cstdint>

#include "engine/envelope.h"
#include "engine/slot_context.h"
#include "engine/svf.h"
#include "dsp/fixed_point.h"

namespace velkor {

constexpr int kMaxUnison = 7;

// Values of the synth Type row.
enum SynthType : int32_t {
  kSynthAnalog = 0,
  kSynthWave = 1,
  kSynthFm = 2,
};

struct SynthSlot {
  bool active = false;
  int32_t unisonCount = 1;
  uint32_t osc1Phase[kMaxUnison] = {};
  uint32_t osc2Phase[kMaxUnison] = {};
  uint32_t osc1Step[kMaxUnison] = {};
  uint32_t osc2Step[kMaxUnison] = {};
  uint32_t subPhase = 0;   // one octave below osc1 of copy 0
  uint32_t subStep = 0;
  q15 gainL[kMaxUnison] = {};  // pan · level · velocity · modulation / √n
  q15 gainR[kMaxUnison] = {};
  uint32_t opPhase[kMaxUnison][4] = {};
  uint32_t opStep[kMaxUnison][4] = {};
  int32_t op4History[kMaxUnison][2] = {};  // newest first
  int32_t fmIndex2 = 0;  // modulation depths, phase units per sine unit (20861 ≈ 1 radian at full scale)
  int32_t fmIndex3 = 0;
  int32_t fmIndex4 = 0;
  int32_t feedbackIndex = 0;
  q15 morph = 0;
  const int16_t* tableA = nullptr;  // the Wave engine's two wavetable levels
  const int16_t* tableB = nullptr;
  Envelope ampEnv;
  Envelope modEnv;         // the filter/mod envelope
  SvfCoefficients filter;  // written by updateVoice before each tick hook
  SvfState filterState[2][2];  // left and right, first and second stage
  uint32_t noiseState = 0;
  q15 drive = 0;           // (int)(6 · drive row · 32768)
  q15 velocityGain = 0;
  int32_t delayCounter = 0;

  // What the per-sample path reads, set by the tick from the rows and the steps.
  int32_t type = kSynthAnalog;
  int32_t osc1Wave = 0, osc2Wave = 0;
  const int16_t* osc1Table[kMaxUnison] = {};  // band-limited level for each copy's step
  const int16_t* osc2Table[kMaxUnison] = {};
  const int16_t* subTable = nullptr;
  uint32_t pulseOffset = 0;  // the second saw's phase offset of a Pulse oscillator
  q15 mixQ = 0, subQ = 0, noiseQ = 0;
  int32_t algorithm = 1;
  q15 fmLevel2 = 0, fmLevel3 = 0, fmLevel4 = 0;  // carrier mix levels
};

// Starts the slot for a layer whose Source is Synth (draws its oscillator phases from ctx.rng).
void startSynthSlot(SynthSlot& slot, const SlotContext& ctx, const SlotStart& start);

// Once per control tick, after updateVoice has set slot.filter: steps, gains, morph, FM depths.
void tickSynthSlot(SynthSlot& slot, const SlotContext& ctx, const LayerModulation& mod);

// Renders frames internal samples, adding to busL/busR (already offset to the tick start);
// clears active when the slot has ended.
void renderSynthSlot(SynthSlot& slot, const SlotContext& ctx, int32_t* busL, int32_t* busR, int frames);

}  // namespace velkor
