// The half-band decimator: its taps, its output length, and the paired 32-bit interior loop
// against the plain 64-bit sum over all 31 taps, including full-scale and clipping inputs.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "rom/decimate_by_two.h"
#include "rom/sound_rom.h"

namespace velkor {
namespace {

std::vector<int16_t> referenceDecimate(const std::vector<int16_t>& x) {
  const auto& taps = halfbandTapsQ16();
  std::vector<int16_t> y(x.size() / 2);
  for (size_t m = 0; m < y.size(); ++m) {
    int64_t acc = 0;
    for (int n = -15; n <= 15; ++n) {
      const int64_t i = static_cast<int64_t>(2 * m) + n;
      if (i >= 0 && i < static_cast<int64_t>(x.size())) acc += int64_t{x[static_cast<size_t>(i)]} * taps[n + 15];
    }
    y[m] = static_cast<int16_t>(std::clamp<int64_t>(acc >> 16, -32768, 32767));
  }
  return y;
}

TEST(DecimateByTwo, TapsAreTheWindowedHalfBand) {
  const std::array<int32_t, 31> expected = {0, 0, 27, 0, -146, 0, 465, 0, -1174, 0, 2628, 0, -5905, 0, 20489, 32768,
                                            20489, 0, -5905, 0, 2628, 0, -1174, 0, 465, 0, -146, 0, 27, 0, 0};
  EXPECT_EQ(halfbandTapsQ16(), expected);
}

TEST(DecimateByTwo, OutputHasHalfTheSamples) {
  for (size_t length : {0, 1, 2, 3, 30, 31, 32, 33, 1001}) {
    std::vector<int16_t> x(length, 1000);
    EXPECT_EQ(decimateByTwo(x).size(), length / 2) << length;
  }
  const std::vector<int16_t> three = {100, 200, 300};
  EXPECT_EQ(decimateByTwo(three), (std::vector<int16_t>{static_cast<int16_t>((100 * 32768 + 200 * 20489) >> 16)}));
}

TEST(DecimateByTwo, SimdAndPortableMatchFullSumOnAnyInput) {
  std::mt19937 random(5);
  for (size_t length : {2, 17, 31, 32, 33, 34, 47, 48, 49, 64, 65, 999, 4096, 4128, 4129, 10001}) {
    std::vector<int16_t> noise(length), extreme(length), alternating(length);
    for (size_t i = 0; i < length; ++i) {
      noise[i] = static_cast<int16_t>(random());
      extreme[i] = random() % 2 ? 32767 : -32768;
      // Signs that line up with the taps' signs drive the sum to its largest magnitude (clipping).
      const int phase = static_cast<int>(i % 4);
      alternating[i] = phase == 0 ? 32767 : phase == 2 ? -32768 : (i % 8 < 4 ? 32767 : -32768);
    }
    for (const auto* x : {&noise, &extreme, &alternating}) {
      ASSERT_EQ(decimateByTwo(*x), referenceDecimate(*x)) << "length " << length;
      ASSERT_EQ(decimateByTwoPortable(*x), referenceDecimate(*x)) << "length " << length;
    }
  }
}

TEST(DecimateByTwo, PassesLowFrequenciesAndClipsAtFullScale) {
  std::vector<int16_t> dc(200, 32767);
  const auto y = decimateByTwo(dc);
  EXPECT_EQ(y[50], 32767);  // the taps sum to exactly 65536
  std::vector<int16_t> worst(200);
  for (size_t i = 0; i < worst.size(); ++i) {
    // x = sign of the tap at each offset from output 50's centre: the largest possible sum.
    const int n = static_cast<int>(i) - 100;
    const int tap = n >= -15 && n <= 15 ? halfbandTapsQ16()[n + 15] : 0;
    worst[i] = tap < 0 ? -32768 : 32767;
  }
  EXPECT_EQ(decimateByTwo(worst)[50], 32767);
}

}  // namespace
}  // namespace velkor
