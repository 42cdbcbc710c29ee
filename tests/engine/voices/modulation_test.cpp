// A voice's control-rate modulation followed tick by tick: the LFO1 delay fade, the Random
// shapes of both LFOs, the vector-mix corners, and the layer filter's cutoff as the
// coefficients handed to a slot reveal it.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/modulation.h"
#include "params/param_registry.h"
#include "params/param_rows.h"
#include "tests/engine/voices/engine_fixture.h"

namespace velkor {
namespace {

constexpr double kFs = 88200.0;
constexpr double kTick = 16.0 / kFs;

struct ModulationBench {
  ModulationBench() {
    const ParamRegistry& registry = ParamRegistry::instance();
    for (int r = 0; r < kParamCount; ++r) plain[static_cast<size_t>(r)] = registry.info(r).defaultValue;
  }
  VoiceModulation tick() { return advanceVoiceModulation(voice, plain.data(), play, kFs, rng); }

  std::vector<float> plain = std::vector<float>(kParamCount);
  Voice voice;
  PlayState play;
  uint32_t rng = 0x1234567;
};

TEST(Modulation, Lfo1DelayFadesTheDepthInLinearly) {
  ModulationBench b;
  b.plain[kRowLfo1Shp] = kLfoSquare;  // +depth for the first half cycle
  b.plain[kRowLfo1Rate] = 0.05f;      // 10 s half cycle
  b.plain[kRowLfo1Dly] = 2.0f;
  for (int n = 1; n <= static_cast<int>(3.0 / kTick); ++n) {
    const double lfo1 = b.tick().lfo1;
    ASSERT_NEAR(lfo1, std::min(1.0, n * kTick / 2.0), 1e-4) << n;
  }
}

TEST(Modulation, RandomShapes) {
  // LFO2 Random runs in straight lines from one random value to the next, one per cycle;
  // LFO1 Random holds one value per cycle.
  ModulationBench b;
  b.plain[kRowLfo1Shp] = kLfoRandom;
  b.plain[kRowLfo2Shp] = kLfoRandom;
  b.plain[kRowLfo1Rate] = 7.0f;
  b.plain[kRowLfo2Rate] = 7.0f;
  b.plain[kRowLfo1Dly] = 0.001f;
  b.voice.lfo1Held = 0.3f;
  b.voice.lfo2Held = b.voice.lfo2Prev = -0.2f;
  for (int n = 0; n < 10; ++n) b.tick();  // past the 1 ms fade-in
  double previous = b.tick().lfo2;
  double previousStep = 0.0;
  int wraps = 0;
  for (int n = 0; n < 2000; ++n) {
    const uint32_t phaseBefore = b.voice.lfo2Phase;
    const float held1 = b.voice.lfo1Held;
    const VoiceModulation m = b.tick();
    const bool wrapped = b.voice.lfo2Phase < phaseBefore;
    if (wrapped) {
      ++wraps;
      // A new line starts where the last one ended (within one tick's step).
      EXPECT_NEAR(m.lfo2, b.voice.lfo2Prev, std::fabs(previousStep) + 1e-3);
      EXPECT_NE(b.voice.lfo1Held, held1);
    } else {
      EXPECT_EQ(m.lfo1, held1);
      if (n > 0 && previousStep != 0.0) {
        EXPECT_NEAR(m.lfo2 - previous, previousStep, 1e-6);
      }
    }
    previousStep = wrapped ? 0.0 : m.lfo2 - previous;
    previous = m.lfo2;
    ASSERT_LE(std::fabs(m.lfo2), 1.0);
  }
  EXPECT_GE(wraps, 2);
}

TEST(Modulation, VectorCorners) {
  double g[4];
  vectorGains(0, 0.5, 0.5, 0.0, g);
  for (double v : g) EXPECT_NEAR(v, 0.8, 1e-12);
  vectorGains(0, 0.0, 1.0, 0.0, g);  // X = 0, Y = 1: layer 1 alone
  EXPECT_NEAR(g[0], 1.6, 1e-12);
  EXPECT_EQ(g[1] + g[2] + g[3], 0.0);
  vectorGains(0, 1.0, 0.0, 0.0, g);  // layer 4 alone
  EXPECT_NEAR(g[3], 1.6, 1e-12);
}

using LayerFilter = EngineFixture;

// The cutoff in Hz that a slot's coefficients stand for: g = a2/a1 = tan(π f / fs).
double cutoffOf(const SvfCoefficients& c, double fs) { return std::atan(double(c.a2) / c.a1) * fs / 3.14159265358979323846; }

TEST_F(LayerFilter, CutoffFollowsKeyEnvelopeVelocityAndModWheel) {
  struct Case {
    const char* what;
    float cut, fkey, fenv, fvel, mwflt;
    int note, velocity, modWheel;
    q30 envLevel;
    double expectedHz;
  };
  // The table ends 2176/16 semitones above 8.18 Hz (21.1 kHz), below 0.45·fs at 88.2 kHz.
  const double top = std::min(0.45 * 88200.0, 8.17579891564 * std::exp2(2176.0 / 192.0));
  const Case cases[] = {
      {"plain", 1000, 0.5f, 0, 0, 0, 60, 100, 0, 0, 1000.0},
      {"key +24 at half tracking", 1000, 0.5f, 0, 0, 0, 84, 100, 0, 0, 2000.0},
      {"envelope half way to +12", 1000, 0, 12, 0, 0, 60, 100, 0, kQ30One / 2, 1000.0 * std::sqrt(2.0)},
      {"full velocity +12", 1000, 0, 0, 12, 0, 60, 127, 0, 0, 2000.0},
      {"velocity 1 −12", 1000, 0, 0, 12, 0, 60, 1, 0, 0, 500.0 * std::pow(2.0, 2.0 / 127)},
      {"mod wheel −24", 1000, 0, 0, 0, -24, 60, 100, 127, 0, 250.0},
      {"below the table", 20, 0, -60, 0, 0, 60, 100, 0, kQ30One, 8.1758},
      {"above the table", 20000, 0, 0, 0, 48, 60, 100, 127, 0, top},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    set(layerRow(0, kLayerFt), kFilterTypeLp12);
    set(layerRow(0, kLayerCut), c.cut);
    set(layerRow(0, kLayerFkey), c.fkey);
    set(layerRow(0, kLayerFenv), c.fenv);
    set(layerRow(0, kLayerFvel), c.fvel);
    set(kRowMwFlt, c.mwflt);
    set(kRowLfo1Mw, 0.0f);
    cc(1, c.modWheel);
    noteOn(c.note, c.velocity);
    const int v = heldVoice(c.note);
    ASSERT_GE(v, 0);
    fakeSlot(v, kQ30One / 2);
    engine->voices[v].sampleSlots[0].filterEnv.level = c.envLevel;
    engine->updateVoice(v);
    const SvfCoefficients& f = engine->voices[v].sampleSlots[0].filter;
    EXPECT_TRUE(f.enabled);
    EXPECT_FALSE(f.twoStage);
    // The index steps in 1/16 semitone and truncates: up to 0.36 % low, plus the rows' float
    // rounding.
    EXPECT_LE(cutoffOf(f, 88200.0), c.expectedHz * 1.0005);
    EXPECT_GE(cutoffOf(f, 88200.0), c.expectedHz * 0.995);
  }
}

}  // namespace
}  // namespace velkor
