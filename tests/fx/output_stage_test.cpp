// The output stage measured from its output: neutral settings, EQ band gains and bypass,
// width, and the limiter and soft clip keeping every sample within full scale.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "fx/effect_chain.h"
#include "fx/output_stage.h"
#include "fx/soft_clip.h"
#include "fx_test_util.h"

namespace velkor {
namespace {

using fxtest::kFull;
using fxtest::kRate;
using fxtest::Stereo;

// The fixture prepares the stage at 48 kHz before each test. Tests that measure several cases call
// SetUp again so that filter and limiter state does not carry over.
struct OutputFixture : ::testing::Test {
  OutputStage stage;
  EffectParams p;
  void SetUp() override { stage.prepare(kRate); }
  void run(Stereo& s, int block = 256) {
    fxtest::inBlocks(s, block, [&](int32_t* l, int32_t* r, int n) { stage.process(l, r, n, p); });
  }
  double gainDb(double hz) {
    SetUp();
    // A 0.02 full-scale sine (about −34 dBFS) keeps the limiter and soft clip out of the
    // measurement, so the gain reflects the EQ alone.
    const Stereo in = fxtest::sine(48000, hz, 0.02);
    Stereo out = in;
    run(out);
    // Only the second half of the second is compared, after the filters have settled.
    return fxtest::db(fxtest::rms(out.l, 24000, 48000) / fxtest::rms(in.l, 24000, 48000));
  }
};

TEST_F(OutputFixture, NeutralSettingsGiveTheSoftClipOfTheInput) {
  // Below the limiter threshold; the width stage's halving drops the lowest bit.
  const Stereo in = fxtest::noise(48000, kFull * 9 / 10);
  Stereo out = in;
  run(out);
  for (size_t i = 0; i < in.size(); ++i) {
    ASSERT_EQ(out.l[i], softClip(in.l[i] & ~1)) << i;
    ASSERT_EQ(out.r[i], softClip(in.r[i] & ~1)) << i;
  }
  // 65536 is unity in Q16, so the limiter never reduced the gain.
  EXPECT_EQ(stage.limiterGainQ16(), 65536);
}

TEST_F(OutputFixture, EqBandsHaveTheirGains) {
  const struct {
    float low, mid, midFreq, high;
    double hz, expectedDb, tolerance;
  } cases[] = {
      {12.0f, 0.0f, 1200.0f, 0.0f, 20.0, 12.0, 0.5},   // low shelf, well below 110 Hz
      {12.0f, 0.0f, 1200.0f, 0.0f, 30.0, 12.0, 0.5},
      {12.0f, 0.0f, 1200.0f, 0.0f, 110.0, 6.0, 0.5},   // half the shelf gain at its corner
      {-12.0f, 0.0f, 1200.0f, 0.0f, 20.0, -12.0, 0.5},
      {12.0f, 0.0f, 1200.0f, 0.0f, 5000.0, 0.0, 0.1},  // the highs stay
      {0.0f, 9.0f, 2000.0f, 0.0f, 2000.0, 9.0, 0.2},   // peak at its centre
      {0.0f, 9.0f, 2000.0f, 0.0f, 100.0, 0.0, 0.3},
      {0.0f, 0.0f, 1200.0f, -12.0f, 20000.0, -12.0, 1.0},  // high shelf, well above 7500 Hz
      {0.0f, 0.0f, 1200.0f, -12.0f, 200.0, 0.0, 0.1},
  };
  for (const auto& c : cases) {
    p.eqLow = c.low;
    p.eqMid = c.mid;
    p.eqMidFreq = c.midFreq;
    p.eqHigh = c.high;
    const double measured = gainDb(c.hz);
    // Prints one reference figure for the low shelf alongside the pass/fail result.
    if (c.low == 12.0f && c.hz == 20.0) std::printf("EQ low shelf +12 dB at 20 Hz: %+.3f dB\n", measured);
    EXPECT_NEAR(measured, c.expectedDb, c.tolerance)
        << c.low << "/" << c.mid << "@" << c.midFreq << "/" << c.high << " at " << c.hz << " Hz";
  }
}

TEST_F(OutputFixture, BandsOfAtMostFiveHundredthsOfADecibelAreSkipped) {
  const Stereo in = fxtest::noise(4800, kFull / 4);
  const struct {
    float gain;
    bool bypassed;
  } cases[] = {{0.05f, true}, {-0.05f, true}, {0.06f, false}, {-0.06f, false}};
  // The neutral reference is rendered once with default parameters. Each case then resets both the
  // stage and the parameters, so only one band differs from it.
  Stereo neutral = in;
  run(neutral);
  for (const auto& c : cases) {
    for (float* band : {&p.eqLow, &p.eqMid, &p.eqHigh}) {
      SetUp();
      p = EffectParams{};
      *band = c.gain;
      Stereo out = in;
      run(out);
      // ±0.05 dB must leave the output bit-identical to neutral, and ±0.06 dB must change it. Only
      // the left channel is compared.
      EXPECT_EQ(out.l == neutral.l, c.bypassed) << c.gain;
    }
  }
}

TEST_F(OutputFixture, WidthZeroIsMonoAndWidthTwoDoublesTheSide) {
  Stereo in(4800);
  for (size_t i = 0; i < in.size(); ++i) {
    // The left channel alternates between kFull/4 and kFull/8 against a constant right channel, so
    // the side signal changes from sample to sample.
    in.l[i] = (i % 2) ? kFull / 4 : kFull / 8;
    in.r[i] = -kFull / 8;
  }
  p.width = 0.0f;
  Stereo mono = in;
  run(mono);
  EXPECT_EQ(mono.l, mono.r);
  SetUp();
  p.width = 2.0f;
  Stereo wide = in;
  run(wide);
  for (size_t i = 0; i < in.size(); ++i) {
    const double mid = (in.l[i] + in.r[i]) / 2.0, side = (in.l[i] - in.r[i]) / 2.0;
    // Example: L = kFull/4 and R = −kFull/8 give mid kFull/16 and side 3kFull/16, so the left
    // output is softClip of 7kFull/16. The tolerance of 4 covers the halving's rounding.
    ASSERT_NEAR(wide.l[i], softClip(std::lround(mid + 2 * side)), 4) << i;
    ASSERT_NEAR(wide.r[i], softClip(std::lround(mid - 2 * side)), 4) << i;
  }
}

TEST_F(OutputFixture, ConstantFullScaleSettlesNearPointEightOneSeven) {
  Stereo s(48000);
  std::fill(s.l.begin(), s.l.end(), kFull);
  std::fill(s.r.begin(), s.r.end(), kFull);
  run(s);
  // The gain settles at 0.94/level; softClip(0.94) ≈ 0.817.
  EXPECT_NEAR(s.l.back() / double(kFull), 0.94 - 4.0 * std::pow(0.94, 3) / 27.0, 0.002);
}

TEST_F(OutputFixture, GainReturnsToUnityAfterALoudPassage) {
  Stereo loud(4800);
  // Twice full scale drives the limiter gain below half of unity.
  std::fill(loud.l.begin(), loud.l.end(), kFull * 2);
  std::fill(loud.r.begin(), loud.r.end(), kFull * 2);
  run(loud);
  EXPECT_LT(stage.limiterGainQ16(), 65536 / 2);
  // Two seconds of noise at a tenth of full scale give the release time to bring the gain back to
  // exactly unity.
  Stereo quiet = fxtest::noise(96000, kFull / 10);
  run(quiet);
  EXPECT_EQ(stage.limiterGainQ16(), 65536);
}

TEST_F(OutputFixture, NeverExceedsFullScale) {
  const struct {
    float maximizer, width, eq;
    int32_t amplitude;
  } cases[] = {
      {1.0f, 1.0f, 0.0f, kFull},          // the full-scale square with maximizer 1
      {1.0f, 2.0f, 12.0f, kFull},
      {0.0f, 1.0f, 0.0f, INT32_MAX},
      {1.0f, 2.0f, 12.0f, INT32_MAX},
      {0.5f, 0.0f, -12.0f, INT32_MAX},
  };
  for (const auto& c : cases) {
    SetUp();
    p = EffectParams{};
    p.maximizer = c.maximizer;
    p.width = c.width;
    p.eqLow = p.eqMid = p.eqHigh = c.eq;
    // Square waves at a few periods (left and right in opposite phase), then noise.
    Stereo s(96000);
    for (size_t i = 0; i < 48000; ++i) {
      // Half periods of 50, 3 and 1 samples. The guard keeps the divisor at 1 if a half period
      // would round to 0.
      const size_t period = i < 16000 ? 100 : (i < 32000 ? 7 : 2);
      // For INT32_MAX the negative half subtracts one more, reaching INT32_MIN, the type's lowest
      // value.
      const int32_t v = (i / (period / 2 == 0 ? 1 : period / 2)) % 2 ? c.amplitude : -c.amplitude - (c.amplitude == INT32_MAX);
      s.l[i] = v;
      // For the first 24000 samples the right channel is the negation of the left, a pure side
      // signal; after that the channels are equal, a pure mid. INT32_MIN has no positive
      // counterpart, so it maps to INT32_MAX.
      s.r[i] = i >= 24000 ? v : (v == INT32_MIN ? INT32_MAX : -v);
    }
    const Stereo rest = fxtest::noise(48000, c.amplitude, 7);
    std::copy(rest.l.begin(), rest.l.end(), s.l.begin() + 48000);
    std::copy(rest.r.begin(), rest.r.end(), s.r.begin() + 48000);
    // 333-sample blocks do not divide 96000, so limiter state also crosses uneven block
    // boundaries.
    run(s, 333);
    for (size_t i = 0; i < s.size(); ++i) {
      ASSERT_LE(std::abs(s.l[i]), kFull) << i;
      ASSERT_LE(std::abs(s.r[i]), kFull) << i;
    }
  }
}

}  // namespace
}  // namespace velkor
