// The sample slot driven directly, tick by tick as the voice code drives it, over a small
// sound ROM made for these tests and WAV samples built in memory: pitch, clean transposition,
// one-shot ends, Start Offset, Timbre Shift, Stereo Double, loops and their crossfade.
#include "engine/sample_slot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <vector>

#include "engine/interp_kernel.h"
#include "library/wav_sample.h"
#include "params/param_registry.h"
#include "params/param_rows.h"
#include "rom/sound_rom.h"
#include "rom/writer/rom_writer.h"
#include "tests/support/signal_analysis.h"
#include "synthdata/lookup_tables.h"

namespace velkor {
namespace {

constexpr double kRomRate = 44100.0;

std::vector<int16_t> sine(int frames, double period, double amplitude) {
  std::vector<int16_t> s(static_cast<size_t>(frames));
  for (int i = 0; i < frames; ++i) {
    s[static_cast<size_t>(i)] = static_cast<int16_t>(std::lround(amplitude * std::sin(2.0 * std::numbers::pi * i / period)));
  }
  return s;
}

// The test ROM: one 16-bit bank at 44.1 kHz cut into five sounds, and four keymaps.
enum TestHeader { kLoopedLow, kLoopedHigh, kOneShot, kLoopFromStart, kLoopAtEnd };
enum TestKeymap { kSplitKeymap, kOneShotKeymap, kLoopFromStartKeymap, kLoopAtEndKeymap };
constexpr int kSplitKey = 72;  // keys below play kLoopedLow, keys from here kLoopedHigh

SampleHeader header(uint32_t start, uint32_t loopStart, uint32_t end, bool loops, int16_t rootCents) {
  SampleHeader h;
  h.bank = 0;
  h.loops = loops ? 1 : 0;
  h.rootCents = rootCents;
  h.start = start;
  h.loopStart = loopStart;
  h.end = end;
  return h;
}

class TestRom : public testing::Environment {
 public:
  void SetUp() override {
    RomImage image;
    RomBank bank;
    bank.sixteenBit = true;
    bank.sampleRate = static_cast<float>(kRomRate);
    auto append = [&](const std::vector<int16_t>& s) { bank.samples.insert(bank.samples.end(), s.begin(), s.end()); };
    append(sine(44000, 100.0, 16000.0));  // 441 Hz, recorded as note 69; loop of 220 periods
    append(sine(44000, 50.0, 4000.0));    // 882 Hz, recorded as note 81, a quarter as loud
    append(sine(10000, 100.0, 16000.0));  // one-shot
    append(sine(10000, 100.0, 16000.0));  // loops over all of itself
    append(sine(10000, 100.0, 16000.0));  // loop flag set, loop start at the end
    image.banks.push_back(bank);
    image.sampleHeaders = {header(0, 22000, 44000, true, 6900), header(44000, 66000, 88000, true, 8100),
                           header(88000, 98000, 98000, false, 6900), header(98000, 98000, 108000, true, 6900),
                           header(108000, 118000, 118000, true, 6900)};
    auto keymap = [](int16_t low, int16_t high) {
      Keymap k;
      k.name = "Test";
      std::array<int16_t, 128> zone{};
      for (int key = 0; key < 128; ++key) zone[static_cast<size_t>(key)] = key < kSplitKey ? low : high;
      k.zones.push_back(zone);
      return k;
    };
    image.keymaps = {keymap(kLoopedLow, kLoopedHigh), keymap(kOneShot, kOneShot),
                     keymap(kLoopFromStart, kLoopFromStart), keymap(kLoopAtEnd, kLoopAtEnd)};
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(writeSoundRom(image, 4, bytes, error)) << error;
    ASSERT_TRUE(SoundRom::instance().parse(bytes.data(), bytes.size(), "test"));
    ASSERT_EQ(SoundRom::instance().sourceName(), "test");
    buildLookupTables();
  }
};
testing::Environment* const gTestRom = testing::AddGlobalTestEnvironment(new TestRom);

// A WAV sample as the loader would build it.
WavSample makeWav(const std::vector<int16_t>& samples, float rate, int32_t loopStart = -1, int32_t loopEnd = -1) {
  WavSample w;
  w.path = "test.wav";
  w.sampleRate = rate;
  w.frameCount = static_cast<int32_t>(samples.size());
  w.hasLoop = loopStart >= 0;
  w.loopStart = w.hasLoop ? loopStart : w.frameCount / 2;
  w.loopEnd = w.hasLoop ? loopEnd : w.frameCount;
  w.copies[0] = samples;
  w.copies[1] = decimateByTwo(w.copies[0]);
  w.copies[2] = decimateByTwo(w.copies[1]);
  return w;
}

// One layer's slot with the part's default values, driven in ticks of 16 samples.
struct SlotRig {
  explicit SlotRig(double rate) {
    const ParamRegistry& registry = ParamRegistry::instance();
    for (int r = 0; r < kParamCount; ++r) plain[static_cast<size_t>(r)] = registry.fromNormalized(r, registry.defaultNormalized(r));
    set(kLayerAs, 1.0f);  // hold full level
    set(kLayerPan, 0.0f);
    ctx.plain = plain.data();
    ctx.layer = 0;
    ctx.internalRate = rate;
  }
  void set(int offset, float real) { plain[static_cast<size_t>(layerRow(0, offset))] = real; }
  float& global(int row) { return plain[static_cast<size_t>(row)]; }

  bool startRom(int keymap, int note, int velocity = 127) {
    set(kLayerSrc, 0.0f);
    set(kLayerKm, static_cast<float>(keymap));
    return start(note, velocity, 0, nullptr);
  }
  bool startWav(const WavSample* wav, int note, bool loop = true) {
    set(kLayerSrc, 1.0f);
    set(kLayerLoop, loop ? 1.0f : 0.0f);
    if (wav != nullptr && wav->hasLoop) {
      set(kLayerLps, static_cast<float>(wav->loopStart) / static_cast<float>(wav->frameCount));
      set(kLayerLpe, static_cast<float>(wav->loopEnd) / static_cast<float>(wav->frameCount));
    }
    return start(note, 127, 1, wav);
  }
  bool start(int note, int velocity, int source, const WavSample* wav) {
    ampCoefficients = envelopeCoefficients(plain[layerRow(0, kLayerAa)], plain[layerRow(0, kLayerAd)],
                                           plain[layerRow(0, kLayerAs)], plain[layerRow(0, kLayerAr)],
                                           ctx.internalRate, true);
    modCoefficients = ampCoefficients;
    ctx.ampCoefficients = &ampCoefficients;
    ctx.modCoefficients = &modCoefficients;
    ctx.note = note;
    ctx.velocity = velocity;
    SlotStart s;
    s.source = source;
    s.wav = wav;
    s.delaySamples = delay;
    startSampleSlot(slot, ctx, s);
    if (slot.active) tickSampleSlot(slot, ctx, mod);
    return slot.active;
  }
  // Renders frames more samples (ticks of 16, each preceded by the per-tick step).
  void render(int frames) {
    const size_t from = left.size();
    left.resize(from + static_cast<size_t>(frames), 0);
    right.resize(from + static_cast<size_t>(frames), 0);
    for (int pos = 0; pos < frames; pos += 16) {
      const int d = std::min(16, frames - pos);
      if (slot.active) tickSampleSlot(slot, ctx, mod);
      renderSampleSlot(slot, ctx, left.data() + from + pos, right.data() + from + pos, d);
    }
  }
  static std::vector<double> span(const std::vector<int32_t>& x, size_t from, size_t to) {
    return std::vector<double>(x.begin() + static_cast<std::ptrdiff_t>(from), x.begin() + static_cast<std::ptrdiff_t>(to));
  }
  // The steady part: from 0.1 s to the end.
  std::vector<double> steadyLeft() const { return span(left, static_cast<size_t>(ctx.internalRate * 0.1), left.size()); }
  std::vector<double> steadyRight() const { return span(right, static_cast<size_t>(ctx.internalRate * 0.1), right.size()); }

  std::array<float, kParamCount> plain{};
  EnvelopeCoefficients ampCoefficients, modCoefficients;
  SlotContext ctx;
  LayerModulation mod;
  SampleSlot slot;
  int32_t delay = 0;
  std::vector<int32_t> left, right;
};

using test::peak;

const double kRates[] = {44100.0, 48000.0, 88200.0, 96000.0};  // 1x and 2x of both host rates

TEST(SampleSlot, LoopedSineAtItsRootKeyPlaysAtItsRecordedFrequency) {
  const WavSample wav = makeWav(sine(88200, 100.0, 16000.0), 44100.0f, 44100, 88200);
  for (double rate : kRates) {
    for (int note : {69, 76}) {
      const double expected = 441.0 * std::exp2((note - 69) / 12.0);
      SlotRig rom(rate);
      ASSERT_TRUE(rom.startRom(kSplitKeymap, note));
      rom.render(static_cast<int>(rate * 1.5));
      EXPECT_NEAR(test::centsBetween(test::measureFrequency(rom.steadyLeft(), rate), expected), 0.0, 0.5)
          << "ROM, rate " << rate << ", note " << note;

      SlotRig w(rate);
      w.set(kLayerRoot, 69.0f);
      ASSERT_TRUE(w.startWav(&wav, note));
      w.render(static_cast<int>(rate * 1.5));
      EXPECT_NEAR(test::centsBetween(test::measureFrequency(w.steadyLeft(), rate), expected), 0.0, 0.5)
          << "WAV, rate " << rate << ", note " << note;
    }
  }
}

TEST(SampleSlot, TwoOctavesUpHasNoAliasOrImageAboveMinus60Db) {
  // A 2756.25 Hz sine (period 16 at 44.1 kHz) played two octaves up: 11025 Hz. The loop
  // holds whole periods in every copy and starts at the first frame, so no crossfade (whose
  // equal-power bump on a coherent loop would add slow level changes) takes part.
  const WavSample wav = makeWav(sine(88200, 16.0, 16000.0), 44100.0f, 0, 88064);
  double worst = -1000.0;
  for (double rate : kRates) {
    SlotRig rig(rate);
    rig.set(kLayerRoot, 60.0f);
    ASSERT_TRUE(rig.startWav(&wav, 84));
    EXPECT_GT(rig.slot.level, 0) << "a lower-rate copy is read";
    rig.render(static_cast<int>(rate * 0.1) + 65536);
    const test::SpectrumPeaks p = test::strongestSpur(rig.steadyLeft(), rate);
    EXPECT_NEAR(p.toneHz, 11025.0, 2.0 * rate / 65536.0) << rate;
    EXPECT_LT(p.spurDb, -60.0) << "rate " << rate << ": component at " << p.spurHz << " Hz";
    worst = std::max(worst, p.spurDb);
    std::printf("rate %.0f: level %d, strongest other component %.1f dB at %.0f Hz\n", rate, rig.slot.level, p.spurDb,
                p.spurHz);
  }
  RecordProperty("worst_spur_db", std::to_string(worst));
}

TEST(SampleSlot, OneShotsStopAtTheirEndWhileLoopsPlayOn) {
  const struct {
    int keymap;
    bool ends;
  } cases[] = {{kOneShotKeymap, true}, {kLoopAtEndKeymap, true}, {kLoopFromStartKeymap, false}, {kSplitKeymap, false}};
  for (const auto& c : cases) {
    SlotRig rig(88200.0);
    ASSERT_TRUE(rig.startRom(c.keymap, 69));
    rig.render(30000);  // 10000 frames at 44.1 kHz last 20000 samples at 88.2 kHz
    EXPECT_EQ(rig.slot.active, !c.ends) << c.keymap;
    size_t last = 0;
    for (size_t i = 0; i < rig.left.size(); ++i) {
      if (rig.left[i] != 0) last = i;
    }
    if (c.ends) {
      EXPECT_NEAR(static_cast<double>(last), 20000.0, 20.0) << c.keymap;
    } else {
      EXPECT_EQ(last, rig.left.size() - 1) << c.keymap;
    }
  }
}

TEST(SampleSlot, StartOffsetMovesTheStartTowardTheLoop) {
  const struct {
    int keymap;
    float offset;
    uint32_t position;
  } cases[] = {
      {kSplitKeymap, 0.0f, 0},                  // s 0, loop start 22000
      {kSplitKeymap, 0.5f, 9900},               // 0.9 · 22000 · 0.5
      {kSplitKeymap, 1.0f, 19800},
      {kLoopFromStartKeymap, 1.0f, 98000 + 4500},  // span (e − s) / 2 = 5000
      {kOneShotKeymap, 1.0f, 88000 + 9000},        // loop start = end: span = 10000
  };
  for (const auto& c : cases) {
    SlotRig rig(88200.0);
    rig.set(kLayerSt, c.offset);
    ASSERT_TRUE(rig.startRom(c.keymap, 69));
    EXPECT_EQ(rig.slot.level, 0);
    EXPECT_EQ(rig.slot.taps[0].position >> 32, c.position) << c.keymap << " " << c.offset;
  }
  // Heard from outside: the one-shot started 90 % in ends after its last 1000 frames.
  SlotRig rig(88200.0);
  rig.set(kLayerSt, 1.0f);
  ASSERT_TRUE(rig.startRom(kOneShotKeymap, 69));
  rig.render(4000);
  EXPECT_FALSE(rig.slot.active);
  EXPECT_EQ(rig.left[2010], 0);
  EXPECT_NE(rig.left[1900], 0);
}

TEST(SampleSlot, TimbreShiftChoosesAnotherSampleButKeepsThePitch) {
  // Note 60 plays the low sample; Timbre Shift +12 looks up key 72, the quieter high sample,
  // and plays it at note 60's pitch. Transpose +12 moves both key and pitch.
  const double note60 = 441.0 * std::exp2(-9.0 / 12.0);
  const struct {
    float ts, xp;
    double frequency, peak;
  } cases[] = {{0, 0, note60, 1.0}, {12, 0, note60, 0.25}, {0, 12, note60 * 2.0, 0.25}};
  double reference = 0.0;
  for (const auto& c : cases) {
    SlotRig rig(88200.0);
    rig.set(kLayerTs, c.ts);
    rig.set(kLayerXp, c.xp);
    ASSERT_TRUE(rig.startRom(kSplitKeymap, 60));
    rig.render(88200);
    const std::vector<double> x = rig.steadyLeft();
    EXPECT_NEAR(test::centsBetween(test::measureFrequency(x, 88200.0), c.frequency), 0.0, 0.5) << c.ts << " " << c.xp;
    if (reference == 0.0) reference = peak(x);
    EXPECT_NEAR(peak(x) / reference, c.peak, 0.01) << c.ts << " " << c.xp;
  }
}

TEST(SampleSlot, StereoDoubleSplitsIntoTwoDetunedTaps) {
  const WavSample wav = makeWav(sine(88200, 100.0, 16000.0), 44100.0f, 44100, 88200);
  auto run = [&](float d) {
    SlotRig rig(88200.0);
    rig.set(kLayerRoot, 69.0f);
    rig.global(kRowDouble) = d;
    EXPECT_TRUE(rig.startWav(&wav, 69));
    rig.render(88200);
    return rig;
  };
  const SlotRig off = run(0.0f);
  const SlotRig threshold = run(0.001f);
  const SlotRig above = run(0.0011f);
  const SlotRig full = run(1.0f);

  // At 0.001 and below only tap 0 sounds, unchanged.
  EXPECT_EQ(threshold.slot.gainL[1], 0);
  EXPECT_EQ(threshold.left, off.left);
  EXPECT_EQ(threshold.right, off.right);
  EXPECT_EQ(off.slot.gainL[1], 0);
  EXPECT_EQ(off.slot.gainR[1], 0);
  // Just above, both taps at 0.75 of the gain, panned apart by 1.5 · D.
  const double g = 32767.0 / 32767.0 * 0.8 * 0.8 * 0.75;
  const double spread = 1.5 * 0.0011;
  EXPECT_EQ(above.slot.gainL[0], static_cast<q15>(panCosTable[static_cast<int>((1.0 - spread) * 128)] * g));
  EXPECT_EQ(above.slot.gainR[1], static_cast<q15>(panSinTable[static_cast<int>((1.0 + spread) * 128)] * g));
  EXPECT_NE(above.slot.gainL[1], 0);

  // At 100 %: tap 0 fully left 14 cents flat, tap 1 fully right 14 cents sharp.
  EXPECT_EQ(full.slot.gainR[0], 0);
  EXPECT_EQ(full.slot.gainL[1], 0);
  EXPECT_NEAR(test::centsBetween(test::measureFrequency(full.steadyLeft(), 88200.0), 441.0), -14.0, 0.5);
  EXPECT_NEAR(test::centsBetween(test::measureFrequency(full.steadyRight(), 88200.0), 441.0), 14.0, 0.5);
  const double centred = peak(off.steadyLeft());
  EXPECT_NEAR(peak(full.steadyLeft()) / centred, 0.75 * panCosTable[0] / panCosTable[128], 0.01);
  EXPECT_NEAR(peak(full.steadyRight()) / centred, 0.75 * panSinTable[256] / panCosTable[128], 0.01);
}

TEST(SampleSlot, CopyChoiceKeepsTheReadStepNearOneAndShortLoopsAtFullRate) {
  const struct {
    double worst;
    int64_t loopLength, length;
    int32_t level;
  } cases[] = {
      {1.0, 1000, 1000, 0}, {1.01, 1000, 1000, 1}, {2.0, 1000, 1000, 1}, {2.01, 1000, 1000, 2},
      {8.0, 31, 1000, 0},   {8.0, 0, 1000, 0},     {8.0, 1000, 31, 0},   {8.0, 63, 1000, 1},
      {8.0, 1000, 63, 1},   {8.0, 64, 64, 2},      {8.0, -5, 1000, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(chooseCopyLevel(c.worst, c.loopLength, c.length), c.level) << c.worst << " " << c.loopLength << " " << c.length;
  }
  // A WAV played without loop reads the full-rate copy however high it is played.
  const WavSample wav = makeWav(sine(20000, 100.0, 16000.0), 44100.0f);
  SlotRig rig(44100.0);
  ASSERT_TRUE(rig.startWav(&wav, 127, false));
  EXPECT_EQ(rig.slot.level, 0);
  rig.set(kLayerLoop, 1.0f);
  ASSERT_TRUE(rig.startWav(&wav, 127));
  EXPECT_EQ(rig.slot.level, 2);
}

TEST(SampleSlot, WavHeadersComeFromTheLoopRows) {
  const WavSample wav = makeWav(sine(10000, 100.0, 16000.0), 44100.0f);
  const WavSample tiny = makeWav(sine(40, 10.0, 16000.0), 44100.0f);
  const struct {
    const WavSample* wav;
    bool loop;
    float lps, lpe;
    bool starts;
    uint32_t loopStart, end;
  } cases[] = {
      {&wav, true, 0.25f, 0.75f, true, 2500, 7500},
      {&wav, true, 0.5f, 0.5f, true, 4936, 5000},   // loop start pulled back to 64 frames before the end
      {&wav, false, 0.25f, 0.75f, true, 10000, 10000},
      {&tiny, true, 0.5f, 1.0f, true, 0, 40},       // shorter than 64 frames: the loop starts at 0
      {&wav, true, 0.0f, 0.01f, true, 0, 100},      // 0.01f · 10000 in single precision
      {&tiny, true, 0.0f, 0.05f, false, 0, 2},      // 2 frames: nothing to play
      {nullptr, true, 0.0f, 1.0f, false, 0, 0},
  };
  for (const auto& c : cases) {
    SlotRig rig(44100.0);
    rig.set(kLayerLps, c.lps);
    rig.set(kLayerLpe, c.lpe);
    rig.set(kLayerRoot, 64.0f);
    EXPECT_EQ(rig.startWav(c.wav, 60, c.loop), c.starts) << c.lps << " " << c.lpe;
    if (!c.starts) continue;
    EXPECT_EQ(rig.slot.header.start, 0u);
    EXPECT_EQ(rig.slot.header.loopStart, c.loopStart) << c.lps << " " << c.lpe;
    EXPECT_EQ(rig.slot.header.end, c.end) << c.lps << " " << c.lpe;
    EXPECT_EQ(rig.slot.header.rootCents, 6400);
    EXPECT_EQ(rig.slot.header.loops, c.loop ? 1 : 0);
  }
}

TEST(SampleSlot, BoundaryPathWrapsSkipsAndOtherwiseEqualsTheKernel) {
  std::vector<int16_t> data = sine(400, 37.0, 20000.0);
  SampleTap tap;
  tap.data = data.data();
  tap.start = 10;
  tap.loopStart = 200;
  tap.end = 300;
  tap.looping = true;
  tap.done = false;
  // Inside the sample the boundary path is the kernel.
  for (uint64_t position = uint64_t{17} << 32; position < uint64_t{284} << 32; position += 0x3456789ull) {
    const uint64_t i = position >> 32;
    ASSERT_EQ(readTapBoundary(tap, position), interpolate16(&data[i - 7], interpTaps[(position >> 23) & 511])) << i;
  }
  // Near the start, reads before it count zero; near the end they wrap into the loop.
  std::vector<int16_t> window(16);
  const uint64_t nearStart = (uint64_t{12} << 32) | 0x80000000u;
  for (int k = 0; k < 16; ++k) window[k] = 12 - 7 + k < 10 ? 0 : data[12 - 7 + k];
  EXPECT_EQ(readTapBoundary(tap, nearStart), interpolate16(window.data(), interpTaps[256]));
  const uint64_t nearEnd = uint64_t{295} << 32;
  for (int k = 0; k < 16; ++k) {
    const int j = 295 - 7 + k;
    window[k] = data[j < 300 ? j : 200 + (j - 200) % 100];
  }
  EXPECT_EQ(readTapBoundary(tap, nearEnd), interpolate16(window.data(), interpTaps[0]));
  // Without the loop, reads past the end count zero.
  tap.looping = false;
  for (int k = 0; k < 16; ++k) window[k] = 295 - 7 + k < 300 ? data[295 - 7 + k] : 0;
  EXPECT_EQ(readTapBoundary(tap, nearEnd), interpolate16(window.data(), interpTaps[0]));
}

TEST(SampleSlot, WavLoopCrossfadeHidesAMisalignedLoop) {
  // A 441 Hz sine looped over a length that is not a whole number of periods: without the
  // fade the wrap jumps by most of the amplitude; with it the output stays as smooth as the sine.
  const int frames = 30000;
  const WavSample wav = makeWav(sine(frames, 100.0, 16000.0), 44100.0f, 10000, 20037);
  SlotRig rig(88200.0);
  rig.set(kLayerRoot, 69.0f);
  ASSERT_TRUE(rig.startWav(&wav, 69));
  const SampleTap& tap = rig.slot.taps[0];
  ASSERT_EQ(rig.slot.level, 0);
  ASSERT_EQ(tap.loopStart, 10000u);
  ASSERT_EQ(tap.end, 20037u);
  EXPECT_EQ(tap.xfadeStart, 20037u - 5018u);  // min(0.12 · 44100, 10000, 10037 / 2) frames
  EXPECT_FLOAT_EQ(tap.xfadeInverse, 1.0f / 5018.0f);
  rig.render(88200 * 2);
  double steepest = 0.0;
  for (size_t i = 1; i < rig.left.size(); ++i) {
    steepest = std::max(steepest, std::fabs(static_cast<double>(rig.left[i]) - rig.left[i - 1]));
  }
  const double amplitude = peak(SlotRig::span(rig.left, 1000, 9000));
  const double sineSlope = amplitude * 2.0 * std::numbers::pi / 200.0;  // 200 output samples a period
  EXPECT_LT(steepest, 1.5 * sineSlope);

  // The same file with the crossfade switched off jumps at every wrap.
  rig.left.clear();
  rig.right.clear();
  ASSERT_TRUE(rig.startWav(&wav, 69));
  rig.slot.taps[0].xfadeStart = 0;
  rig.render(88200);
  double jump = 0.0;
  for (size_t i = 1; i < rig.left.size(); ++i) jump = std::max(jump, std::fabs(static_cast<double>(rig.left[i]) - rig.left[i - 1]));
  EXPECT_GT(jump, 3.0 * sineSlope);
}

TEST(SampleSlot, RenderingEqualsTheBoundaryPathSampleBySample) {
  // The render path splits the work (kernel runs, cached crossfade values, the boundary path);
  // the result must equal reading every sample through the boundary path alone.
  const WavSample wav = makeWav(sine(30000, 97.0, 16000.0), 44100.0f, 10000, 20037);
  SlotRig rig(88200.0);
  rig.set(kLayerRoot, 69.0f);
  ASSERT_TRUE(rig.startWav(&wav, 71));
  ASSERT_NE(rig.slot.taps[0].xfadeStart, 0u);
  SampleTap tap = rig.slot.taps[0];
  Envelope env = rig.slot.ampEnv;
  const q15 gainL = rig.slot.gainL[0];
  rig.render(88200 * 3);
  const uint64_t loopLength = uint64_t{tap.end - tap.loopStart} << 32;
  for (size_t n = 0; n < rig.left.size(); ++n) {
    advance(env, rig.ampCoefficients);
    const int32_t y = readTapBoundary(tap, tap.position) >> 6;
    tap.position += tap.step;
    if ((tap.position >> 32) >= tap.end) tap.position -= loopLength;
    const auto expected = static_cast<int32_t>((static_cast<int64_t>(gainL) * applyAmplitude(y, env.level)) >> 15);
    ASSERT_EQ(rig.left[n], expected) << n;
  }
}

TEST(SampleSlot, LayerDelayFilterAndReleaseShapeTheOutput) {
  // A 2756 Hz tone.
  const WavSample wav = makeWav(sine(44100, 16.0, 16000.0), 44100.0f, 22050, 44100);
  SlotRig plainRig(88200.0);
  ASSERT_TRUE(plainRig.startWav(&wav, 60));
  plainRig.render(20000);
  const double open = peak(plainRig.steadyLeft());

  // The layer delay: silence and a waiting envelope, then the sound.
  SlotRig delayed(88200.0);
  delayed.delay = 1000;
  ASSERT_TRUE(delayed.startWav(&wav, 60));
  delayed.render(992);
  EXPECT_EQ(delayed.slot.delayCounter, 8);
  EXPECT_EQ(delayed.slot.ampEnv.level, 0);
  EXPECT_TRUE(delayed.slot.active);
  delayed.render(19008);
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(delayed.left[static_cast<size_t>(i)], 0) << i;
  EXPECT_EQ(std::vector<int32_t>(delayed.left.begin() + 1000, delayed.left.begin() + 5000),
            std::vector<int32_t>(plainRig.left.begin(), plainRig.left.begin() + 4000));

  // LP 24 at 500 Hz takes the tone down by more than 40 dB.
  SlotRig filtered(88200.0);
  ASSERT_TRUE(filtered.startWav(&wav, 60));
  filtered.slot.filter = svfCoefficientsForType(std::tan(std::numbers::pi * 500.0 / 88200.0), 0.0, kFilterTypeLp24);
  filtered.render(20000);
  EXPECT_LT(peak(filtered.steadyLeft()), open * 0.01);

  // Released, the slot fades and ends; nothing follows.
  releaseEnvelope(plainRig.slot.ampEnv);
  plainRig.render(88200);
  EXPECT_FALSE(plainRig.slot.active);
  EXPECT_EQ(plainRig.left.back(), 0);
}

}  // namespace
}  // namespace velkor
