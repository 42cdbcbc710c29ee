// The layer filter measured from its impulse response at 88.2 kHz: where its magnitude
// response crosses −3 dB, where a resonant low-pass peaks, and how the other modes behave at
// the cutoff. The coefficients come from the same tan() prewarping as the engine's cutoff table.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

#include "dsp/math_constants.h"
#include "engine/svf.h"

namespace velkor {
namespace {

constexpr double kFs = 88200.0;
// An impulse of 8 × full scale keeps the response well above the integrators' truncation
// steps, which at a 100 Hz cutoff would otherwise move the measured −3 dB point by 1 %.
constexpr int32_t kImpulse = 1 << 26;
const double kButterworthRes = (2.0 - std::sqrt(2.0)) / 1.96;  // k = √2: −3 dB at the cutoff

std::vector<double> impulseResponse(const SvfCoefficients& c, int length = 1 << 16) {
  SvfState stages[2];
  std::vector<double> h(static_cast<size_t>(length));
  for (int n = 0; n < length; ++n) h[static_cast<size_t>(n)] = svfFilter(n == 0 ? kImpulse : 0, stages, c) / double(kImpulse);
  return h;
}

double magnitudeDb(const std::vector<double>& h, double f) {
  const std::complex<double> rotate = std::polar(1.0, -2.0 * kPi * f / kFs);
  std::complex<double> phasor = 1.0, sum = 0.0;
  for (double v : h) {
    sum += v * phasor;
    phasor *= rotate;
  }
  return 20.0 * std::log10(std::abs(sum));
}

// Frequency between lo and hi where the response crosses level dB (monotonic there).
double crossing(const std::vector<double>& h, double level, double lo, double hi) {
  const bool fallingWithF = magnitudeDb(h, lo) > magnitudeDb(h, hi);
  for (int i = 0; i < 24; ++i) {  // brackets the crossing to a ratio of 16^(2^−24)
    const double mid = std::sqrt(lo * hi);
    if ((magnitudeDb(h, mid) > level) == fallingWithF) lo = mid;
    else hi = mid;
  }
  return std::sqrt(lo * hi);
}

SvfCoefficients coefficients(double cutoff, double res, int32_t type) {
  return svfCoefficientsForType(std::tan(kPi * cutoff / kFs), res, type);
}

TEST(Svf, MinusThreeDecibelPointMatchesTheCutoff) {
  // Tolerance 0.5 % of the cutoff.
  struct Case {
    int32_t type;
    double level;  // dB at the cutoff
  };
  for (const Case& c : {Case{kFilterTypeLp12, -3.0103}, Case{kFilterTypeHp12, -3.0103}, Case{kFilterTypeLp24, -6.0206}}) {
    for (double cutoff : {100.0, 1000.0, 5000.0, 15000.0}) {
      SCOPED_TRACE(testing::Message() << "type " << c.type << " cutoff " << cutoff);
      const auto h = impulseResponse(coefficients(cutoff, kButterworthRes, c.type));
      EXPECT_NEAR(crossing(h, c.level, cutoff / 4, std::min(cutoff * 4, 0.49 * kFs)), cutoff, 0.005 * cutoff);
    }
  }
}

TEST(Svf, ResonantLowPassPeaksAtTheCutoff) {
  // Resonance 1 gives the damping floor k = 0.04, a peak of 1/k = 28 dB. Tolerances: peak
  // frequency 1 % of the cutoff, peak height 0.5 dB.
  for (double cutoff : {200.0, 1000.0, 8000.0}) {
    SCOPED_TRACE(cutoff);
    const auto h = impulseResponse(coefficients(cutoff, 1.0, kFilterTypeLp12));
    double peakF = 0.0, peakDb = -1e9;
    for (double f = 0.9 * cutoff; f <= 1.1 * cutoff; f += cutoff * 0.0005) {
      const double db = magnitudeDb(h, f);
      if (db > peakDb) {
        peakDb = db;
        peakF = f;
      }
    }
    EXPECT_NEAR(peakF, cutoff, 0.01 * cutoff);
    EXPECT_NEAR(peakDb, 20.0 * std::log10(1.0 / 0.04), 0.5);
    EXPECT_LT(magnitudeDb(h, cutoff * 4), -20.0);
  }
}

TEST(Svf, BandPassAndNotchAtTheCutoff) {
  const double cutoff = 2000.0;
  // Resonance 0 (k = 2): the band output is 1/k = −6 dB at the cutoff and follows the
  // prewarped analogue band-pass jw / (1 − w² + jkw) on both sides.
  const auto band = impulseResponse(coefficients(cutoff, 0.0, kFilterTypeBp12));
  EXPECT_NEAR(magnitudeDb(band, cutoff), -6.02, 0.05);
  for (double f : {cutoff / 10, cutoff * 10}) {
    const double w = std::tan(kPi * f / kFs) / std::tan(kPi * cutoff / kFs);
    const double expected = 20.0 * std::log10(w / std::abs(std::complex<double>(1.0 - w * w, 2.0 * w)));
    EXPECT_NEAR(magnitudeDb(band, f), expected, 0.1) << f;
  }
  const auto notch = impulseResponse(coefficients(cutoff, 0.5, kFilterTypeNotch));
  EXPECT_LT(magnitudeDb(notch, cutoff), -40.0);
  EXPECT_NEAR(magnitudeDb(notch, cutoff / 10), 0.0, 0.2);
  EXPECT_NEAR(magnitudeDb(notch, cutoff * 5), 0.0, 0.2);
}

TEST(Svf, DampingFromResonance) {
  EXPECT_EQ(svfCoefficients(0.1, 0.0, kFilterLowPass).k, 2 * kQ28One);
  EXPECT_EQ(svfCoefficients(0.1, 1.0, kFilterLowPass).k, static_cast<q28>(0.04 * kQ28One));
  EXPECT_FALSE(coefficients(1000.0, 0.5, kFilterTypeOff).enabled);
  EXPECT_TRUE(coefficients(1000.0, 0.5, kFilterTypeLp24).twoStage);
  EXPECT_FALSE(coefficients(1000.0, 0.5, kFilterTypeLp12).twoStage);
}

TEST(Svf, OffPassesTheInputThrough) {
  const SvfCoefficients off = coefficients(1000.0, 0.5, kFilterTypeOff);
  SvfState stages[2];
  for (int32_t x : {0, 1, -7, 1 << 23, -(1 << 23), INT32_MAX}) EXPECT_EQ(svfFilter(x, stages, off), x);
}

TEST(Svf, StatesStayClampedUnderExtremeResonantInput) {
  // A full-scale square at the resonant frequency of a maximally resonant filter, and the
  // largest inputs a drive stage could hand it: the integrators hit their limits and hold.
  for (int32_t amplitude : {1 << 23, INT32_MAX}) {
    const SvfCoefficients c = coefficients(1000.0, 1.0, kFilterTypeLp24);
    SvfState stages[2];
    bool reachedLimit = false;
    for (int n = 0; n < 200000; ++n) {
      const int32_t x = (n / 44) % 2 == 0 ? amplitude : -amplitude;
      const int32_t y = svfFilter(x, stages, c);
      for (const SvfState& s : stages) {
        ASSERT_LE(std::abs(s.ic1), kSvfStateLimit);
        ASSERT_LE(std::abs(s.ic2), kSvfStateLimit);
        reachedLimit = reachedLimit || std::abs(s.ic1) == kSvfStateLimit || std::abs(s.ic2) == kSvfStateLimit;
      }
      ASSERT_LE(std::abs(static_cast<int64_t>(y)), int64_t{1} << 30);
    }
    EXPECT_TRUE(reachedLimit);
  }
}

}  // namespace
}  // namespace velkor
