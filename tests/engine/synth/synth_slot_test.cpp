// The synthesis slot measured from its output: pitch, interval, pulse duty, aliasing, FM
// sidebands, drive ceiling, noise repeatability, unison gains, and the start/end behaviour.
#include "engine/synth_slot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "engine/synth_drive.h"
#include "synth_harness.h"

namespace velkor {
namespace {

using testing::SynthHarness;

constexpr double kA440 = 440.0;

// A Sine on both oscillators with osc2 alone or osc1 alone, unison 1.
void sineLayer(SynthHarness& h, float mix) {
  h.synth(kSynthType, kSynthAnalog);
  h.synth(kSynthO1w, 4);
  h.synth(kSynthO2w, 4);
  h.synth(kSynthOmix, mix);
  h.synth(kSynthUni, 1);
}

TEST(SynthSlotPitch, SineAtNote69Is440HzAtEveryRate) {
  struct Case {
    double rate;
    int os;
  };
  for (Case c : {Case{44100, 1}, Case{44100, 2}, Case{48000, 1}, Case{48000, 2}}) {
    SynthHarness h(c.rate, c.os);
    sineLayer(h, 0.0f);
    h.start(69);
    const double fs = h.ctx.internalRate;
    const auto x = h.renderLeft(static_cast<int>(fs * 2));
    const double cents = testing::centsBetween(testing::zeroCrossingFrequency(x, fs, 1000), kA440);
    std::printf("[ measured ] note 69 at %.0f Hz x%d: %+.4f cents\n", c.rate, c.os, cents);
    EXPECT_NEAR(cents, 0.0, 0.1) << c.rate << " x" << c.os;
  }
}

TEST(SynthSlotPitch, Osc2SevenSemitonesSevenCentsUp) {
  SynthHarness h(48000, 2);
  sineLayer(h, 1.0f);  // osc2 only
  h.synth(kSynthO2s, 7);
  h.synth(kSynthO2d, 7);
  h.start(69);
  const auto x = h.renderLeft(96000 * 2);
  const double cents = testing::centsBetween(testing::zeroCrossingFrequency(x, 96000, 1000), kA440);
  std::printf("[ measured ] osc2 +7 st +7 ct: %+.4f cents above 440 Hz\n", cents);
  EXPECT_NEAR(cents, 707.0, 0.1);
}

TEST(SynthSlotPulse, WidthSetsTheDutyCycleFrom5To95Percent) {
  for (auto [width, duty] : {std::pair{0.0f, 0.05}, std::pair{0.5f, 0.5}, std::pair{1.0f, 0.95}}) {
    SynthHarness h(48000, 1);
    h.synth(kSynthO1w, 2);
    h.synth(kSynthOmix, 0.0f);
    h.synth(kSynthUni, 1);
    h.synth(kSynthO1pw, width);
    h.start(36);  // 65.4 Hz: a long period, many harmonics
    const auto x = h.renderLeft(48000);
    const auto [lo, hi] = std::minmax_element(x.begin() + 4800, x.end());
    const double mid = (double(*lo) + double(*hi)) / 2;
    // Whole periods only: from the first to the last upward crossing of the midpoint.
    size_t first = 0, last = 0;
    for (size_t i = 4801; i < x.size(); ++i)
      if (x[i - 1] < mid && x[i] >= mid) (first == 0 ? first : last) = i;
    ASSERT_GT(last, first);
    // The saw falls, so saw(φ) − saw(φ + w) rests just above the midpoint and drops for the
    // pulse: the pulse is the part below it.
    size_t low = 0;
    for (size_t i = first; i < last; ++i) low += x[i] < mid;
    const double measured = double(low) / double(last - first);
    std::printf("[ measured ] pulse width %.1f: duty %.4f\n", width, measured);
    EXPECT_NEAR(measured, duty, 0.005) << width;
  }
}

TEST(SynthSlotAliasing, SawAtNote96StaysCleanAt1xAnd2x) {
  // Everything that is not a harmonic of the fundamental is aliasing (or interpolation image).
  for (int os : {1, 2}) {
    SynthHarness h(48000, os);
    h.synth(kSynthO1w, 0);
    h.synth(kSynthOmix, 0.0f);
    h.synth(kSynthUni, 1);
    h.start(96);
    const double fs = h.ctx.internalRate;
    const size_t n = 1 << 16;
    const auto x = h.renderLeft(static_cast<int>(n) + 4096);
    const double f0 = testing::zeroCrossingFrequency(x, fs, 4096);
    const auto mag = testing::spectrum(x, 4096, n);
    const double fundamental = testing::peakNear(mag, f0, fs, n);
    double worst = 0, worstF = 0;
    const double binHz = fs / double(n);
    for (size_t k = 8; k < mag.size(); ++k) {
      const double f = k * binHz;
      const double harmonic = std::round(f / f0);
      if (harmonic >= 1 && std::fabs(f - harmonic * f0) < 30 * binHz) continue;  // the window's skirt
      if (mag[k] > worst) worst = mag[k], worstF = f;
    }
    const double db = 20 * std::log10(worst / fundamental);
    std::printf("[ measured ] saw note 96 at 48 kHz x%d: worst non-harmonic %.1f dB at %.0f Hz\n", os, db, worstF);
    EXPECT_LT(db, -50.0) << "x" << os;
  }
}

// Bessel function of the first kind by its series.
double besselJ(int n, double x) {
  double sum = 0, term = std::pow(x / 2, n) / std::tgamma(n + 1);
  for (int m = 0; m < 40; ++m) {
    sum += term;
    term *= -(x / 2) * (x / 2) / ((m + 1) * (m + 1 + n));
  }
  return sum;
}

TEST(SynthSlotFm, RatioOneModulatorGivesBesselSidebands) {
  // Algorithm 1, carrier at 8× and modulator at 1× the note: sideband k sits at (8 + k)·f with
  // amplitude |J_k(β)|. m2 = √(β/9) gives β at full envelope with FM Velocity 0.
  const double beta = 2.0;
  SynthHarness h(48000, 2);
  h.synth(kSynthType, kSynthFm);
  h.synth(kSynthAlg, 1);
  h.synth(kSynthR1, 13);  // 8
  h.synth(kSynthR2, 1);   // 1
  h.synth(kSynthM2, static_cast<float>(std::sqrt(beta / 9)));
  h.synth(kSynthM3, 0.0f);
  h.synth(kSynthM4, 0.0f);
  h.synth(kSynthFb, 0.0f);
  h.synth(kSynthFmvel, 0.0f);
  h.synth(kSynthUni, 1);
  h.start(45);  // 110 Hz
  const double fs = h.ctx.internalRate;
  const size_t n = 1 << 16;
  const auto x = h.renderLeft(static_cast<int>(n) + 9600);
  const double f = 110.0;
  const auto mag = testing::spectrum(x, 9600, n);
  // Amplitudes relative to the first pair of sidebands, |J_k(β) / J_1(β)|.
  const double reference = (testing::peakNear(mag, 7 * f, fs, n) + testing::peakNear(mag, 9 * f, fs, n)) / 2;
  for (int k = -5; k <= 5; ++k) {
    const double expected = std::fabs(besselJ(std::abs(k), beta) / besselJ(1, beta));
    const double measured = testing::peakNear(mag, (8 + k) * f, fs, n) / reference;
    std::printf("[ measured ] sideband %+d: %.4f (Bessel %.4f)\n", k, measured, expected);
    EXPECT_NEAR(measured, expected, 0.01) << "sideband " << k;
  }
}

TEST(SynthSlotFm, DepthIsCappedAtHighNotes) {
  SynthHarness h(44100, 2);
  h.synth(kSynthType, kSynthFm);
  h.synth(kSynthM2, 1.0f);
  h.synth(kSynthFmvel, 0.0f);
  h.start(108);
  h.renderLeft(4410);  // the filter/mod envelope reaches 1
  const double f = h.slot.opStep[0][1] / 4294967296.0 * h.ctx.internalRate;
  const double limit = std::max(0.235 * 44100 / f - 1, 0.3);
  EXPECT_LT(limit, 9.0);
  EXPECT_EQ(h.slot.fmIndex2, static_cast<int32_t>(limit * 20861));
}

TEST(SynthDrive, NeverExceedsFullScale) {
  int32_t highest = 0, lowest = 0;
  for (int64_t x = -(int64_t{1} << 27); x <= (int64_t{1} << 27); x += 3) {
    const int32_t y = driveSample(static_cast<int32_t>(x), 6 * 32768);
    highest = std::max(highest, y);
    lowest = std::min(lowest, y);
  }
  for (int32_t x = 0x100000; x <= 0x200000; ++x) highest = std::max(highest, driveSample(x, 6 * 32768));
  EXPECT_EQ(highest, kQ23One);
  EXPECT_EQ(lowest, -kQ23One);
  // Small signals pass with the gain of 7, nearly linear.
  EXPECT_NEAR(driveSample(1000, 6 * 32768), 7000, 1);
}

TEST(SynthDrive, FullDriveOnALoudLayerStaysWithinFullScale) {
  SynthHarness h(48000, 2);
  h.synth(kSynthO1w, 5);  // seven saws
  h.synth(kSynthDrv, 1.0f);
  h.layer(kLayerLev, 1.0f);
  h.start(40);
  std::vector<int32_t> l, r;
  h.render(48000, l, r);
  int32_t peak = 0;
  for (size_t i = 0; i < l.size(); ++i) peak = std::max({peak, std::abs(l[i]), std::abs(r[i])});
  EXPECT_LE(peak, kQ23One);
  EXPECT_GT(peak, kQ23One * 9 / 10);  // it is driven into the clip
}

TEST(SynthSlotNoise, TheSameNoteOnTheSameLayerRepeatsItsNoise) {
  auto noise = [](int note, uint32_t rng) {
    SynthHarness h(48000, 1);
    h.rng = rng;
    h.synth(kSynthO1w, 6);
    h.synth(kSynthO2w, 6);
    h.synth(kSynthNoise, 1.0f);
    h.synth(kSynthUni, 3);
    return h.start(note), h.renderLeft(2000);
  };
  const auto a = noise(60, 1), b = noise(60, 0xBEEF), c = noise(61, 1);
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
  EXPECT_NE(*std::max_element(a.begin(), a.end()), 0);
}

TEST(SynthSlotUnison, OneCopyKeepsFullGainAndMoreCopiesShareIt) {
  for (int copies : {1, 3, 7}) {
    SynthHarness h(48000, 1);
    h.synth(kSynthUni, static_cast<float>(copies));
    h.synth(kSynthUsp, 0.0f);
    h.start(60);
    ASSERT_EQ(h.slot.unisonCount, copies);
    const int expected = static_cast<int>(panCosTable[128] / std::sqrt(double(copies)));
    for (int u = 0; u < copies; ++u) {
      EXPECT_EQ(h.slot.gainL[u], expected) << copies << " copies";
      EXPECT_EQ(h.slot.gainR[u], expected) << copies << " copies";
    }
  }
  // Unison 1 of a full-level sine peaks at 30000 · 256 · panCos[128] / 32768.
  SynthHarness h(48000, 1);
  sineLayer(h, 0.0f);
  h.start(60);
  const auto x = h.renderLeft(9600);
  EXPECT_NEAR(*std::max_element(x.begin() + 4800, x.end()), 30000.0 * 256 * panCosTable[128] / 32768, 3000);
}

TEST(SynthSlotUnison, SuperSawForcesSevenCopiesSpreadBySixToFortySixCents) {
  for (auto [width, spread] : {std::pair{0.0f, 6.0}, std::pair{1.0f, 46.0}}) {
    SynthHarness h(48000, 2);
    h.synth(kSynthO1w, 5);
    h.synth(kSynthUni, 1);
    h.synth(kSynthUdet, 0.0f);
    h.synth(kSynthO1pw, width);
    h.start(60);
    ASSERT_EQ(h.slot.unisonCount, 7);
    const double cents = 1200 * std::log2(double(h.slot.osc1Step[6]) / h.slot.osc1Step[0]);
    EXPECT_NEAR(cents, 2 * spread, 0.2) << width;
    // Spread across the stereo field: the outer copies are panned apart.
    EXPECT_GT(h.slot.gainL[0], h.slot.gainR[0]);
    EXPECT_LT(h.slot.gainL[6], h.slot.gainR[6]);
  }
}

TEST(SynthSlotWave, TheTableLevelFollowsTheHighestCopyAndMorphBlends) {
  SynthHarness h(48000, 2);
  h.synth(kSynthType, kSynthWave);
  h.synth(kSynthWa, 3);  // Sine
  h.synth(kSynthWb, 0);  // Saw
  h.synth(kSynthUni, 7);
  h.synth(kSynthUdet, 1.0f);
  h.synth(kSynthMorph, 0.5f);
  h.synth(kSynthMenv, 0.0f);
  h.start(84);
  const WaveTableSet& set = WaveTableSet::instance();
  int j = 0;
  while (j < 10 && set.level(0, j) != h.slot.tableB) ++j;
  const uint32_t highest = h.slot.osc1Step[6];
  EXPECT_GT(highest, h.slot.osc1Step[0]);
  // The chosen level keeps the highest copy's top harmonic at or below the limit, and the
  // level above it would not.
  EXPECT_LE(highest / 4294967296.0 * (1024 >> j), h.ctx.mipLimit);
  EXPECT_GT(highest / 4294967296.0 * (1024 >> (j - 1)), h.ctx.mipLimit);
  EXPECT_EQ(h.slot.tableA, set.level(3, j));
  EXPECT_EQ(h.slot.morph, 16383);
}

TEST(SynthSlotLifecycle, DelayWaitsThenTheReleaseEndsTheSlot) {
  SynthHarness h(48000, 1);
  sineLayer(h, 0.0f);
  h.synth(kSynthAr, 0.05f);
  h.start(60, 127, 32767, 1000);
  const auto x = h.renderLeft(2000);
  EXPECT_TRUE(std::all_of(x.begin(), x.begin() + 1000, [](int32_t v) { return v == 0; }));
  EXPECT_TRUE(std::any_of(x.begin() + 1000, x.begin() + 1100, [](int32_t v) { return v != 0; }));
  releaseEnvelope(h.slot.ampEnv);
  releaseEnvelope(h.slot.modEnv);
  h.renderLeft(4800);  // 60 dB down after the release time; a little longer to reach zero
  EXPECT_TRUE(h.slot.active);
  h.renderLeft(48000);
  EXPECT_FALSE(h.slot.active);
}

TEST(SynthSlotFilter, LowPassOnBothChannelsDampsAHighSaw) {
  SynthHarness h(48000, 2);
  h.synth(kSynthOmix, 0.0f);
  h.synth(kSynthUni, 1);
  h.start(60);
  h.filterAt(300.0, 0.0, kFilterTypeLp24);
  std::vector<int32_t> l, r;
  h.render(48000, l, r);
  SynthHarness open(48000, 2);
  open.synth(kSynthOmix, 0.0f);
  open.synth(kSynthUni, 1);
  open.start(60);
  std::vector<int32_t> ol, orr;
  open.render(48000, ol, orr);
  auto rms = [](const std::vector<int32_t>& v) {
    double s = 0;
    for (size_t i = 9600; i < v.size(); ++i) s += double(v[i]) * v[i];
    return std::sqrt(s / double(v.size() - 9600));
  };
  EXPECT_LT(rms(l), rms(ol) * 0.6);
  EXPECT_NEAR(rms(l), rms(r), rms(l) * 0.01);
}

}  // namespace
}  // namespace velkor
