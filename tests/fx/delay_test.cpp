// The delay measured from impulse responses: sync arithmetic, echo position, Ping-Pong
// alternation, the time glide, feedback decay and bypass.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "fx/delay.h"
#include "fx/effect_chain.h"
#include "fx_test_util.h"

namespace velkor {
namespace {

using fxtest::kFull;
using fxtest::kRate;
using fxtest::Stereo;

// Synced cases follow the tempo. At 120 BPM a beat is 0.5 s, so "1/8." is 0.75 · 0.5 = 0.375 s. At
// 100 BPM "1/8T" is 0.6 / 3 = 0.2 s. A half note at 30 BPM would be 4 s but is held at 2 s.
TEST(DelayTime, SyncTempoAndLimits) {
  const struct {
    float free;
    int sync;
    double tempo;
    double seconds;
  } cases[] = {
      {0.35f, 5, 120.0, 0.375},  // "1/8." at 120 BPM
      {0.35f, 1, 30.0, 2.0},     // "1/2" at 30 BPM = 4 s, limited
      {0.35f, 3, 20.0, 0.35},    // 20 BPM or below: the free time
      {0.35f, 8, 0.0, 0.35},
      {0.001f, 0, 120.0, 0.005},  // raised to the minimum
      {0.35f, 7, 100.0, 0.2},     // "1/8T"
      {0.35f, 9, 120.0, 0.35},    // beyond the table: free time
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(delayTimeSeconds(c.free, c.sync, c.tempo), c.seconds, 1e-6)
        << c.sync << " @ " << c.tempo;
  }
}

// Every test starts fully wet with no feedback and no damping at 120 BPM. run() feeds the buffer
// through in 512-frame blocks by default.
struct DelayFixture : ::testing::Test {
  Delay delay;
  EffectParams p;
  double tempo = 120.0;
  void SetUp() override {
    delay.prepare(kRate);
    p.delayMix = 1.0f;
    p.delayFeedback = 0.0f;
    p.delayDamp = 0.0f;
  }
  void run(Stereo& s, int block = 512) {
    fxtest::inBlocks(s, block,
                     [&](int32_t* l, int32_t* r, int n) { delay.process(l, r, n, p, tempo); });
  }
  // Returns the index of the largest magnitude from `from` onward. Callers pass 1 to skip the dry
  // impulse at sample 0.
  static size_t peakAfter(const std::vector<int32_t>& v, size_t from) {
    return static_cast<size_t>(
        std::max_element(v.begin() + static_cast<long>(from), v.end(),
                         [](int32_t a, int32_t b) { return std::abs(a) < std::abs(b); }) -
        v.begin());
  }
};

TEST_F(DelayFixture, OffLeavesTheBusBitExact) {
  p.delayType = 0;
  // Noise at four times full scale proves that type 0 passes even out-of-range samples unchanged.
  const Stereo in = fxtest::noise(4096, kFull * 4);
  Stereo out = in;
  run(out);
  EXPECT_EQ(out.l, in.l);
  EXPECT_EQ(out.r, in.r);
}

TEST_F(DelayFixture, DottedEighthAt120BpmEchoesAfter375Milliseconds) {
  for (const float type : {1.0f, 2.0f, 3.0f}) {
    // SetUp is called again so each type starts from a freshly prepared delay with default
    // parameters.
    SetUp();
    p.delayType = type;
    p.delaySync = 5;  // "1/8."
    Stereo s(24000);
    s.l[0] = s.r[0] = kFull / 2;
    run(s);
    const double seconds = static_cast<double>(peakAfter(s.l, 1)) / kRate;
    // Tape Echo's ±1.2 ms wow has moved the tape head by the time the echo plays.
    const double tolerance = (type == 3.0f ? 0.0012 : 0.0) + 1.5 / kRate;
    EXPECT_NEAR(seconds, 0.375, tolerance) << "type " << type;
  }
}

TEST_F(DelayFixture, MultiTapAddsTapsAtAThirdAndTwoThirdsOfTheTime) {
  // 0.375 s = 18000 samples: left hears 6000 and 18000, right 12000 and 18000.
  p.delayType = 4;
  p.delaySync = 5;
  Stereo s(24000);
  s.l[0] = s.r[0] = kFull / 2;
  run(s);
  // Energy over the seven samples centred one past each tap, since an impulse at 0 echoes at delay
  // + 1.
  const auto energyNear = [](const std::vector<int32_t>& v, size_t at) { return fxtest::rms(v, at - 3, at + 4); };
  const double left = energyNear(s.l, 18001), right = energyNear(s.r, 18001);
  EXPECT_GT(left, 0.0);
  EXPECT_NEAR(energyNear(s.l, 6001), left, 0.01 * left);
  EXPECT_NEAR(energyNear(s.r, 12001), right, 0.01 * right);
  EXPECT_EQ(energyNear(s.r, 6001), 0.0);
  EXPECT_EQ(energyNear(s.l, 12001), 0.0);
}

TEST_F(DelayFixture, PingPongAlternatesSides) {
  p.delayType = 2;
  p.delayTime = 0.1f;
  p.delayFeedback = 0.5f;
  Stereo s(24000);
  s.l[0] = s.r[0] = kFull / 2;
  run(s);
  // 0.1 s at 48000 Hz is 4800 samples. Odd echoes must be on the left and even ones on the right,
  // each at least 100 times the other side; the +1 keeps a silent side from making the test
  // trivial.
  const size_t d = 4800;
  for (int echo = 1; echo <= 4; ++echo) {
    const size_t from = echo * d - 10, to = echo * d + 10;
    const double left = fxtest::rms(s.l, from, to), right = fxtest::rms(s.r, from, to);
    if (echo % 2 == 1) {
      EXPECT_GT(left, 100.0 * (right + 1)) << "echo " << echo << " should be on the left";
    } else {
      EXPECT_GT(right, 100.0 * (left + 1)) << "echo " << echo << " should be on the right";
    }
  }
}

TEST_F(DelayFixture, PingPongWithoutFeedbackEchoesOnceOnTheLeft) {
  p.delayType = 2;
  p.delayTime = 0.1f;
  Stereo s(24000);
  s.l[0] = s.r[0] = kFull / 2;
  run(s);
  // The single echo must carry the dry impulse's energy to within 0.1%. The right channel stays
  // silent after sample 0, and nothing follows the echo.
  EXPECT_NEAR(fxtest::rms(s.l, 4790, 4810), fxtest::rms(s.l, 0, 20), 0.001 * fxtest::rms(s.l, 0, 20));
  EXPECT_EQ(fxtest::rms(s.r, 1, 24000), 0.0);
  EXPECT_EQ(fxtest::rms(s.l, 4900, 24000), 0.0);
}

TEST_F(DelayFixture, TimeChangesGlideInsteadOfJumping) {
  // A ramp input turns every echo into a reading of the current delay:
  // echo = 8·(n − 1 − delay in samples).
  p.delayType = 1;
  p.delayTime = 0.2f;
  const size_t half = 24000;
  Stereo s(2 * half);
  for (size_t i = 0; i < s.size(); ++i) s.l[i] = s.r[i] = static_cast<int32_t>(8 * i);
  const Stereo in = s;
  // The ramp is cut in two so the time can change at the halfway point while the delay keeps its
  // state between the calls.
  Stereo first(half), second(half);
  std::copy(s.l.begin(), s.l.begin() + half, first.l.begin());
  std::copy(s.l.begin() + half, s.l.end(), second.l.begin());
  first.r = first.l;
  second.r = second.l;
  run(first);
  p.delayTime = 0.4f;
  run(second);
  const auto delayAt = [&](size_t k) {
    // Inverts the ramp formula: the wet part (out − in) / 8 equals n − 1 − D, so D = n − 1 − (out
    // − in) / 8, with n = half + k.
    return (static_cast<double>(half + k) - 1.0 - (second.l[k] - in.l[half + k]) / 8.0) / kRate;
  };
  EXPECT_NEAR(delayAt(0), 0.2, 0.002);
  // One 80 ms time constant later: 0.2 + 0.2·(1 − 1/e) ≈ 0.326 s.
  EXPECT_NEAR(delayAt(3840), 0.2 + 0.2 * (1.0 - std::exp(-1.0)), 0.01);
  // By the end of the second half the glide has settled to within 1 ms of 0.4 s.
  EXPECT_NEAR(delayAt(half - 1), 0.4, 0.001);
  double previous = delayAt(0);
  for (size_t k = 1; k < half; ++k) {
    const double d = delayAt(k);
    // Successive readings may move by less than 45 samples, which is how the glide shows up when
    // it updates in 16-sample groups.
    ASSERT_LT(std::abs(d - previous), 45.0 / kRate) << k;  // steps of one 16-sample group
    previous = d;
  }
}

// A 50 ms delay at 0.95 feedback is fed 2400 samples of noise and then silence. The tail at
// 90000…96000 must fall below 0.3 of the first echoes. No sample may reach 64 times full scale,
// which would show growth instead of decay.
TEST_F(DelayFixture, MaximumFeedbackDecaysAndTapeEchoStaysBounded) {
  const struct {
    float type;
    double maxTailRatio;
  } cases[] = {{1.0f, 0.3}, {3.0f, 0.3}};
  for (const auto& c : cases) {
    SetUp();
    p.delayType = c.type;
    p.delayTime = 0.05f;
    p.delayFeedback = 0.95f;
    Stereo s = fxtest::noise(96000, kFull);
    std::fill(s.l.begin() + 2400, s.l.end(), 0);
    std::fill(s.r.begin() + 2400, s.r.end(), 0);
    run(s);
    const double early = fxtest::rms(s.l, 2400, 4800), late = fxtest::rms(s.l, 90000, 96000);
    EXPECT_LT(late, early * c.maxTailRatio) << c.type;
    for (const int32_t v : s.l) ASSERT_LT(std::abs(int64_t{v}), int64_t{kFull} * 64);
  }
}

}  // namespace
}  // namespace velkor
