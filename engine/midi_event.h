// One timed MIDI message as the shells hand it to the engine.
#pragma once

#include <cstdint>

namespace velkor {

struct MidiEvent {
  int32_t sampleOffset = 0;  // host samples from the start of the block
  uint8_t status = 0;
  uint8_t data1 = 0;
  uint8_t data2 = 0;
};

}  // namespace velkor
