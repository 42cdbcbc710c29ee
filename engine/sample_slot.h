// The sample-layer slot of a voice: plays a ROM keymap sample or a layer's WAV through the
// 16-tap interpolator, the layer filter and the amplitude envelope, with an optional second
// "Stereo Double" tap. The voice code calls the three hooks below: at note start, once per
// control tick and per tick of samples.
#pragma once

#include <cstdint>
#include <limits>

#include "engine/envelope.h"
#include "engine/slot_context.h"
#include "engine/svf.h"
#include "dsp/fixed_point.h"
#include "rom/sound_rom.h"

namespace velkor {

// One playback read head over one copy of the sample. Positions are in samples of that copy.
struct SampleTap {
  const int16_t* data = nullptr;
  uint32_t start = 0;
  uint32_t loopStart = 0;
  uint32_t end = 0;            // one past the last sample read
  uint32_t xfadeStart = 0;     // 0 = no loop crossfade
  float xfadeInverse = 0.0f;   // 1 / crossfade length
  bool looping = false;
  bool done = true;
  uint64_t position = 0;       // 32.32
  uint64_t step = 0;           // 32.32
};

inline constexpr float kNoTick = std::numeric_limits<float>::quiet_NaN();

struct SampleSlot {
  bool active = false;
  int32_t level = 0;       // copy read: 0 full, 1 half, 2 quarter rate
  SampleHeader header;     // the ROM header played, or one built for the WAV
  uint64_t baseStep = 0;   // 32.32: plays the copy at its recorded pitch
  SampleTap taps[2];       // tap 0 the main playback, tap 1 the Double copy
  Envelope ampEnv;
  Envelope filterEnv;
  int32_t delayCounter = 0;
  q15 gainL[2] = {0, 0};
  q15 gainR[2] = {0, 0};
  SvfCoefficients filter;  // written by updateVoice before each tick hook
  SvfState filterState[2][2];  // per tap, first and second stage
  q15 velocityGain = 0;

  // What the last tick computed its steps, gains and filter from: a tick whose inputs did not
  // change keeps them. NaN and −1 mean none yet (a start clears them); only tickSampleSlot
  // and updateVoice write the steps, gains and filter.
  double tickCents = kNoTick;
  double tickGain = kNoTick;
  double tickPan = kNoTick;
  float tickDouble = kNoTick;
  int32_t filterIndex = -1;
  int32_t filterType = -1;
  float filterRes = kNoTick;
  q30 filterIndexLevel = 0;  // the filter envelope level filterIndex was made from
};

// Starts the slot for a layer whose Source is ROM or WAV; leaves it inactive when there is
// nothing to play (no sound ROM, no WAV, an empty sample).
void startSampleSlot(SampleSlot& slot, const SlotContext& ctx, const SlotStart& start);

// Once per control tick, after updateVoice has set slot.filter: steps, gains.
void tickSampleSlot(SampleSlot& slot, const SlotContext& ctx, const LayerModulation& mod);

// Renders frames internal samples, adding to busL/busR (already offset to the tick start);
// clears active when the slot has ended.
void renderSampleSlot(SampleSlot& slot, const SlotContext& ctx, int32_t* busL, int32_t* busR, int frames);

// The 16-tap sum (Q14 taps on 16-bit samples) at a position by the boundary path: reads
// before the start count 0, reads past the end wrap into the loop (or count 0 when not
// looping), and reads inside the crossfade zone are faded into the material one loop length
// earlier. Inside the sample, away from the loop end, it equals the plain kernel.
int32_t readTapBoundary(const SampleTap& tap, uint64_t position);

// The copy read (0 full, 1 half, 2 quarter rate) for the fastest read ratio the note can
// reach at full rate, the loop length and the sample length (full-rate frames).
int32_t chooseCopyLevel(double worst, int64_t loopLength, int64_t length);

}  // namespace velkor
