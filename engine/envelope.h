// The per-layer envelope generator: a Q30 level that rises toward 1.3 in the attack, falls
// toward the sustain level in the decay and toward zero in the release, one step per internal
// sample. The coefficients are one-pole factors computed once per block from the layer's times.
#pragma once

#include <cstdint>

#include "dsp/fixed_point.h"

namespace velkor {

enum EnvelopeStage : int32_t {
  kStageFinished = 0,
  kStageAttack = 1,
  kStageDecay = 2,
  kStageSustain = 3,
  kStageRelease = 4,
};

struct Envelope {
  q30 level = 0;
  int32_t stage = kStageFinished;
};

// One-pole coefficients (Q30) and the sustain target (Q30) of one envelope.
struct EnvelopeCoefficients {
  q30 attack = kQ30One;
  q30 decay = kQ30One;
  q30 release = kQ30One;
  q30 sustain = kQ30One;
};

// The four coefficient sets of one layer.
struct LayerEnvelopeCoefficients {
  EnvelopeCoefficients sampleAmp;
  EnvelopeCoefficients sampleFilter;
  EnvelopeCoefficients synthAmp;
  EnvelopeCoefficients synthMod;
};

constexpr q30 kAttackTarget = 0x53333333;  // 1.3 in Q30: aiming past 1.0 makes the attack end in finite time
constexpr int32_t kDecaySnap = 63;        // the decay settles on the sustain level within ±63

// Times in seconds, sustain 0…1 as on the row, fs the internal rate. The amplitude sustain is
// the row squared; the filter and filter/mod sustain is the row itself.
EnvelopeCoefficients envelopeCoefficients(double attack, double decay, double sustain, double release,
                                          double fs, bool amplitude);

inline void startEnvelope(Envelope& e) {
  e.level = 0;
  e.stage = kStageAttack;
}

// Moves a running envelope to its release; a finished one stays finished.
inline void releaseEnvelope(Envelope& e) {
  if (e.stage != kStageFinished) e.stage = kStageRelease;
}

// One internal sample; 64-bit products, 32-bit levels.
inline void advance(Envelope& e, const EnvelopeCoefficients& c) {
  const int64_t level = e.level;
  switch (e.stage) {
    case kStageAttack: {
      const int64_t next = level + (((kAttackTarget - level) * c.attack) >> 30);
      if (next >= kQ30One) {
        e.level = kQ30One;
        e.stage = kStageDecay;
      } else {
        e.level = static_cast<q30>(next);
      }
      break;
    }
    case kStageDecay: {
      const int64_t next = level + (((c.sustain - level) * c.decay) >> 30);
      const int64_t distance = next - c.sustain;
      if (distance >= -kDecaySnap && distance <= kDecaySnap) {
        e.level = c.sustain;
        e.stage = kStageSustain;
      } else {
        e.level = static_cast<q30>(next);
      }
      break;
    }
    case kStageSustain:
      e.level = static_cast<q30>(level + (((c.sustain - level) * c.decay) >> 30));
      break;
    case kStageRelease: {
      const int64_t next = level - (((level * c.release) >> 30) + 1);
      if (next <= 0) {
        e.level = 0;
        e.stage = kStageFinished;
      } else {
        e.level = static_cast<q30>(next);
      }
      break;
    }
    default:
      break;
  }
}

// The amplitude envelope applied to a Q23 sample: (x · (level >> 15)) >> 15.
inline int32_t applyAmplitude(int32_t x, q30 level) {
  return static_cast<int32_t>((static_cast<int64_t>(x) * (level >> 15)) >> 15);
}

}  // namespace velkor
