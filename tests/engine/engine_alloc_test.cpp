// The render path allocates nothing once the buffers have grown for the largest block: every
// operator new on the rendering thread is counted while blocks render.
#include <gtest/gtest.h>

#include <vector>

#include "engine/engine_options.h"
#include "engine/qz_engine.h"
#include "tests/alloc_counter.h"

namespace velkor {
namespace {

using test::allocations;
using test::countAllocationsOnThisThread;

TEST(EngineAllocationTest, NoAllocationWhileRenderingAfterTheFirstBlock) {
  for (int oversample : {1, 2}) {
    engineOptions().oversample = oversample;
    QzEngine engine;
    engine.updateSampleRate(48000.0);
    engineOptions().oversample = 2;
    std::vector<float> l(512), r(512);
    engine.processBlock(l.data(), r.data(), 512, nullptr, 0, 120.0);  // grows the buffers
    engine.midiLearn.startLearning(layerRow(0, kLayerCut));  // the CC 74 below binds and moves it

    allocations = 0;
    for (int block = 0; block < 300; ++block) {
      // Host events, editor MIDI and parameter writes arrive every block.
      const int frames = block % 3 == 0 ? 512 : 1 + block % 200;
      const MidiEvent events[] = {
          {0, 0x90, static_cast<uint8_t>(36 + block % 60), 100},
          {frames / 2, 0xB0, 1, static_cast<uint8_t>(block & 0x7F)},
          {frames / 2, 0xE0, 0, 64},
          {frames - 1, 0x80, static_cast<uint8_t>(36 + (block + 30) % 60), 0},
          {frames, 0xB0, 64, static_cast<uint8_t>(block % 2 * 127)},
          {frames, 0xB0, 74, static_cast<uint8_t>(block & 0x7F)},
      };
      engine.postUiMidi(0x90, static_cast<uint8_t>(block % 128), 80);
      countAllocationsOnThisThread(true);
      engine.setParamNormalized(block % kParamCount, 0.5f);
      engine.processBlock(l.data(), r.data(), frames, events, 6, 90.0 + block);
      (void)engine.getParamNormalized(block % kParamCount);
      countAllocationsOnThisThread(false);
    }
    EXPECT_EQ(allocations.load(), 0) << "oversample " << oversample;
  }
}

}  // namespace
}  // namespace velkor
