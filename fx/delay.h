// The tempo-syncable stereo delay (second stage of the effect chain) with four characters:
// Stereo Delay, Ping-Pong, Tape Echo and Multi-Tap. Damping acts in the feedback path only.
#pragma once

#include <array>
#include <cstdint>

#include "fx/delay_line.h"

namespace velkor {

struct EffectParams;

enum class DelayType : int { kOff = 0, kStereo = 1, kPingPong = 2, kTapeEcho = 3, kMultiTap = 4 };

// Beats per echo for each "Delay Sync" entry; entry 0 is "Off" (free time).
constexpr std::array<double, 9> delaySyncBeats = {0.0, 2.0, 1.5, 1.0, 2.0 / 3.0, 0.75, 0.5,
                                                   1.0 / 3.0, 0.25};

// The echo time in seconds for a block: synced when sync > 0 and the tempo is above 20 BPM,
// else the free time; limited to 0.005…2.0 s.
double delayTimeSeconds(float freeTime, int sync, double tempoBpm);

class Delay {
 public:
  void prepare(double sampleRate);
  void reset();
  void process(int32_t* left, int32_t* right, int count, const EffectParams& params,
               double tempoBpm);

 private:
  double sampleRate_ = 48000.0;
  DelayLine lineL_, lineR_;
  float smoothed_ = -1.0f;  // seconds; negative = unset until the next block
  int32_t dampedL_ = 0, dampedR_ = 0;
  uint32_t tapePhase_ = 0;
};

}  // namespace velkor
