// The values the vector renderers load, laid out as arrays of N lanes: each lane's read head,
// filter, amplitude and gains for one tick, and the envelopes of N / 2 slots (a slot's
// amplitude envelope in entry 2j, its filter envelope in 2j + 1). Plain code, shared by the
// AVX2 and AVX-512 renderers; load() fills the arrays, store() writes the results back.
#pragma once

#include <array>
#include <cstdint>

#include "engine/sample_lanes.h"

namespace velkor {

template <int N>
struct LaneStaging {
  const int16_t* data[N];
  alignas(64) uint64_t position[N];
  alignas(64) uint64_t step[N];
  alignas(64) int64_t a1[N], a2[N], a3[N], k[N];
  alignas(64) int64_t ic[4][N];  // stage 1 ic1, ic2, stage 2 ic1, ic2
  alignas(64) int64_t gainL[N], gainR[N];
  alignas(64) int32_t amp[kLaneFrames][N];  // per frame, the N lanes' amplitude levels

  // copyAmp false leaves amp to the caller (the AVX-512 renderer transposes it in registers).
  void load(const SampleLane* const* lanes, int frames, bool copyAmp = true) {
    for (int j = 0; j < N; ++j) {
      const SampleLane& lane = *lanes[j];
      data[j] = lane.tap->data;
      position[j] = lane.tap->position;
      step[j] = lane.tap->step;
      a1[j] = lane.filter->a1;
      a2[j] = lane.filter->a2;
      a3[j] = lane.filter->a3;
      k[j] = lane.filter->k;
      ic[0][j] = lane.state[0].ic1;
      ic[1][j] = lane.state[0].ic2;
      ic[2][j] = lane.state[1].ic1;
      ic[3][j] = lane.state[1].ic2;
      gainL[j] = lane.gainL;
      gainR[j] = lane.gainR;
      if (copyAmp) {
        for (int n = 0; n < frames; ++n) amp[n][j] = lane.amp[n];
      }
    }
  }

  // The positions and filter states (ic as the renderer left it) go back to the lanes.
  void store(const SampleLane* const* lanes) const {
    for (int j = 0; j < N; ++j) {
      lanes[j]->tap->position = position[j];
      lanes[j]->state[0] = {static_cast<int32_t>(ic[0][j]), static_cast<int32_t>(ic[1][j])};
      lanes[j]->state[1] = {static_cast<int32_t>(ic[2][j]), static_cast<int32_t>(ic[3][j])};
    }
  }
};

template <int N>
struct EnvelopeStaging {
  alignas(64) int32_t level[N] = {}, stage[N] = {}, attack[N] = {}, decay[N] = {}, release[N] = {}, sustain[N] = {};
  alignas(64) int32_t amplitude[kLaneFrames][N];  // per frame, every envelope's level >> 15

  void load(SampleSlot* const* slots, const EnvelopeCoefficients* const* ampC,
            const EnvelopeCoefficients* const* filterC, int count) {
    for (int j = 0; j < count; ++j) {
      const Envelope* e[2] = {&slots[j]->ampEnv, &slots[j]->filterEnv};
      const EnvelopeCoefficients* c[2] = {ampC[j], filterC[j]};
      for (int i = 0; i < 2; ++i) {
        level[2 * j + i] = e[i]->level;
        stage[2 * j + i] = e[i]->stage;
        attack[2 * j + i] = c[i]->attack;
        decay[2 * j + i] = c[i]->decay;
        release[2 * j + i] = c[i]->release;
        sustain[2 * j + i] = c[i]->sustain;
      }
    }
  }

  // The envelopes (level and stage as the stepper left them) go back to the slots, and each
  // slot's amplitude levels to amp (unless amp is null: the AVX-512 stepper writes its own).
  void store(SampleSlot* const* slots, int count, int frames, std::array<int32_t, kLaneFrames>* amp) const {
    for (int j = 0; j < count; ++j) {
      slots[j]->ampEnv = {level[2 * j], stage[2 * j]};
      slots[j]->filterEnv = {level[2 * j + 1], stage[2 * j + 1]};
      if (amp == nullptr) continue;
      for (int n = 0; n < frames; ++n) amp[j][static_cast<size_t>(n)] = amplitude[n][2 * j];
    }
  }
};

}  // namespace velkor
