// The render path allocates nothing once the buffers have grown for the largest block: every
// operator new on the rendering thread is counted while blocks render.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/qz_engine.h"
#include "library/engine_options.h"
#include "library/session.h"
#include "tests/support/alloc_counter.h"

namespace velkor {
namespace {

using test::allocations;
using test::countAllocationsOnThisThread;

TEST(EngineAllocationTest, NoAllocationWhileRenderingAfterTheFirstBlock) {
  for (int oversample : {1, 2}) {
    engineOptions().oversample = oversample;
    QzEngine engine{Session::shared()};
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

TEST(EngineAllocationTest, PreparedBlockSizeRendersWithoutAllocating) {
  // A host announces its block size (JACK's buffer size callback) before the first block of
  // that size; that block and larger ones up to it, at either factor, then allocate nothing.
  QzEngine engine{Session::shared()};
  engine.updateSampleRate(48000.0);
  engine.prepareBlockSize(4096);
  std::vector<float> l(4096), r(4096);
  const MidiEvent note[] = {{0, 0x90, 60, 100}};
  allocations = 0;
  for (int oversample : {2, 1}) {
    countAllocationsOnThisThread(true);
    engine.processBlock(l.data(), r.data(), 4096, note, 1, 120.0);
    engine.processBlock(l.data(), r.data(), 1024, nullptr, 0, 120.0);
    countAllocationsOnThisThread(false);
    engineOptions().oversample = oversample == 2 ? 1 : 2;
    engine.applyOptions();
  }
  engineOptions().oversample = 2;
  EXPECT_EQ(allocations.load(), 0);
}

TEST(EngineAllocationTest, IdleOnlyWhenNothingCanSound) {
  QzEngine engine{Session::shared()};
  engine.updateSampleRate(48000.0);
  std::vector<float> l(256), r(256);
  const auto block = [&](const std::vector<MidiEvent>& events) {
    engine.processBlock(l.data(), r.data(), 256, events.data(), static_cast<int>(events.size()), 120.0);
  };
  block({});
  EXPECT_TRUE(engine.isIdle());
  block({{0, 0x90, 60, 100}});
  EXPECT_FALSE(engine.isIdle()) << "a sounding voice";
  block({{0, 0x80, 60, 0}});
  for (int i = 0; i < 48000 * 30 / 256 && !engine.isIdle(); ++i) block({});
  EXPECT_TRUE(engine.isIdle()) << "the release ends within 30 s";
  engine.postUiMidi(0x90, 64, 90);
  EXPECT_FALSE(engine.isIdle()) << "editor MIDI waiting";
  block({});
  EXPECT_FALSE(engine.isIdle()) << "the editor's note sounds";
}

// Tuning hand-overs, MPE messages (member-channel bend, pressure and timbre, the configuration
// message) and per-note expression events take nothing from the heap on the audio thread.
TEST(EngineAllocationTest, NoAllocationForTuningMpeAndNoteExpression) {
  QzEngine engine{Session::shared()};
  std::vector<float> l(256), r(256);
  engine.processBlock(l.data(), r.data(), 256, nullptr, 0, 120.0);
  const std::string scale = "7\n7\n9/8\n5/4\n4/3\n3/2\n5/3\n15/8\n2/1\n";
  allocations = 0;
  for (int block = 0; block < 200; ++block) {
    // Published on this thread outside the counted span, as the UI thread would.
    if (block % 20 == 0) engine.setTuning(scale, "", "just");
    if (block % 20 == 10) engine.resetTuning();
    const auto channel = static_cast<uint8_t>(1 + block % 4);
    const MidiEvent events[] = {
        {0, 0xB0, 101, 0},
        {0, 0xB0, 100, 6},
        {0, 0xB0, 6, static_cast<uint8_t>(block % 50 == 0 ? 0 : 15)},
        {1, static_cast<uint8_t>(0x90 | channel), static_cast<uint8_t>(40 + block % 40), 100},
        {20, static_cast<uint8_t>(0xE0 | channel), 0, static_cast<uint8_t>(block & 0x7F)},
        {30, static_cast<uint8_t>(0xD0 | channel), static_cast<uint8_t>(block & 0x7F), 0},
        {40, static_cast<uint8_t>(0xB0 | channel), 74, 90},
        noteExpressionEvent(50, NoteExpression::kPitch, channel, -1, 0.5f * (block % 9)),
        noteExpressionEvent(60, NoteExpression::kVolume, channel, 40 + block % 40, 0.7f),
        {255, static_cast<uint8_t>(0x80 | channel), static_cast<uint8_t>(40 + (block + 20) % 40), 0},
    };
    countAllocationsOnThisThread(true);
    engine.processBlock(l.data(), r.data(), 256, events, 10, 120.0);
    countAllocationsOnThisThread(false);
  }
  EXPECT_EQ(allocations.load(), 0);
}

}  // namespace
}  // namespace velkor
