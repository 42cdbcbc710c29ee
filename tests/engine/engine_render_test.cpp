// The engine's block loop: where MIDI takes effect inside a block, program changes, the UI
// ring, meters, parameter addressing and the lock-free program hand-over.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "engine/qz_engine.h"
#include "library/engine_options.h"
#include "library/program_library.h"
#include "library/session.h"
#include "params/param_registry.h"

namespace velkor {
namespace {

struct Dispatched {
  MidiEvent event;
  int internalSample;
};

void recordEvent(void* context, const MidiEvent& event, int internalSample) {
  static_cast<std::vector<Dispatched>*>(context)->push_back({event, internalSample});
}

// An engine at a chosen rate and oversampling factor that records where each message lands.
class ProbedEngine {
 public:
  explicit ProbedEngine(int oversample, double rate = 48000.0) {
    engineOptions().oversample = oversample;
    engine.updateSampleRate(rate);
    engineOptions().oversample = 2;
    engine.eventProbe = recordEvent;
    engine.eventProbeContext = &seen;
    ProgramRecord init;  // the tests start from "Init", not from library program 0
    initProgram(init);
    engine.replaceProgram(init);
  }
  void render(int frames, const std::vector<MidiEvent>& events) {
    left.assign(static_cast<size_t>(frames), 1.0f);
    right.assign(static_cast<size_t>(frames), 1.0f);
    engine.processBlock(left.data(), right.data(), frames, events.data(),
                        static_cast<int>(events.size()), 120.0);
  }
  QzEngine engine{Session::shared()};
  std::vector<Dispatched> seen;
  std::vector<float> left, right;
};

MidiEvent noteOn(int offset, int key) { return {offset, 0x90, static_cast<uint8_t>(key), 100}; }

TEST(EngineSchedulingTest, EventAtOffsetTakesEffectAtItsInternalSample) {
  struct Case {
    int oversample;
    int frames;
    std::vector<int> offsets;
  };
  const Case cases[] = {
      {1, 64, {0, 1, 15, 16, 17, 63}},
      {2, 64, {0, 1, 7, 8, 9, 33, 63}},
      {2, 1, {0}},
      {1, 512, {5, 100, 101, 511}},
      {2, 512, {100, 255, 256, 300}},
  };
  for (const Case& c : cases) {
    ProbedEngine probe(c.oversample);
    ASSERT_EQ(probe.engine.osFactor, c.oversample);
    std::vector<MidiEvent> events;
    for (int k : c.offsets) events.push_back(noteOn(k, 60 + k % 12));
    probe.render(c.frames, events);
    ASSERT_EQ(probe.seen.size(), c.offsets.size());
    for (size_t i = 0; i < c.offsets.size(); ++i) {
      EXPECT_EQ(probe.seen[i].internalSample, c.offsets[i] * c.oversample)
          << "os " << c.oversample << " frames " << c.frames << " offset " << c.offsets[i];
    }
  }
}

// A note at host offset k sounds exactly like the same note at offset 0, k samples later:
// the tick grid restarts at the note, so every sample up to the first tick the block end cuts
// short is bit-identical, and nothing sounds before k.
TEST(EngineSchedulingTest, NoteAtOffsetSoundsFromExactlyThatSample) {
  const ParamRegistry& registry = ParamRegistry::instance();
  const auto render = [&](int oversample, int offset, int frames) {
    ProbedEngine probe(oversample);
    const int src = layerRow(0, kLayerSrc);
    probe.engine.setParamNormalized(layerRow(0, kLayerOn), 1.0f);
    probe.engine.setParamNormalized(src, registry.toNormalized(src, 2.0f));  // synthesis layer
    probe.render(frames, {noteOn(offset, 57)});
    return probe.left;
  };
  constexpr int kFrames = 1024;
  for (int oversample : {1, 2}) {
    const std::vector<float> reference = render(oversample, 0, kFrames);
    ASSERT_NE(reference[kFrames / 2], 0.0f) << "the test program must sound";
    for (int k : {1, 5, 8, 16, 37, 300}) {
      const std::vector<float> late = render(oversample, k, kFrames);
      const int uncut = (kFrames * oversample - k * oversample) / kMaxTickSamples * kMaxTickSamples / oversample;
      for (int t = 0; t < k; ++t) ASSERT_EQ(late[t], 0.0f) << "os " << oversample << " k " << k << " t " << t;
      for (int t = 0; t < uncut; ++t) {
        ASSERT_EQ(late[k + t], reference[t]) << "os " << oversample << " k " << k << " t " << t;
      }
    }
  }
}

TEST(EngineSchedulingTest, SameOffsetEventsKeepArrayOrderAndLateEventsComeAfterTheLoop) {
  ProbedEngine probe(2);
  const std::vector<MidiEvent> events = {noteOn(10, 60), {10, 0xB0, 1, 64}, noteOn(10, 64),
                                         noteOn(32, 67), noteOn(40, 70)};
  probe.render(32, events);
  ASSERT_EQ(probe.seen.size(), 5u);
  for (size_t i = 0; i < events.size(); ++i) {
    EXPECT_EQ(probe.seen[i].event.status, events[i].status);
    EXPECT_EQ(probe.seen[i].event.data1, events[i].data1);
  }
  EXPECT_EQ(probe.seen[0].internalSample, 20);
  EXPECT_EQ(probe.seen[2].internalSample, 20);
  EXPECT_EQ(probe.seen[3].internalSample, 64);  // at or past the block end: after the loop
  EXPECT_EQ(probe.seen[4].internalSample, 64);
}

TEST(EngineSchedulingTest, UiMessagesArriveAtTheNextTickAndTheRingDropsBeyond1023) {
  ProbedEngine probe(1);
  probe.engine.postUiMidi(0x90, 61, 90);
  probe.render(64, {noteOn(0, 60)});
  ASSERT_EQ(probe.seen.size(), 2u);
  EXPECT_EQ(probe.seen[0].event.data1, 61);  // the ring drains before the host events
  EXPECT_EQ(probe.seen[0].event.data2, 90);
  EXPECT_EQ(probe.seen[0].event.sampleOffset, 0);
  EXPECT_EQ(probe.seen[0].internalSample, 0);

  probe.seen.clear();
  for (int i = 0; i < 1100; ++i) probe.engine.postUiMidi(0xB0, 1, static_cast<uint8_t>(i & 0x7F));
  probe.render(64, {});
  ASSERT_EQ(probe.seen.size(), 1023u);
  EXPECT_EQ(probe.seen.back().event.data2, 1022 & 0x7F);
  probe.seen.clear();
  probe.engine.postUiMidi(0x80, 61, 0);  // room again once drained
  probe.render(64, {});
  EXPECT_EQ(probe.seen.size(), 1u);
}

TEST(EngineProgramTest, ProgramChangeInTheEventListAppliesBeforeTheBlockRenders) {
  ProbedEngine probe(2);
  int changes = 0;
  probe.engine.callbacks.onProgramChanged = [&] { ++changes; };
  ProgramRecord first;
  ASSERT_TRUE(ProgramLibrary::instance().loadProgramRow(0, first));
  const float firstVolume = first.values[kRowVol];
  ASSERT_NE(firstVolume, 0.1f);
  probe.engine.setParamNormalized(kRowVol, 0.1f);
  probe.engine.takeDirty();
  probe.render(256, {noteOn(0, 60), {200, 0xC5, 0, 0}});
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(probe.engine.takeDirty());
  EXPECT_EQ(probe.engine.currentProgram.load(), 0);
  EXPECT_FLOAT_EQ(probe.engine.getParamNormalized(kRowVol), firstVolume);
  // The block's real values were refreshed from the new program, before the note at 0.
  EXPECT_FLOAT_EQ(probe.engine.plain[kRowVol], ParamRegistry::instance().fromNormalized(kRowVol, firstVolume));
  ASSERT_EQ(probe.seen.size(), 2u);
  EXPECT_EQ(probe.seen[1].event.status, 0xC5);  // still reaches the note handling

  // A row outside the library changes nothing.
  probe.engine.setParamNormalized(kRowVol, 0.1f);
  probe.engine.selectProgram(ProgramLibrary::instance().count());
  probe.engine.selectProgram(-1);
  probe.render(16, {});
  EXPECT_EQ(changes, 1);
  EXPECT_FLOAT_EQ(probe.engine.getParamNormalized(kRowVol), 0.1f);
  EXPECT_EQ(probe.engine.currentName(), first.name);
}

TEST(EngineParamTest, AddressingClampsIgnoresOutsideRowsAndNotifiesEditorWrites) {
  QzEngine engine{Session::shared()};
  std::vector<std::pair<int, float>> edits;
  engine.callbacks.onParamEdit = [&](int row, float value) { edits.emplace_back(row, value); };
  engine.takeDirty();

  engine.setParamNormalized(-1, 0.5f);
  engine.setParamNormalized(kParamCount, 0.5f);
  EXPECT_FALSE(engine.takeDirty());
  EXPECT_EQ(engine.getParamNormalized(-1), 0.0f);
  EXPECT_EQ(engine.getParamNormalized(kParamCount), 0.0f);

  const struct {
    float written, stored;
  } cases[] = {{0.25f, 0.25f}, {1.5f, 1.0f}, {-3.0f, 0.0f}, {NAN, 0.0f}};
  for (const auto& c : cases) {
    engine.setParamNormalized(kParamCount - 1, c.written);
    EXPECT_EQ(engine.getParamNormalized(kParamCount - 1), c.stored) << c.written;
    EXPECT_TRUE(engine.takeDirty());
  }
  EXPECT_TRUE(edits.empty());
  engine.setParamFromEditor(kRowGlide, 2.0f);
  ASSERT_EQ(edits.size(), 1u);
  EXPECT_EQ(edits[0], std::make_pair(kRowGlide, 1.0f));
  EXPECT_TRUE(engine.takeDirty());
  EXPECT_FALSE(engine.takeDirty());

  // Written values reach the block's real values at the next block.
  float l[8], r[8];
  engine.processBlock(l, r, 8, nullptr, 0, 120.0);
  EXPECT_FLOAT_EQ(engine.plain[kRowGlide], ParamRegistry::instance().fromNormalized(kRowGlide, 1.0f));
}

TEST(EngineMeterTest, MetersFallByNineTenthsPerSilentBlockAndOutputIsSilent) {
  for (int frames : {0, 1, 64}) {
    ProbedEngine probe(2);
    probe.engine.peakL = 1.0f;
    probe.engine.peakR = 0.5f;
    float expectedL = 1.0f, expectedR = 0.5f;
    for (int block = 0; block < 3; ++block) {
      probe.render(frames, {});
      expectedL *= 0.9f;
      expectedR *= 0.9f;
      EXPECT_FLOAT_EQ(probe.engine.peakL.load(), expectedL);
      EXPECT_FLOAT_EQ(probe.engine.peakR.load(), expectedR);
    }
    for (float s : probe.left) EXPECT_EQ(s, 0.0f);
  }
}

TEST(EngineRateTest, SampleRateSetsTheInternalRateAndIgnoresNonsense) {
  ProbedEngine probe(2, 44100.0);
  EXPECT_EQ(probe.engine.internalRate, 88200.0);
  EXPECT_DOUBLE_EQ(probe.engine.mipLimit, 0.236);
  // 8.1758 Hz at 88.2 kHz in 2^48 units.
  EXPECT_EQ(probe.engine.noteZeroStep, static_cast<uint64_t>(8.17579891564 / 88200.0 * 281474976710656.0));
  EXPECT_NEAR(probe.engine.cutoffTable[0], std::tan(M_PI * 8.17579891564 / 88200.0), 1e-15);
  const double topHz = 8.17579891564 * std::exp2((kCutoffTableSize - 1) / 192.0);  // 21 kHz
  EXPECT_NEAR(probe.engine.cutoffTable[kCutoffTableSize - 1], std::tan(M_PI * topHz / 88200.0), 1e-12);
  probe.engine.setSampleRate(0.0);
  probe.engine.setSampleRate(NAN);
  probe.engine.setSampleRate(-48000.0);
  EXPECT_EQ(probe.engine.hostRate, 44100.0);
  ProbedEngine single(1, 96000.0);
  EXPECT_EQ(single.engine.internalRate, 96000.0);
  EXPECT_DOUBLE_EQ(single.engine.mipLimit, 0.47);
  ProbedEngine capped(1, 44100.0);  // 0.45 · 44.1 kHz caps the top of the table
  EXPECT_NEAR(capped.engine.cutoffTable[kCutoffTableSize - 1], std::tan(M_PI * 0.45), 1e-12);
}

// Loads whole programs on one thread while another renders: every block must see the values
// of exactly one program, and the loading thread must read back what it just loaded.
TEST(EngineHandOverTest, EveryBlockSeesOneWholeProgram) {
  constexpr int kIds = 50;
  const ParamRegistry& registry = ParamRegistry::instance();
  // Program id has every normalized value id / kIds; its real values are the expectations.
  std::vector<std::vector<float>> expected(kIds, std::vector<float>(kParamCount));
  std::vector<ProgramRecord> records(kIds);
  for (int id = 0; id < kIds; ++id) {
    records[id].name = std::to_string(id);
    records[id].name.insert(0, 1, 'P');
    for (int r = 0; r < kParamCount; ++r) {
      records[id].values[r] = static_cast<float>(id) / kIds;
      expected[id][r] = registry.fromNormalized(r, records[id].values[r]);
    }
  }
  // Library program 0, which selectProgram(0) loads in between, is a whole program too.
  ProgramRecord init;
  ASSERT_TRUE(ProgramLibrary::instance().loadProgramRow(0, init));
  expected.emplace_back(kParamCount);
  for (int r = 0; r < kParamCount; ++r) expected.back()[r] = registry.fromNormalized(r, init.values[r]);

  QzEngine engine{Session::shared()};
  engine.replaceProgram(records[0]);
  std::atomic<bool> stop{false};
  std::atomic<int> torn{0};
  std::atomic<int> blocks{0};
  std::thread audio([&] {
    std::vector<float> l(64), r(64);
    const MidiEvent events[] = {{3, 0x90, 60, 100}, {40, 0x80, 60, 0}};
    while (!stop.load()) {
      engine.processBlock(l.data(), r.data(), 64, events, 2, 120.0);
      bool whole = false;
      for (const std::vector<float>& program : expected) {
        whole = whole || std::equal(program.begin(), program.end(), engine.plain.begin());
      }
      if (!whole) torn.fetch_add(1);
      blocks.fetch_add(1);
    }
  });
  int mismatches = 0;
  for (int round = 0; round < 3000 || blocks.load() < 3000; ++round) {
    const int id = round % kIds;
    engine.replaceProgram(records[id]);
    if (engine.getParamNormalized(kRowVol) != records[id].values[kRowVol]) ++mismatches;
    if (round % 7 == 0 && engine.currentName() != records[id].name) ++mismatches;
    if (round % 11 == 0) engine.selectProgram(0);
  }
  stop = true;
  audio.join();
  engine.collectRetiredPrograms();
  EXPECT_EQ(torn.load(), 0) << "of " << blocks.load() << " blocks";
  EXPECT_EQ(mismatches, 0);
  EXPECT_GT(blocks.load(), 0);
}

}  // namespace
}  // namespace velkor
