// The reverb (third stage of the effect chain): predelay, two four-stage all-pass diffuser
// chains, an eight-line feedback delay network with a Hadamard mix, damping in every line,
// two modulated lines, and early reflections for the small rooms.
#pragma once

#include <array>
#include <cstdint>

#include "fx/delay_line.h"
#include "dsp/fixed_point.h"

namespace velkor {

struct EffectParams;

enum class ReverbType : int { kOff = 0, kRoom = 1, kHall = 2, kPlate = 3, kChamber = 4, kCathedral = 5 };

constexpr int kReverbLines = 8;
constexpr int kDiffuserStages = 4;
constexpr std::array<double, kReverbLines> reverbLineMs = {29.7, 37.1, 41.1, 43.7,
                                                           47.3, 53.9, 59.3, 67.1};
constexpr std::array<double, kDiffuserStages> diffuserMs = {4.77, 3.59, 12.73, 9.3};

// Decay time T60 in seconds and line-length scale of a type (1…5) at a size 0…1.
double reverbDecaySeconds(int type, double size);
double reverbLengthScale(int type, double size);

class FdnReverb {
 public:
  void prepare(double sampleRate);
  void reset();
  void process(int32_t* left, int32_t* right, int count, const EffectParams& params);

 private:
  void computeLines(int type, double size);

  double sampleRate_ = 48000.0;
  DelayLine predelay_, early_;
  std::array<DelayLine, kDiffuserStages> diffuserA_, diffuserB_;
  std::array<DelayLine, kReverbLines> lines_;
  std::array<int32_t, kReverbLines> lengths_{};
  std::array<q30, kReverbLines> gains_{};
  std::array<int32_t, kReverbLines> damped_{};
  uint32_t lfoPhase_ = 0;
  int lastType_ = -1;        // -1: unset, so the first block computes the lines
  double lastSize_ = -1.0;
};

}  // namespace velkor
