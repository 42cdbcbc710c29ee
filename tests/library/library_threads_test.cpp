// The library, favourites and state used from three threads at once, as hosts do: one thread
// restores state chunks and saves programs, one renders blocks with program changes, one
// rebuilds the library. Every block must render one whole program; run it under TSan too.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "engine/qz_engine.h"
#include "library/browser_rows.h"
#include "library/factory_bank.h"
#include "library/favourites.h"
#include "library/session.h"
#include "library/state_chunk.h"
#include "params/param_registry.h"
#include "tests/library/temp_home.h"

namespace velkor {
namespace {

// Converts each normalized value to its plain value through the registry, so a block's
// engine.plain can be compared exactly with a whole program.
std::vector<float> plainOf(const ProgramRecord& program) {
  const ParamRegistry& registry = ParamRegistry::instance();
  std::vector<float> plain(kParamCount);
  for (int r = 0; r < kParamCount; ++r) plain[r] = registry.fromNormalized(r, program.values[r]);
  return plain;
}

TEST(LibraryThreads, StateLoadsSavesRebuildsAndRenderingTogether) {
  TempHome home;
  constexpr int kUserPrograms = 4;
  constexpr int kFactoryTargets = 6;
  ProgramLibrary& library = ProgramLibrary::instance();

  // Whole programs a block may render: the state chunks' programs, the first factory programs
  // and the user programs.
  std::vector<std::string> chunks;
  std::vector<std::vector<float>> whole;
  // Each of eight chunks fills every value with id/8 (id 3 gives 0.375) and is parsed back, so the
  // expected plain values are the ones the chunk text yields.
  for (int id = 0; id < 8; ++id) {
    ProgramRecord program;
    initProgram(program);
    program.values.fill(static_cast<float>(id) / 8.0f);
    program.name = "State " + std::to_string(id);
    chunks.push_back(stateChunkText(id, id, program));
    PluginState state;
    ASSERT_TRUE(parseStateChunk(chunks.back(), state));
    whole.push_back(plainOf(state.program));
  }
  std::vector<ProgramRecord> user(kUserPrograms);
  // Each user program gets one uniform value, 0.05 + 0.1u; u = 3 gives 0.35.
  for (int u = 0; u < kUserPrograms; ++u) {
    initProgram(user[u]);
    user[u].values.fill(0.05f + 0.1f * u);
    user[u].name = "User " + std::to_string(u);
    ASSERT_TRUE(library.saveProgram(user[u]));
  }
  // Factory rows from kFactoryTargets up to kFactoryProgramCount are skipped because the MIDI
  // changes only reach programs 0 to 5; rows from kFactoryProgramCount on are the saved user
  // programs.
  for (int i = 0; i < library.count(); ++i) {
    if (i >= kFactoryTargets && i < kFactoryProgramCount) continue;
    ProgramRecord program;
    ASSERT_TRUE(library.loadProgramRow(i, program));
    whole.push_back(plainOf(program));
  }

  QzEngine engine{Session::shared()};
  ASSERT_TRUE(engine.loadState(chunks[0]));
  std::atomic<bool> stop{false};
  std::atomic<int> blocks{0};
  std::atomic<int> torn{0};
  std::thread audio([&] {
    std::vector<float> l(64), r(64);
    // After stop, the loop still runs until at least 300 blocks are rendered.
    for (int n = 0; !stop.load() || n < 300; ++n) {
      const MidiEvent events[] = {{0, 0xC0, static_cast<uint8_t>(n % kFactoryTargets), 0},
                                  {3, 0x90, 60, 100},
                                  {40, 0x80, 60, 0}};
      // Only every third block passes its three events; the others render with none.
      engine.processBlock(l.data(), r.data(), 64, events, n % 3 == 0 ? 3 : 0, 120.0);
      // A block counts as torn when engine.plain equals none of the whole programs, as when it
      // mixes values from two of them.
      const bool isWhole = std::any_of(whole.begin(), whole.end(), [&](const std::vector<float>& p) {
        return std::equal(p.begin(), p.end(), engine.plain.begin());
      });
      if (!isWhole) torn.fetch_add(1);
      // Every fifth block asks for a user program, and the change may land in a later block.
      if (n % 5 == 0) engine.selectProgramOnAudioThread(kFactoryProgramCount + n % kUserPrograms);
      blocks.fetch_add(1);
    }
  });
  std::thread rebuilder([&] {
    while (!stop.load()) {
      library.rebuild();
      (void)browserRows(kBrowserFavourites, "user");
    }
  });
  for (int round = 0; round < 200; ++round) {
    ASSERT_TRUE(engine.loadState(chunks[static_cast<size_t>(round % chunks.size())]));
    (void)engine.saveState();
    if (round % 10 == 0) {
      ASSERT_TRUE(library.saveProgram(user[static_cast<size_t>(round / 10 % kUserPrograms)]));
      Favourites::instance().toggleFavourite(favouriteKey(user[0].name));
    }
    // Runs each round between loads, so records replaced by the loads and program changes are
    // collected while the audio thread keeps rendering.
    engine.collectRetiredPrograms();
  }
  stop = true;
  audio.join();
  rebuilder.join();
  engine.collectRetiredPrograms();
  EXPECT_EQ(torn.load(), 0) << "of " << blocks.load() << " blocks";
  // Saving the same four user names again leaves the count at the factory bank plus four.
  EXPECT_EQ(library.count(), kFactoryProgramCount + kUserPrograms);
}

}  // namespace
}  // namespace velkor
