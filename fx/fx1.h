// FX1, the first stage of the effect chain: one of ten modulation or drive effects
// (Chorus, Ensemble, Flanger, Phaser, Rotary, Tremolo, Auto Pan, Overdrive, Exciter,
// Widener) working on the stereo effect bus in place.
#pragma once

#include <array>
#include <cstdint>

#include "fx/biquad.h"
#include "fx/delay_line.h"
#include "dsp/fixed_point.h"
#include "fx/halfband_decimator.h"

namespace velkor {

struct EffectParams;

enum class Fx1Type : int {
  kOff = 0,
  kChorus = 1,
  kEnsemble = 2,
  kFlanger = 3,
  kPhaser = 4,
  kRotary = 5,
  kTremolo = 6,
  kAutoPan = 7,
  kOverdrive = 8,
  kExciter = 9,
  kWidener = 10,
};

class Fx1 {
 public:
  // Sizes the lines, designs the rotary crossover and forgets the last type; clears all.
  void prepare(double sampleRate);
  void reset();
  void process(int32_t* left, int32_t* right, int count, const EffectParams& params);

  static constexpr int kPhaserStages = 6;

 private:
  struct PhaserChannel {
    std::array<int32_t, kPhaserStages> x1{};
    std::array<int32_t, kPhaserStages> y1{};
    int32_t last = 0;
    q30 coefficient = 0;
  };
  struct OverdriveChannel {
    HalfbandDecimator decimator;  // the 2x path back to the host rate
    int64_t previousDriven = 0;
    int32_t tone = 0;
    int64_t dcQ39 = 0;  // the DC blocker's running mean of the wet signal
  };

  void clearStates();
  void processModulatedDelay(int32_t* left, int32_t* right, int count, const EffectParams& p,
                             Fx1Type type);
  void processPhaser(int32_t* left, int32_t* right, int count, const EffectParams& p);
  void processRotary(int32_t* left, int32_t* right, int count, const EffectParams& p);
  void processTremolo(int32_t* left, int32_t* right, int count, const EffectParams& p,
                      bool autoPan);
  void processOverdrive(int32_t* left, int32_t* right, int count, const EffectParams& p);
  void processExciter(int32_t* left, int32_t* right, int count, const EffectParams& p);
  void processWidener(int32_t* left, int32_t* right, int count, const EffectParams& p);
  int32_t overdriveSample(OverdriveChannel& ch, int32_t x, q15 gain, q15 tone, q15 level);

  double sampleRate_ = 48000.0;
  int dcBlockShift_ = 11;
  int lastType_ = -1;  // -1: unset, so the first block clears
  q15 mix_ = 0;
  q15 dry_ = kQ15One;
  uint32_t lfoIncrement_ = 0;

  DelayLine lineA_, lineB_, hornLine_;
  uint32_t phase_ = 0;
  uint32_t phase2_ = 0;
  int32_t wetL_ = 0, wetR_ = 0;

  std::array<PhaserChannel, 2> phaser_{};

  Biquad rotaryLowPass_, rotaryHighPass_;
  double rotarySpeed_ = 0.0;  // 0 = slow, 1 = fast
  uint32_t hornPhase_ = 0, drumPhase_ = 0;

  std::array<OverdriveChannel, 2> overdrive_;

  Biquad exciterL_, exciterR_;
  double exciterFreq_ = -1.0;  // frequency of the last design, -1 = none
};

}  // namespace velkor
