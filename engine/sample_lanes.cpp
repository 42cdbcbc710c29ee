// The grouped lane renderer in plain x86-64 code: the SSE2 kernel, then the scalar filter,
// amplitude and gains lane by lane into local sums that reach the buses once per group.
#include "engine/sample_lanes.h"

#include "engine/envelope.h"
#include "engine/interp_kernel.h"
#include "synthdata/lookup_tables.h"

namespace velkor {

namespace {

constexpr int kKernelShift = 6;  // 16-bit samples times Q14 taps: full scale at 2^23

template <int Mode, bool TwoStage>
void renderGroup(const SampleLane* const* lanes, int frames, int32_t* busL, int32_t* busR) {
  // The kernel first, lane by lane: its reads do not depend on each other.
  int32_t y[kLanesPerGroup][kLaneFrames];
  for (int j = 0; j < kLanesPerGroup; ++j) {
    SampleTap& tap = *lanes[j]->tap;
    const int16_t* data = tap.data;
    const uint64_t step = tap.step;
    uint64_t position = tap.position;
    for (int n = 0; n < frames; ++n) {
      const int16_t* taps = interpTaps[(position >> 23) & (kInterpPhases - 1)];
      y[j][n] = interpolate16(data + ((position >> 32) - 7), taps) >> kKernelShift;
      position += step;
    }
    tap.position = position;
  }
  // Then filter, amplitude and gains, lane by lane into local sums: with one lane's state and
  // coefficients in locals, its recurrence stays in registers.
  uint32_t left[kLaneFrames] = {};
  uint32_t right[kLaneFrames] = {};
  for (int j = 0; j < kLanesPerGroup; ++j) {
    SvfCoefficients coefficients = *lanes[j]->filter;
    coefficients.mode = Mode;
    coefficients.enabled = Mode >= 0;
    coefficients.twoStage = TwoStage;
    SvfState stages[2] = {lanes[j]->state[0], lanes[j]->state[1]};
    const int32_t* amp = lanes[j]->amp;
    const int64_t gainL = lanes[j]->gainL;
    const int64_t gainR = lanes[j]->gainR;
    for (int n = 0; n < frames; ++n) {
      const int32_t filtered = Mode >= 0 ? svfFilter(y[j][n], stages, coefficients) : y[j][n];
      const auto x = static_cast<int32_t>((static_cast<int64_t>(filtered) * amp[n]) >> 15);
      left[n] += static_cast<uint32_t>(static_cast<int32_t>((gainL * x) >> 15));
      right[n] += static_cast<uint32_t>(static_cast<int32_t>((gainR * x) >> 15));
    }
    lanes[j]->state[0] = stages[0];
    lanes[j]->state[1] = stages[1];
  }
  // The buses wrap like the hardware adders they model.
  for (int n = 0; n < frames; ++n) {
    busL[n] = static_cast<int32_t>(static_cast<uint32_t>(busL[n]) + left[n]);
    busR[n] = static_cast<int32_t>(static_cast<uint32_t>(busR[n]) + right[n]);
  }
}

template <int Mode, bool TwoStage>
void renderLanes(const SampleLane* const* lanes, int groups, int frames, int32_t* busL, int32_t* busR) {
  for (int g = 0; g < groups; ++g) renderGroup<Mode, TwoStage>(lanes + g * kLanesPerGroup, frames, busL, busR);
}

constexpr LaneGroupRenderer kRenderers[kLaneFilterKinds] = {
    renderLanes<-1, false>,
    renderLanes<kFilterLowPass, false>,  renderLanes<kFilterLowPass, true>,
    renderLanes<kFilterBandPass, false>, renderLanes<kFilterBandPass, true>,
    renderLanes<kFilterHighPass, false>, renderLanes<kFilterHighPass, true>,
    renderLanes<kFilterNotch, false>,    renderLanes<kFilterNotch, true>,
};

}  // namespace

// Envelopes of up to four slots for frames samples, the slots' steps interleaved so that their
// recurrences overlap; amp receives each slot's (level >> 15), the factor its taps take.
void runEnvelopes(SampleSlot* const* slots, const EnvelopeCoefficients* const* ampC,
                  const EnvelopeCoefficients* const* filterC, int count, int frames,
                  std::array<int32_t, kLaneFrames>* amp) {
  Envelope a[kLanesPerGroup];
  Envelope f[kLanesPerGroup];
  bool ampMoves[kLanesPerGroup] = {};
  bool filterMoves[kLanesPerGroup] = {};
  bool anyMoves = false;
  for (int j = 0; j < count; ++j) {
    a[j] = slots[j]->ampEnv;
    f[j] = slots[j]->filterEnv;
    // A settled sustain (and a finished envelope) does not move: (sustain − level) is 0.
    ampMoves[j] = !(a[j].stage == kStageFinished || (a[j].stage == kStageSustain && a[j].level == ampC[j]->sustain));
    filterMoves[j] =
        !(f[j].stage == kStageFinished || (f[j].stage == kStageSustain && f[j].level == filterC[j]->sustain));
    anyMoves = anyMoves || ampMoves[j] || filterMoves[j];
  }
  if (!anyMoves) {
    for (int j = 0; j < count; ++j) amp[j].fill(a[j].level >> 15);
    return;
  }
  for (int n = 0; n < frames; ++n) {
    for (int j = 0; j < count; ++j) {
      if (ampMoves[j]) advance(a[j], *ampC[j]);
      if (filterMoves[j]) advance(f[j], *filterC[j]);
      amp[j][static_cast<size_t>(n)] = a[j].level >> 15;
    }
  }
  for (int j = 0; j < count; ++j) {
    slots[j]->ampEnv = a[j];
    slots[j]->filterEnv = f[j];
  }
}

LaneGroupRenderer laneGroupRenderer(int kind, VoiceRenderPath path) {
  if (path == VoiceRenderPath::kGroupedAvx2) return laneGroupRendererAvx2(kind);
  if (path == VoiceRenderPath::kGroupedAvx512) return laneGroupRendererAvx512(kind);
  return kRenderers[kind];
}

}  // namespace velkor
