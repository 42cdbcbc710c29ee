// A sample lane is one playback tap of one sample slot for one control tick, ready for the
// grouped renderers: where the tap reads, its filter, the amplitude envelope of its slot and
// its output gains. Lanes are rendered four at a time, all four with the same filter shape.
#pragma once

#include <array>
#include <cstdint>

#include "engine/envelope.h"
#include "engine/sample_slot.h"
#include "engine/svf.h"
#include "engine/voice_render_path.h"
#include "dsp/fixed_point.h"

namespace velkor {

constexpr int kLanesPerGroup = 4;
constexpr int kLaneFrames = 16;  // at most one control tick

struct SampleLane {
  SampleTap* tap = nullptr;           // position is read here and written back
  SvfState* state = nullptr;          // the tap's two filter stages
  const SvfCoefficients* filter = nullptr;
  const int32_t* amp = nullptr;       // kLaneFrames entries, per sample: the slot's amplitude level >> 15
  q15 gainL = 0;
  q15 gainR = 0;
};

// The filter shapes the lanes are grouped by: 0 no filter, else 1 + 2·mode + twoStage, as the
// per-slot path chooses its filter code.
constexpr int kLaneFilterKinds = 9;
inline int laneFilterKind(const SvfCoefficients& filter) {
  if (!filter.enabled) return 0;
  const int mode = filter.mode >= kFilterLowPass && filter.mode <= kFilterHighPass ? filter.mode : kFilterNotch;
  return 1 + 2 * mode + (filter.twoStage ? 1 : 0);
}

// Renders groups × 4 lanes of one filter kind for frames (≤ kLaneFrames) samples through the
// 16-tap kernel (every read inside the sample, away from its ends), the filter, the amplitude
// level and the gains, and adds them to the buses. The tap positions and filter states advance.
using LaneGroupRenderer = void (*)(const SampleLane* const* lanes, int groups, int frames, int32_t* busL,
                                   int32_t* busR);

// The renderer for a filter kind on a grouped path (plain x86-64, AVX2 or AVX-512).
LaneGroupRenderer laneGroupRenderer(int kind, VoiceRenderPath path);

// The AVX2 renderers; call only where the processor has AVX2.
LaneGroupRenderer laneGroupRendererAvx2(int kind);

// The AVX-512 renderers (AVX2 kernel, AVX-512 filters); call only where the processor has both.
LaneGroupRenderer laneGroupRendererAvx512(int kind);

// Advances the amplitude and filter envelopes of count slots (≤ 4, ≤ kAvx2EnvelopeSlots for
// the AVX2 form) by frames samples, as advance() does, and writes each sample's (amplitude
// level >> 15) to amp[slot]; the AVX2 form runs sixteen envelopes in the lanes of two registers.
constexpr int kAvx2EnvelopeSlots = 8;
void runEnvelopes(SampleSlot* const* slots, const EnvelopeCoefficients* const* ampC,
                  const EnvelopeCoefficients* const* filterC, int count, int frames,
                  std::array<int32_t, kLaneFrames>* amp);
void runEnvelopesAvx2(SampleSlot* const* slots, const EnvelopeCoefficients* const* ampC,
                      const EnvelopeCoefficients* const* filterC, int count, int frames,
                      std::array<int32_t, kLaneFrames>* amp);

// The same with AVX-512: up to kAvx512EnvelopeSlots slots in the lanes of two registers.
constexpr int kAvx512EnvelopeSlots = 16;
void runEnvelopesAvx512(SampleSlot* const* slots, const EnvelopeCoefficients* const* ampC,
                        const EnvelopeCoefficients* const* filterC, int count, int frames,
                        std::array<int32_t, kLaneFrames>* amp);

}  // namespace velkor
