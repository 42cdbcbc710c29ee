// A user WAV file prepared for playback: mono 16-bit data at the file's rate, a half- and a
// quarter-rate copy for high transpositions, and the loop the file's sampler chunk gave.
// Immutable once built; the WAV cache owns every instance until the module unloads.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace velkor {

struct WavSample {
  std::string path;          // UTF-8, the cache key it was loaded under
  float sampleRate = 0.0f;   // Hz, the file's own rate
  int32_t frameCount = 0;    // 16 … kWavMaxFrames
  bool hasLoop = false;      // the sampler chunk gave a usable loop
  int32_t loopStart = 0;     // without a loop: frameCount / 2
  int32_t loopEnd = 0;       // one past the last loop frame; without a loop: frameCount
  std::string warning;       // what the load repaired (non-finite samples), empty if nothing
  // copies[0]: frameCount samples at sampleRate; copies[1]: half rate; copies[2]: quarter rate.
  std::array<std::vector<int16_t>, 3> copies;
};

}  // namespace velkor
