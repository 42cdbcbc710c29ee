// Program changes on the audio thread allocate nothing: every operator new on the rendering
// thread is counted while blocks with MIDI program changes render.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/qz_engine.h"
#include "library/factory_bank.h"
#include "library/session.h"
#include "tests/support/alloc_counter.h"
#include "tests/library/temp_home.h"

namespace velkor {
namespace {

using test::allocations;
using test::countAllocationsOnThisThread;

TEST(ProgramChangeAllocation, NoAllocationAcrossProgramChanges) {
  TempHome home;
  // A user program with a long name and a WAV path, reached past the MIDI range.
  home.writeProgramFile("Long.qzp", "name=" + std::string(200, 'n') + "\nl3wav=/no/such/" +
                                        std::string(300, 'p') + ".wav\nvol=0.3\n");
  ProgramLibrary::instance().rebuild();
  ProgramLibrary::instance().prepareRecords();  // what the background worker does
  QzEngine engine{Session::shared()};
  engine.updateSampleRate(48000.0);
  int changes = 0;
  engine.callbacks.onProgramChanged = [&] { ++changes; };
  std::vector<float> l(256), r(256);
  engine.processBlock(l.data(), r.data(), 256, nullptr, 0, 120.0);  // grows the buffers

  allocations = 0;
  for (int block = 0; block < 300; ++block) {
    const MidiEvent events[] = {
        {0, static_cast<uint8_t>(0xC0 | block % 16), static_cast<uint8_t>(block % 128), 0},
        {5, 0x90, static_cast<uint8_t>(40 + block % 40), 100},
        {200, 0x80, static_cast<uint8_t>(40 + (block + 20) % 40), 0},
    };
    countAllocationsOnThisThread(true);
    engine.processBlock(l.data(), r.data(), 256, events, 3, 120.0);
    if (block % 10 == 9) engine.selectProgramOnAudioThread(kFactoryProgramCount);
    countAllocationsOnThisThread(false);
    // The editor reads the program between blocks (and so holds records for a moment).
    if (block % 7 == 0) (void)engine.currentName();
  }
  EXPECT_EQ(allocations.load(), 0);
  EXPECT_EQ(changes, 330);
  EXPECT_EQ(engine.currentProgram.load(), kFactoryProgramCount);
  EXPECT_EQ(engine.currentName(), std::string(200, 'n'));
}

// Blocks longer than the prepared size (a host announcing 64 frames and sending 40,000) render
// in pieces without allocating, and an event late in such a block still sounds where it is.
TEST(BlockSizeAllocation, LongerBlocksRenderInPiecesWithoutAllocating) {
  TempHome home;
  QzEngine engine{Session::shared()};
  engine.updateSampleRate(48000.0);
  engine.prepareBlockSize(64);
  engine.prepareBlockSize(1 << 30);  // capped, not 2^30 frames of buffers
  engine.prepareBlockSize(64);
  constexpr int kFrames = 40000;
  std::vector<float> l(kFrames), r(kFrames);
  const MidiEvent events[] = {{35000, 0x90, 60, 127}};
  allocations = 0;
  countAllocationsOnThisThread(true);
  engine.processBlock(l.data(), r.data(), kFrames, events, 1, 120.0);
  countAllocationsOnThisThread(false);
  EXPECT_EQ(allocations.load(), 0);
  const auto peak = [&](int from, int to) {
    float p = 0.0f;
    for (int i = from; i < to; ++i) p = std::max(p, std::fabs(l[static_cast<size_t>(i)]));
    return p;
  };
  const float before = peak(0, 35000), after = peak(35000, kFrames);
  EXPECT_EQ(before, 0.0f);
  EXPECT_GT(after, 0.001f);
}

}  // namespace
}  // namespace velkor
