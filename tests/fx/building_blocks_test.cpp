// DelayLine, Biquad and softClip: the pieces every effect is built from.
#include <gtest/gtest.h>

#include <cmath>

#include "fx/biquad.h"
#include "fx/delay_line.h"
#include "fx/soft_clip.h"
#include "fx_test_util.h"

namespace velkor {
namespace {

using fxtest::kFull;

// allocate rounds up to the next power of two, and a request of zero or less still gives one
// entry, e.g. 2880 → 4096 and 105600 → 131072.
TEST(DelayLine, RingIsTheNextPowerOfTwo) {
  const struct {
    int64_t wanted;
    int size;
  } cases[] = {{-5, 1}, {0, 1}, {1, 1}, {2, 2}, {3, 4}, {4, 4}, {5, 8}, {2880, 4096}, {105600, 131072}};
  for (const auto& c : cases) {
    DelayLine line;
    line.allocate(c.wanted);
    EXPECT_EQ(line.size(), c.size) << "wanted " << c.wanted;
  }
}

// read(k) counts k samples back from the newest write. After 20 writes, the 8-entry ring holds
// 13000…20000, so read(7) gives the oldest kept value.
TEST(DelayLine, ReadsCountBackFromTheNewestSampleAndInterpolate) {
  DelayLine line;
  line.allocate(8);
  for (int i = 1; i <= 20; ++i) line.write(i * 1000);  // wraps the 8-entry ring twice
  EXPECT_EQ(line.read(0), 20000);
  EXPECT_EQ(line.read(3), 17000);
  EXPECT_EQ(line.read(7), 13000);
  // readFrac takes a 16.16 fixed-point delay: 2 << 16 is 2.0 samples back. 0x4000 adds 0.25,
  // giving 18000 − 0.25·1000 = 17750.
  EXPECT_EQ(line.readFrac(int64_t{2} << 16), 18000);
  EXPECT_EQ(line.readFrac((int64_t{2} << 16) + 0x4000), 17750);  // a quarter toward 17000
  line.clear();
  EXPECT_EQ(line.read(0), 0);
  // After clear, fractional reads also see only zeros.
  EXPECT_EQ(line.readFrac(int64_t{5} << 16 | 0x8000), 0);
}

TEST(SoftClip, MapsOneAndAHalfToFullScaleAndNeverExceedsIt) {
  // The 0.5 expectation fits y = x − 4x³/27. At x = 1.5 this gives 1.5 − 4·3.375/27 = 1.0 exactly,
  // the top of the curve. Larger inputs such as 1 << 40 stay pinned at full scale.
  EXPECT_EQ(softClip(0xC00000), kFull);
  EXPECT_EQ(softClip(-0xC00000), -kFull);
  EXPECT_EQ(softClip(int64_t{1} << 40), kFull);
  EXPECT_EQ(softClip(-(int64_t{1} << 40)), -kFull);
  EXPECT_EQ(softClip(0), 0);
  // 0.5 full scale → 0.5 − 4·0.125/27 ≈ 0.4815.
  EXPECT_NEAR(softClip(kFull / 2) / double(kFull), 0.5 - 4.0 * 0.125 / 27.0, 1e-6);
  int32_t previous = softClip(-0xC00000);
  // Sweeps the whole curved range in steps of 7, allowing one unit of rounding against strict
  // monotonicity.
  for (int64_t x = -0xC00000; x <= 0xC00000; x += 7) {
    const int32_t y = softClip(x);
    ASSERT_LE(std::abs(y), kFull) << x;
    ASSERT_GE(y, previous - 1) << x;  // monotonic up to rounding
    previous = y;
  }
}

// Gain of a biquad at one frequency, measured from its steady sine response.
double measuredGainDb(const BiquadCoefficients& c, double hz) {
  // Only the left channel is filtered. RMS is measured over samples 24000…48000, so the filter's
  // start-up transient is left out.
  Biquad f;
  f.setCoefficients(c);
  const auto in = fxtest::sine(48000, hz, 0.25);
  std::vector<int32_t> out(in.size());
  for (size_t i = 0; i < in.size(); ++i) out[i] = f.process(in.l[i]);
  return fxtest::db(fxtest::rms(out, 24000, 48000) / fxtest::rms(in.l, 24000, 48000));
}

// Each case gives a design, a test frequency, the expected gain in dB and a tolerance. The
// stop-band cases at a decade from 800 Hz expect -40 dB, the second-order slope.
TEST(Biquad, CookbookDesignsHaveTheirGains) {
  const double fs = fxtest::kRate;
  const struct {
    const char* name;
    BiquadCoefficients c;
    double hz, expectedDb, tolerance;
  } cases[] = {
      {"low-pass pass band", BiquadCoefficients::lowPass(800, 0.707, fs), 50, 0.0, 0.05},
      {"low-pass at cutoff", BiquadCoefficients::lowPass(800, 0.707, fs), 800, -3.0, 0.1},
      {"low-pass stop band", BiquadCoefficients::lowPass(800, 0.707, fs), 8000, -40.0, 2.0},
      {"high-pass pass band", BiquadCoefficients::highPass(800, 0.707, fs), 10000, 0.0, 0.05},
      {"high-pass stop band", BiquadCoefficients::highPass(800, 0.707, fs), 80, -40.0, 2.0},
      {"all-pass", BiquadCoefficients::allPass(1000, 0.707, fs), 1000, 0.0, 0.05},
      {"peaking centre", BiquadCoefficients::peaking(1000, 0.8, 9.0, fs), 1000, 9.0, 0.1},
      {"low shelf", BiquadCoefficients::lowShelf(110, -12.0, fs), 15, -12.0, 0.3},
      {"high shelf", BiquadCoefficients::highShelf(7500, 6.0, fs), 20000, 6.0, 0.3},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(measuredGainDb(c.c, c.hz), c.expectedDb, c.tolerance) << c.name;
  }
}

TEST(Biquad, OutputSaturatesInsteadOfWrapping) {
  Biquad f;
  f.setCoefficients(BiquadCoefficients::lowShelf(110, 12.0, fxtest::kRate));
  int32_t y = 0;
  // INT32_MAX fed into a +12 dB shelf for 2000 samples must clamp at INT32_MAX, not wrap negative.
  for (int i = 0; i < 2000; ++i) y = f.process(INT32_MAX);
  EXPECT_EQ(y, INT32_MAX);
}

}  // namespace
}  // namespace velkor
