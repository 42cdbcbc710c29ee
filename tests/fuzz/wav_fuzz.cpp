// Feeds arbitrary bytes to the WAV parser: it must return a sample or an error text, never read
// outside the input, and any sample it returns must satisfy the loader's invariants.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "library/wav_import.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  velkor::WavSample sample;
  std::string error;
  if (!velkor::parseWav(data, size, sample, &error)) {
    if (error.empty()) std::abort();
    return 0;
  }
  const auto frames = static_cast<size_t>(sample.frameCount);
  const bool valid = sample.frameCount >= velkor::kWavMinFrames &&
                     sample.frameCount <= velkor::kWavMaxFrames &&
                     sample.sampleRate >= velkor::kWavMinSampleRate &&
                     sample.copies[0].size() == frames && sample.copies[1].size() == frames / 2 &&
                     sample.copies[2].size() == frames / 4 && sample.loopStart >= 0 &&
                     sample.loopStart < sample.loopEnd && sample.loopEnd <= sample.frameCount;
  if (!valid) std::abort();
  for (int16_t s : sample.copies[0]) {
    if (s < -32767) std::abort();
  }
  return 0;
}
