// FX1 measured from its output: bypass, the chorus family's delays, tremolo and auto-pan
// gains, overdrive DC blocking, exciter, widener and the clearing rule on a type change.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "fx/effect_chain.h"
#include "fx/fx1.h"
#include "fx_test_util.h"

namespace velkor {
namespace {

using fxtest::kFull;
using fxtest::kRate;
using fxtest::Stereo;

struct Fx1Fixture : ::testing::Test {
  Fx1 fx1;
  EffectParams p;
  void SetUp() override { fx1.prepare(kRate); }
  void run(Stereo& s, int block = 256) {
    fxtest::inBlocks(s, block, [&](int32_t* l, int32_t* r, int n) { fx1.process(l, r, n, p); });
  }
};

TEST_F(Fx1Fixture, OffLeavesTheBusBitExact) {
  for (const float type : {0.0f, 0.7f, -3.0f, 11.0f, NAN}) {
    p.fx1Type = type;
    p.fx1Mix = 1.0f;
    const Stereo in = fxtest::noise(4096, kFull * 2);
    Stereo out = in;
    run(out);
    EXPECT_EQ(out.l, in.l) << type;
    EXPECT_EQ(out.r, in.r) << type;
  }
}

TEST_F(Fx1Fixture, ChorusWithoutDepthIsASevenMillisecondEchoMixedWithTheDry) {
  p.fx1Type = 1;  // Chorus
  p.fx1Depth = 0.0f;
  p.fx1Color = 0.0f;
  p.fx1Mix = 0.5f;
  Stereo s(2000);
  s.l[0] = s.r[0] = 1 << 22;
  run(s);
  const int echo = 336;  // 7 ms at 48 kHz
  EXPECT_EQ(s.l[0], 1 << 21);
  EXPECT_EQ(s.l[echo], 1 << 21);
  EXPECT_EQ(s.r[echo], 1 << 21);
  for (int i = 1; i < 2000; ++i) {
    if (i != echo) {
      ASSERT_EQ(s.l[i], 0) << i;
    }
  }
}

TEST_F(Fx1Fixture, ModulationTypesWithMixZeroAndNoFeedbackPassTheDry) {
  for (const float type : {1.0f, 2.0f, 3.0f, 4.0f}) {
    p.fx1Type = type;
    p.fx1Depth = 1.0f;
    p.fx1Rate = 0.7f;
    p.fx1Color = 0.0f;
    p.fx1Mix = 0.0f;
    const Stereo in = fxtest::noise(4096, kFull);
    Stereo out = in;
    run(out);
    EXPECT_EQ(out.l, in.l) << type;
    EXPECT_EQ(out.r, in.r) << type;
  }
}

TEST_F(Fx1Fixture, PhaserStaysStableWhenItsSweepReachesPastNyquist) {
  // At 22.05 kHz a six-octave sweep asks for 180 · 64 = 11520 Hz, above Nyquist; the stages
  // must stop at 0.45 · fs or the all-passes turn unstable and run into their limit.
  fx1.prepare(22050.0);
  p.fx1Type = 4;
  p.fx1Rate = 1.0f;
  p.fx1Depth = 1.0f;
  p.fx1Color = 0.0f;
  p.fx1Mix = 1.0f;
  Stereo s = fxtest::noise(22050, kFull / 2);
  run(s);
  const auto [lo, hi] = std::minmax_element(s.l.begin(), s.l.end());
  EXPECT_LT(std::max(*hi, -*lo), 3 * kFull);
}

// Cycles per second of the level of a 100 Hz tone, from 10 ms RMS windows crossing their mean.
double modulationRate(const std::vector<int32_t>& v, size_t from, size_t to) {
  std::vector<double> env;
  for (size_t i = from; i + 480 <= to; i += 480) env.push_back(fxtest::rms(v, i, i + 480));
  double mean = 0.0;
  for (const double e : env) mean += e;
  mean /= static_cast<double>(env.size());
  int rises = 0;
  for (size_t i = 1; i < env.size(); ++i) rises += env[i - 1] < mean && env[i] >= mean;
  return rises / (static_cast<double>(to - from) / kRate);
}

TEST_F(Fx1Fixture, RotaryDrumRampsFromSlowToFastSpeed) {
  p.fx1Type = 5;
  p.fx1Depth = 1.0f;
  p.fx1Mix = 1.0f;
  p.fx1Rate = 0.0f;  // slow
  Stereo slow = fxtest::sine(10 * 48000, 100.0, 0.3);
  run(slow);
  EXPECT_NEAR(modulationRate(slow.l, 48000, slow.size()), 0.65, 0.12);
  p.fx1Rate = 1.0f;  // fast: the speed follows with a 0.9 s time constant
  Stereo fast = fxtest::sine(6 * 48000, 100.0, 0.3);
  run(fast);
  const double firstSecond = modulationRate(fast.l, 0, 48000);
  const double settled = modulationRate(fast.l, 4 * 48000, 6 * 48000);
  EXPECT_NEAR(settled, 5.75, 0.5);
  EXPECT_GT(firstSecond, 1.0);
  EXPECT_LT(firstSecond, 4.5);
}

TEST_F(Fx1Fixture, TremoloSweepsTheGainFromNearSilenceToUnity) {
  p.fx1Type = 6;
  p.fx1Depth = 1.0f;
  p.fx1Rate = 1.0f;  // 8 Hz: six cycles per 48000 samples
  Stereo s(48000);
  std::fill(s.l.begin(), s.l.end(), kFull);
  std::fill(s.r.begin(), s.r.end(), kFull);
  run(s);
  const auto [lo, hi] = std::minmax_element(s.l.begin(), s.l.end());
  EXPECT_EQ(*hi, kFull);
  EXPECT_LT(*lo, kFull / 2000);
  EXPECT_GE(*lo, 0);
  EXPECT_EQ(s.l, s.r);
}

TEST_F(Fx1Fixture, AutoPanKeepsTheTwoGainsSummingToUnity) {
  p.fx1Type = 7;
  p.fx1Depth = 1.0f;
  p.fx1Rate = 1.0f;
  Stereo s(48000);
  std::fill(s.l.begin(), s.l.end(), kFull);
  std::fill(s.r.begin(), s.r.end(), kFull);
  run(s);
  int32_t lowestLeft = kFull, lowestRight = kFull;
  for (size_t i = 0; i < s.size(); ++i) {
    ASSERT_NEAR(s.l[i] + s.r[i], kFull, kFull / 1000) << i;
    lowestLeft = std::min(lowestLeft, s.l[i]);
    lowestRight = std::min(lowestRight, s.r[i]);
  }
  EXPECT_LT(lowestLeft, kFull / 100);  // each side really reaches the far end
  EXPECT_LT(lowestRight, kFull / 100);
}

TEST_F(Fx1Fixture, OverdriveBlocksItsClipperShiftSoSilenceStaysSilent) {
  p.fx1Type = 8;
  p.fx1Rate = 0.0f;
  p.fx1Depth = 0.5f;
  p.fx1Mix = 1.0f;
  Stereo s(48000);
  run(s);
  // The shift (0.9/64 of full scale at drive 0) shows at the start, then the blocker removes it.
  EXPECT_LT(*std::min_element(s.l.begin(), s.l.begin() + 4800), -kFull / 200);
  EXPECT_EQ(s.l.back(), 0);
  EXPECT_EQ(s.r.back(), 0);
}

TEST_F(Fx1Fixture, OverdriveGeneratesHarmonicsButStaysBounded) {
  p.fx1Type = 8;
  p.fx1Rate = 1.0f;
  p.fx1Depth = 1.0f;
  p.fx1Mix = 1.0f;
  Stereo s = fxtest::sine(9600, 441.0, 1.0);
  run(s);
  // Drive 15 into a clipper whose ceiling is full scale, then level 0.36.
  const auto [lo, hi] = std::minmax_element(s.l.begin(), s.l.end());
  EXPECT_LT(*hi, kFull / 2);
  EXPECT_GT(*lo, -kFull / 2);
  EXPECT_GT(*hi, kFull / 4);  // clipped to a near-square of about ±0.36
}

TEST_F(Fx1Fixture, ExciterLiftsHighsAndLeavesLowsAlone) {
  p.fx1Type = 9;
  p.fx1Rate = 1.0f;
  p.fx1Depth = 0.0f;  // high-pass at 1500 Hz
  const struct {
    double hz;
    double minDb, maxDb;
  } cases[] = {{100.0, -0.3, 0.1}, {6000.0, 3.0, 16.0}};
  for (const auto& c : cases) {
    SetUp();
    const Stereo in = fxtest::sine(24000, c.hz, 0.1);
    Stereo out = in;
    run(out);
    const double gain = fxtest::db(fxtest::rms(out.l, 12000, 24000) / fxtest::rms(in.l, 12000, 24000));
    EXPECT_GE(gain, c.minDb) << c.hz;
    EXPECT_LE(gain, c.maxDb) << c.hz;
  }
}

TEST_F(Fx1Fixture, WidenerWithoutBoostOrHaasReproducesTheInput) {
  p.fx1Type = 10;
  p.fx1Rate = 0.0f;
  p.fx1Mix = 0.0f;
  p.fx1Depth = 0.3f;
  const Stereo in = fxtest::noise(4096, kFull);
  Stereo out = in;
  run(out);
  for (size_t i = 0; i < in.size(); ++i) {
    ASSERT_NEAR(out.l[i], in.l[i], 1) << i;
    ASSERT_NEAR(out.r[i], in.r[i], 1) << i;
  }
}

TEST_F(Fx1Fixture, ChangingTheTypeClearsTheOldTail) {
  p.fx1Type = 1;  // Chorus with feedback, a long tail
  p.fx1Depth = 0.5f;
  p.fx1Color = 1.0f;
  p.fx1Mix = 1.0f;
  Stereo loud = fxtest::noise(4800, kFull / 2);
  run(loud);

  Stereo silence(4800);
  p.fx1Type = 3;  // Flanger
  Stereo afterSwitch = silence;
  run(afterSwitch);
  EXPECT_TRUE(std::all_of(afterSwitch.l.begin(), afterSwitch.l.end(), [](int32_t v) { return v == 0; }));

  // The same silence without a type change still carries the chorus tail.
  SetUp();
  p.fx1Type = 1;
  Stereo again = fxtest::noise(4800, kFull / 2);
  run(again);
  Stereo tail = silence;
  run(tail);
  EXPECT_GT(fxtest::rms(tail.l, 0, 480), kFull / 100.0);
}

TEST_F(Fx1Fixture, EveryTypeStaysBoundedOnFullScaleNoise) {
  for (int type = 1; type <= 10; ++type) {
    p.fx1Type = static_cast<float>(type);
    p.fx1Rate = 1.0f;
    p.fx1Depth = 1.0f;
    p.fx1Color = 1.0f;
    p.fx1Mix = 1.0f;
    Stereo s = fxtest::noise(9600, kFull, static_cast<uint32_t>(type));
    run(s, 100);
    const auto [lo, hi] = std::minmax_element(s.l.begin(), s.l.end());
    EXPECT_LT(std::max<int64_t>(*hi, -int64_t{*lo}), int64_t{kFull} * 16) << type;
  }
}

}  // namespace
}  // namespace velkor
