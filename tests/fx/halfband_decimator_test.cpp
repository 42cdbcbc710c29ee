// The 127-tap half-band decimator, measured from outside: sinusoids go in at the 2x rate and
// the level that comes out is fitted at the (possibly aliased) output frequency.
//
// Expected figures from the design. A Kaiser window with beta 10 gives, by Kaiser's relations,
// a stopband attenuation A = beta / 0.1102 + 8.7 = 99.4 dB, so a ripple of
// delta = 10^(-A/20) = 1.07e-5 in both bands (a half-band filter's ripples are equal): the
// passband stays within 20·log10(1 + delta) = 0.000093 dB. The transition width for 127 taps
// is (A - 7.95) / (2.285 · 126) = 0.3176 rad per input sample, centred on a quarter of the input
// rate, so the passband ends at 0.2247 and the stopband starts at 0.2753 of the input rate
// (19.8 and 24.3 kHz at 88.2 kHz). Rounding the taps to Q30 moves the response by at most
// 64 · 2^-31 = 3e-8 and the Q23 path's rounding is far below delta at the test level, so the
// limits allow only a little measuring slack: 0.00012 dB in the passband, 98 dB of rejection.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "dsp/math_constants.h"
#include "fx/halfband_decimator.h"

namespace velkor {
namespace {

// Output level relative to the input level for a sine at f cycles per input sample.
double gainAt(double f) {
  constexpr int kSettle = 256;
  constexpr int kMeasure = 16384;
  constexpr double kAmplitude = 0.9 * (1 << 23);
  const int outCount = kSettle + kMeasure;
  std::vector<q23> in(2 * static_cast<size_t>(outCount));
  for (size_t t = 0; t < in.size(); ++t) {
    in[t] = static_cast<q23>(std::lround(kAmplitude * std::sin(2.0 * kPi * f * static_cast<double>(t))));
  }
  std::vector<q23> out(static_cast<size_t>(outCount));
  HalfbandDecimator decimator;
  decimator.process(in.data(), out.data(), outCount);

  // Least-squares fit of a·sin + b·cos + c at the output frequency (aliased into 0…0.5).
  double fo = std::fmod(2.0 * f, 1.0);
  if (fo > 0.5) fo = 1.0 - fo;
  double m[3][4] = {};
  for (int k = kSettle; k < outCount; ++k) {
    const double basis[3] = {std::sin(2.0 * kPi * fo * k), std::cos(2.0 * kPi * fo * k), 1.0};
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) m[i][j] += basis[i] * basis[j];
      m[i][3] += basis[i] * out[static_cast<size_t>(k)];
    }
  }
  for (int i = 0; i < 3; ++i) {  // Gauss-Jordan on the 3x3 normal equations
    for (int r = 0; r < 3; ++r) {
      if (r == i) continue;
      const double factor = m[r][i] / m[i][i];
      for (int c = i; c < 4; ++c) m[r][c] -= factor * m[i][c];
    }
  }
  const double a = m[0][3] / m[0][0];
  const double b = m[1][3] / m[1][1];
  return std::hypot(a, b) / kAmplitude;
}

TEST(HalfbandDecimatorTest, CoefficientsAreASymmetricHalfBandWithUnityDcGain) {
  const auto& h = halfbandCoefficients();
  int64_t sum = 0;
  for (int i = 0; i < kHalfbandTaps; ++i) {
    EXPECT_EQ(h[i], h[kHalfbandTaps - 1 - i]) << i;
    if (i % 2 == 1 && i != kHalfbandCentre) {
      EXPECT_EQ(h[i], 0) << i;
    }
    sum += h[i];
  }
  EXPECT_NEAR(static_cast<double>(sum), 1 << 30, 64.0);  // rounding of 64 nonzero taps
  EXPECT_NEAR(h[kHalfbandCentre], 1 << 29, 1 << 12);
}

TEST(HalfbandDecimatorTest, PassbandRippleAndStopbandRejectionMeetTheDesign) {
  double worstPassDb = 0.0;
  for (int i = 0; i <= 24; ++i) {
    const double f = 0.005 + (0.2247 - 0.005) * i / 24.0;
    worstPassDb = std::max(worstPassDb, std::fabs(20.0 * std::log10(gainAt(f))));
  }
  EXPECT_LT(worstPassDb, 0.00012);
  double weakestStopDb = 1000.0;
  for (int i = 0; i <= 24; ++i) {
    const double f = 0.2753 + (0.495 - 0.2753) * i / 24.0;
    weakestStopDb = std::min(weakestStopDb, -20.0 * std::log10(gainAt(f)));
  }
  EXPECT_GT(weakestStopDb, 98.0);
  RecordProperty("passband_ripple_db", std::to_string(worstPassDb));
  RecordProperty("stopband_rejection_db", std::to_string(weakestStopDb));
  std::printf("passband ripple %.6f dB, stopband rejection %.1f dB\n", worstPassDb, weakestStopDb);
}

TEST(HalfbandDecimatorTest, ResetClearsTheLineAndBlocksJoinSeamlessly) {
  std::vector<q23> in(400);
  for (size_t t = 0; t < in.size(); ++t) in[t] = static_cast<q23>((t * 7919) % 20001) - 10000;
  std::vector<q23> whole(200), pieces(200);
  HalfbandDecimator a;
  a.process(in.data(), whole.data(), 200);
  HalfbandDecimator b;
  b.process(in.data(), pieces.data(), 1);
  b.process(in.data() + 2, pieces.data() + 1, 76);
  b.process(in.data() + 154, pieces.data() + 77, 123);
  EXPECT_EQ(whole, pieces);
  b.reset();
  b.process(in.data(), pieces.data(), 200);
  EXPECT_EQ(whole, pieces);
}

// The direct form over the whole input: every tap, oldest sample first, zeros before the start.
std::vector<q23> directForm(const std::vector<q23>& in) {
  const auto& h = halfbandCoefficients();
  std::vector<q23> out(in.size() / 2);
  for (size_t k = 0; k < out.size(); ++k) {
    const int64_t newest = static_cast<int64_t>(2 * k + 1);
    int64_t acc = 0;
    for (int j = 0; j < kHalfbandTaps; ++j) {
      const int64_t t = newest - (kHalfbandTaps - 1) + j;
      if (t >= 0) acc += static_cast<int64_t>(h[static_cast<size_t>(j)]) * in[static_cast<size_t>(t)];
    }
    out[k] = saturate32(acc >> 30);
  }
  return out;
}

TEST(HalfbandDecimatorTest, EveryBlockPatternGivesTheDirectFormExactly) {
  // Noise at the bus level and full-scale 32-bit values that drive the output into saturation.
  std::mt19937 rng(7);
  std::vector<q23> in(2 * 2000);
  for (size_t t = 0; t < in.size(); ++t) {
    in[t] = t < 2000 ? static_cast<q23>(rng() % (1 << 24)) - (1 << 23)
                     : (rng() % 3 == 0 ? INT32_MIN : INT32_MAX - static_cast<q23>(rng() % 7));
  }
  const std::vector<q23> expected = directForm(in);
  // Block lengths: single outputs (the overdrive's use), odd sizes, and blocks past the streams' room.
  const std::vector<std::vector<int>> patterns = {{1}, {3, 1, 4}, {512}, {257, 255, 600}, {2000}};
  for (const std::vector<int>& pattern : patterns) {
    HalfbandDecimator decimator;
    std::vector<q23> out(expected.size());
    size_t done = 0;
    for (size_t b = 0; done < out.size(); ++b) {
      const int n = std::min(pattern[b % pattern.size()], static_cast<int>(out.size() - done));
      decimator.process(in.data() + 2 * done, out.data() + done, n);
      done += static_cast<size_t>(n);
    }
    size_t first = 0;
    while (first < out.size() && out[first] == expected[first]) ++first;
    EXPECT_EQ(first, out.size()) << "pattern starting " << pattern[0] << " differs first at output " << first;
  }
}

}  // namespace
}  // namespace velkor
