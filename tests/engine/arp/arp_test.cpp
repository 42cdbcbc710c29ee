// The arpeggiator driven the way a host drives the engine: keys as timed MIDI, blocks of a
// chosen size, and the notes it starts and releases recorded with their absolute internal
// sample. Checks the step grid, the modes and octaves, swing, gate, latch, the tempo fallback
// and the ways a phrase is stopped.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <ostream>
#include <set>
#include <vector>

#include "engine/qz_engine.h"
#include "library/engine_options.h"
#include "library/session.h"
#include "params/param_registry.h"
#include "params/param_rows.h"

namespace velkor {
namespace {

struct ArpNoteEvent {
  bool on;
  int key;
  int64_t sample;  // internal samples from the start of the first block
  bool operator==(const ArpNoteEvent& other) const {
    return on == other.on && key == other.key && sample == other.sample;
  }
};
void PrintTo(const ArpNoteEvent& n, std::ostream* os) {
  *os << (n.on ? "on " : "off ") << n.key << " @" << n.sample;
}

// A timed key event at an absolute host frame.
struct Key {
  int64_t frame;
  uint8_t status;
  int key;
  int velocity;
};
Key down(int64_t frame, int key, int velocity = 100, int channel = 0) {
  return {frame, static_cast<uint8_t>(0x90 | channel), key, velocity};
}
Key up(int64_t frame, int key, int channel = 0) {
  return {frame, static_cast<uint8_t>(0x80 | channel), key, 0};
}

constexpr double kRate = 48000.0;  // at 2x: 96000 internal samples per second
constexpr int64_t kCollect = 768;  // 8 ms at 96 kHz
constexpr int64_t kSixteenth = 12000;  // 1/16 at 120 BPM: 0.125 s at 96 kHz

class ArpeggiatorTest : public testing::Test {
 protected:
  void SetUp() override { makeEngine(2, kRate); }

  void makeEngine(int oversample, double rate) {
    engine = std::make_unique<QzEngine>(Session::shared());
    engineOptions().oversample = oversample;
    engine->updateSampleRate(rate);
    engineOptions().oversample = 2;
    // One synthesis layer so the arpeggiated notes start real voices.
    for (int layer = 0; layer < kLayerCount; ++layer) set(layerRow(layer, kLayerOn), 0.0f);
    set(layerRow(0, kLayerOn), 1.0f);
    set(layerRow(0, kLayerSrc), 2.0f);
    set(kRowArpOn, 1.0f);
    engine->setArpProbe(
        [](void* context, bool on, int key, int internalSample) {
          auto* self = static_cast<ArpeggiatorTest*>(context);
          self->notes.push_back({on, key, self->blockStart + internalSample});
        },
        this);
    notes.clear();
    frame = 0;
    blockStart = 0;
  }

  void set(int row, float value) {
    engine->setParamNormalized(row, ParamRegistry::instance().toNormalized(row, value));
  }

  // Renders until host frame `until` in blocks of blockSize, delivering keys at their frames
  // (keys must be in time order and not before the current frame).
  void play(int64_t until, int blockSize, const std::vector<Key>& keys = {}, double tempo = 120.0) {
    std::vector<float> out(static_cast<size_t>(blockSize));
    size_t k = 0;
    while (frame < until) {
      const int frames = static_cast<int>(std::min<int64_t>(blockSize, until - frame));
      std::vector<MidiEvent> events;
      for (; k < keys.size() && keys[k].frame < frame + frames; ++k) {
        events.push_back({static_cast<int32_t>(keys[k].frame - frame), keys[k].status,
                          static_cast<uint8_t>(keys[k].key), static_cast<uint8_t>(keys[k].velocity)});
      }
      blockStart = frame * engine->osFactor;
      engine->processBlock(out.data(), out.data(), frames, events.data(), static_cast<int>(events.size()), tempo);
      frame += frames;
    }
  }

  std::vector<int64_t> onsets() const {
    std::vector<int64_t> result;
    for (const ArpNoteEvent& n : notes) {
      if (n.on) result.push_back(n.sample);
    }
    return result;
  }
  std::vector<int> playedKeys() const {
    std::vector<int> result;
    for (const ArpNoteEvent& n : notes) {
      if (n.on) result.push_back(n.key);
    }
    return result;
  }
  int gatedVoices() const {
    int count = 0;
    for (const Voice& voice : engine->voices) count += voice.active && voice.gate ? 1 : 0;
    return count;
  }

  std::unique_ptr<QzEngine> engine;
  std::vector<ArpNoteEvent> notes;
  int64_t frame = 0;
  int64_t blockStart = 0;
};

TEST_F(ArpeggiatorTest, StepsAndGateEndsLandOnTheSameInternalSamplesWhateverTheBlockSize) {
  // 1/16 at 120 BPM, gate 60 %: a step every 12000 internal samples, each released 7200 later.
  // The first key arrives at host frame 37 (internal 74); the first step follows 8 ms later.
  std::vector<ArpNoteEvent> expected;
  const int64_t first = 74 + kCollect;
  for (int64_t k = 0; k < 8; ++k) {
    expected.push_back({true, 60, first + k * kSixteenth});
    expected.push_back({false, 60, first + k * kSixteenth + 7200});
  }
  for (const int blockSize : {1, 64, 4096}) {
    SCOPED_TRACE(blockSize);
    SetUp();
    play(48000, blockSize, {down(37, 60)});
    EXPECT_EQ(notes, expected);
  }
}

TEST_F(ArpeggiatorTest, UnevenStepLengthsLandOnTheNearestSampleWhateverTheBlockSize) {
  // 133 BPM at 44.1 kHz 2x: a 1/16 step is 9947.37 internal samples and the collection delay
  // 705.6. Every onset is the internal sample nearest the exact time, however blocks fall.
  const double step = 60.0 / 133.0 * 0.25 * 88200.0;
  std::vector<int64_t> expected;
  for (int k = 0; k < 9; ++k) {
    expected.push_back(10 + static_cast<int64_t>(std::ceil(705.6 + k * step - 0.5)));
  }
  for (const int blockSize : {1, 64, 4096, 333}) {
    SCOPED_TRACE(blockSize);
    makeEngine(2, 44100.0);
    set(kRowArpGate, 1.0f);
    play(44100, blockSize, {down(5, 48)}, 133.0);
    EXPECT_EQ(onsets(), expected);
    // Gate 100 %: every note ends on the sample of the next step, just before it starts.
    for (size_t i = 0; i + 2 < notes.size(); i += 2) {
      EXPECT_FALSE(notes[i + 1].on);
      EXPECT_GE(expected[i / 2 + 1] - notes[i + 1].sample, 0);
      EXPECT_LE(expected[i / 2 + 1] - notes[i + 1].sample, 1);
    }
  }
}

TEST_F(ArpeggiatorTest, RateTableGivesTheStepLength) {
  struct Case {
    int rate;
    int64_t stepSamples;  // at 120 BPM and 96 kHz
  };
  const Case cases[] = {{0, 48000}, {1, 24000}, {2, 16000}, {3, 12000}, {4, 8000}, {5, 6000}, {6, 32000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rate);
    SetUp();
    set(kRowArpRate, static_cast<float>(c.rate));
    play(c.stepSamples + 1000, 512, {down(0, 60)});
    const std::vector<int64_t> on = onsets();
    ASSERT_EQ(on.size(), 3u);
    EXPECT_EQ(on[0], kCollect);
    EXPECT_EQ(on[1] - on[0], c.stepSamples);
    EXPECT_EQ(on[2] - on[1], c.stepSamples);
  }
}

TEST_F(ArpeggiatorTest, TempoOutsideTheRangeStepsAt120) {
  const double tempos[] = {19.9, 400.1, 0.0, -120.0, 1e9, std::numeric_limits<double>::quiet_NaN(),
                           std::numeric_limits<double>::infinity()};
  for (const double tempo : tempos) {
    SCOPED_TRACE(tempo);
    SetUp();
    play(30000, 256, {down(0, 60)}, tempo);
    EXPECT_EQ(onsets(), (std::vector<int64_t>{kCollect, kCollect + kSixteenth, kCollect + 2 * kSixteenth,
                                              kCollect + 3 * kSixteenth, kCollect + 4 * kSixteenth}));
  }
  // The range ends themselves are used.
  SetUp();
  play(30000, 256, {down(0, 60)}, 400.0);
  EXPECT_EQ(onsets()[1] - onsets()[0], 3600);  // 60/400 · 0.25 · 96000
}

TEST_F(ArpeggiatorTest, EachStepUsesTheTempoOfItsBlock) {
  // The host (or the render tool following a tempo map) passes the tempo per block: the step
  // played in a block at 60 BPM is twice as long as one played at 120.
  play(6000, 1000, {down(0, 60)}, 120.0);  // steps at 768 and 12768
  play(12000, 1000, {}, 60.0);              // step at 12768 lasts 24000
  play(30000, 1000, {}, 60.0);
  const std::vector<int64_t> on = onsets();
  ASSERT_GE(on.size(), 3u);
  EXPECT_EQ(on[1] - on[0], 12000);
  EXPECT_EQ(on[2] - on[1], 24000);
}

TEST_F(ArpeggiatorTest, ModesPlayTheirPatterns) {
  struct Case {
    const char* name;
    int mode;
    int octaves;
    std::vector<int> press;  // in press order
    std::vector<int> expected;
  };
  const Case cases[] = {
      {"Up", kArpUp, 1, {64, 60, 67}, {60, 64, 67, 60, 64, 67, 60}},
      {"Down", kArpDown, 1, {64, 60, 67}, {67, 64, 60, 67, 64, 60, 67}},
      {"Up/Down", kArpUpDown, 1, {64, 60, 67}, {60, 64, 67, 64, 60, 64, 67, 64, 60}},
      {"Down/Up", kArpDownUp, 1, {64, 60, 67}, {67, 64, 60, 64, 67, 64, 60, 64, 67}},
      {"As Played", kArpAsPlayed, 1, {64, 60, 67}, {64, 60, 67, 64, 60, 67}},
      {"Up two octaves", kArpUp, 2, {64, 60, 67}, {60, 64, 67, 72, 76, 79, 60}},
      {"Down two octaves", kArpDown, 2, {64, 60}, {76, 72, 64, 60, 76}},
      {"Up/Down two octaves", kArpUpDown, 2, {60, 64}, {60, 64, 72, 76, 72, 64, 60, 64}},
      {"Up/Down one note", kArpUpDown, 1, {60}, {60, 60, 60, 60}},
      {"Down/Up one note", kArpDownUp, 1, {60}, {60, 60, 60}},
      // Four octaves of a chord with key 100: 112 and 124 play, 136 is dropped.
      {"Up four octaves", kArpUp, 4, {100, 60}, {60, 100, 72, 112, 84, 124, 96, 60, 100}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    set(kRowArpMode, static_cast<float>(c.mode));
    set(kRowArpOct, static_cast<float>(c.octaves));
    std::vector<Key> keys;
    for (size_t i = 0; i < c.press.size(); ++i) keys.push_back(down(static_cast<int64_t>(i), c.press[i]));
    const int64_t steps = static_cast<int64_t>(c.expected.size());
    play((kCollect + (steps - 1) * kSixteenth) / 2 + 100, 256, keys);
    EXPECT_EQ(playedKeys(), c.expected);
  }
}

TEST_F(ArpeggiatorTest, ChordPlaysEveryHeldKeyAtEachStep) {
  set(kRowArpMode, static_cast<float>(kArpChord));
  set(kRowArpOct, 3.0f);  // Chord plays one octave only
  play(12000, 256, {down(0, 67), down(1, 60), down(2, 64)});
  ASSERT_EQ(notes.size(), 12u);
  // The collection delay counts from the first key; all three are held by then.
  constexpr int kSorted[] = {60, 64, 67};
  for (int step = 0; step < 2; ++step) {
    const int64_t at = kCollect + step * kSixteenth;
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(notes[static_cast<size_t>(6 * step + i)], (ArpNoteEvent{true, kSorted[i], at}));
      EXPECT_EQ(notes[static_cast<size_t>(6 * step + 3 + i)], (ArpNoteEvent{false, kSorted[i], at + 7200}));
    }
  }
  play(12500, 256);
  EXPECT_EQ(gatedVoices(), 3);
}

TEST_F(ArpeggiatorTest, RandomPlaysOnlyPatternNotesAndReachesThemAll) {
  set(kRowArpMode, static_cast<float>(kArpRandom));
  set(kRowArpOct, 2.0f);
  play(400000, 4096, {down(0, 60), down(0, 67)});
  const std::vector<int> keys = playedKeys();
  ASSERT_GT(keys.size(), 60u);
  EXPECT_EQ(std::set<int>(keys.begin(), keys.end()), (std::set<int>{60, 67, 72, 79}));
  EXPECT_EQ(onsets()[1] - onsets()[0], kSixteenth);
}

TEST_F(ArpeggiatorTest, SwingMakesEvenStepsLongAndOddStepsShort) {
  set(kRowArpSwing, 0.5f);
  set(kRowArpGate, 1.0f);
  play(60000, 100, {down(0, 60)});
  const std::vector<int64_t> on = onsets();
  ASSERT_GE(on.size(), 6u);
  for (size_t i = 1; i < on.size(); ++i) {
    EXPECT_EQ(on[i] - on[i - 1], i % 2 == 1 ? 18000 : 6000) << i;
  }
}

TEST_F(ArpeggiatorTest, FullGateReleasesJustBeforeTheNextStep) {
  set(kRowArpGate, 1.0f);
  play(30000, 64, {down(0, 60), down(0, 64)});
  // off 60 then on 64 at the same sample, and only one key sounding at any time.
  ASSERT_GE(notes.size(), 4u);
  EXPECT_EQ(notes[0], (ArpNoteEvent{true, 60, kCollect}));
  EXPECT_EQ(notes[1], (ArpNoteEvent{false, 60, kCollect + kSixteenth}));
  EXPECT_EQ(notes[2], (ArpNoteEvent{true, 64, kCollect + kSixteenth}));
  EXPECT_EQ(gatedVoices(), 1);
}

TEST_F(ArpeggiatorTest, ReleasingTheLastKeyStopsThePhraseAtOnce) {
  play(10000, 128, {down(0, 60), down(0, 64), up(7000, 60)});
  EXPECT_EQ(playedKeys(), (std::vector<int>{60, 64}));  // 60 leaves the pattern at frame 7000
  const size_t before = notes.size();
  play(20000, 128, {up(15000, 64)});
  // The sounding 64 stops at the key-up, and no step follows.
  ASSERT_GE(notes.size(), before + 1);
  EXPECT_EQ(notes.back(), (ArpNoteEvent{false, 64, 30000}));
  play(40000, 128);
  EXPECT_EQ(notes.back(), (ArpNoteEvent{false, 64, 30000}));
  EXPECT_EQ(gatedVoices(), 0);
  EXPECT_FALSE(engine->keyDown[64]);
}

TEST_F(ArpeggiatorTest, LatchKeepsPlayingAndANewKeyStartsANewChord) {
  set(kRowArpLatch, 1.0f);
  set(kRowArpGate, 1.0f);
  // Hold 60 and 64, let both go: the pattern runs on.
  play(40000, 256, {down(0, 60), down(10, 64), up(3000, 60), up(3100, 64)});
  EXPECT_EQ(playedKeys(), (std::vector<int>{60, 64, 60, 64, 60, 64, 60}));
  // A new key replaces the chord and restarts timing: its first step comes 8 ms after it.
  notes.clear();
  play(60000, 256, {down(41000, 67)});
  EXPECT_EQ(onsets(), (std::vector<int64_t>{82000 + kCollect, 82000 + kCollect + kSixteenth,
                                            82000 + kCollect + 2 * kSixteenth, 82000 + kCollect + 3 * kSixteenth}));
  EXPECT_EQ(playedKeys(), (std::vector<int>{67, 67, 67, 67}));
  // A key added while 67 is still down extends the pattern.
  notes.clear();
  play(80000, 256, {down(62000, 69)});
  EXPECT_EQ(playedKeys(), (std::vector<int>{69, 67, 69}));
}

TEST_F(ArpeggiatorTest, RepressingAHeldKeyMovesItToTheEndInAsPlayedOrder) {
  set(kRowArpMode, static_cast<float>(kArpAsPlayed));
  set(kRowArpLatch, 1.0f);
  play(200, 64, {down(0, 60), down(0, 64), down(0, 67), up(50, 60), down(100, 60)});
  play((kCollect + 5 * kSixteenth) / 2 + 100, 64);
  EXPECT_EQ(playedKeys(), (std::vector<int>{64, 67, 60, 64, 67, 60}));
}

TEST_F(ArpeggiatorTest, SwitchingOffMidPhraseReleasesItsNoteAndForgetsTheKeys) {
  play(3000, 64, {down(0, 60)});  // 60 sounds from 768 to 7968
  ASSERT_EQ(gatedVoices(), 1);
  set(kRowArpOn, 0.0f);
  play(3064, 64);
  EXPECT_EQ(notes.back(), (ArpNoteEvent{false, 60, 6000}));  // at the first tick of the block
  EXPECT_EQ(gatedVoices(), 0);
  // On again: no key is remembered, nothing plays.
  set(kRowArpOn, 1.0f);
  const size_t count = notes.size();
  play(20000, 64);
  EXPECT_EQ(notes.size(), count);
  // The key still down sends its key-up to the arpeggiator; a new key starts a fresh phrase.
  play(30000, 64, {up(20000, 60), down(20010, 62)});
  ASSERT_GT(notes.size(), count);
  EXPECT_EQ(notes[count], (ArpNoteEvent{true, 62, 40020 + kCollect}));
}

TEST_F(ArpeggiatorTest, KeyHeldWhenTheArpeggiatorIsSwitchedOnEndsAtItsKeyUp) {
  set(kRowArpOn, 0.0f);
  play(1000, 64, {down(0, 48)});  // a voice started directly
  ASSERT_EQ(gatedVoices(), 1);
  set(kRowArpOn, 1.0f);
  play(2000, 64, {down(1500, 60)});
  play(3000, 64, {up(2500, 48)});
  EXPECT_EQ(gatedVoices(), 1);  // only the arpeggiator's 60 is held now
  EXPECT_EQ(playedKeys(), std::vector<int>{60});  // and 48 never joined the pattern
}

TEST_F(ArpeggiatorTest, AllNotesOffAndController123ClearThePhrase) {
  for (const bool useController : {false, true}) {
    SCOPED_TRACE(useController ? "CC 123" : "allNotesOff");
    SetUp();
    set(kRowArpLatch, 1.0f);
    play(20000, 64, {down(0, 60), down(0, 64), up(100, 60), up(100, 64)});
    ASSERT_EQ(playedKeys().size(), 4u);
    if (useController) {
      play(20064, 64, {{20000, 0xB0, 123, 0}});
    } else {
      engine->allNotesOff(false);
    }
    EXPECT_EQ(gatedVoices(), 0);
    const size_t count = notes.size();
    play(40000, 64);
    EXPECT_EQ(notes.size(), count);  // nothing plays, nothing is released again
    // The next key starts a new phrase of its own (the latched chord is gone).
    notes.clear();
    play(60000, 64, {down(40000, 72)});
    EXPECT_EQ(onsets().front(), 80000 + kCollect);
    const std::vector<int> keys = playedKeys();
    EXPECT_EQ(std::set<int>(keys.begin(), keys.end()), std::set<int>{72});
    EXPECT_EQ(engine->arpState().pressedCount, 1u);
  }
}

TEST_F(ArpeggiatorTest, NotesEndOnTheChannelTheyStartedOn) {
  // A key on channel 2 arrives while a note started from channel 1 sounds: the note still ends.
  set(kRowArpGate, 0.5f);
  play(400, 64, {down(0, 60, 100, 1)});
  play(1000, 64, {down(500, 64, 100, 2)});  // 60 (channel 1) sounds from 768 to 6768
  play(3600, 64);
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_FALSE(notes[1].on);
  EXPECT_EQ(gatedVoices(), 0);
}

}  // namespace
}  // namespace velkor
