// The shared lookup tables: pinned values, the properties the voices rely on, and the
// interpolated sine read.
#include "synthdata/lookup_tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>

namespace velkor {
namespace {

class LookupTables : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { buildLookupTables(); }
};

TEST_F(LookupTables, PinnedValues) {
  EXPECT_EQ(pitchRatioQ30[0], 1073740750u);
  EXPECT_EQ(sineTable[0], 0);
  EXPECT_EQ(sineTable[1024], 32767);
  EXPECT_EQ(sineTable[2048], 0);
  EXPECT_EQ(sineTable[3072], -32767);
  EXPECT_EQ(sineTable[4096], 0);
  // cos 0 · 32767 · 1.41421356 · 0.7071 = 32766.69 → 32767; the centre is −3 dB.
  EXPECT_EQ(panCosTable[0], 32767);
  EXPECT_EQ(panSinTable[0], 0);
  EXPECT_EQ(panCosTable[256], 0);
  EXPECT_EQ(panSinTable[256], 32767);
  EXPECT_EQ(panCosTable[128], panSinTable[128]);
  EXPECT_NEAR(panCosTable[128], 32767 * std::sqrt(0.5), 1.0);
}

TEST_F(LookupTables, PitchRatioIsOneOctaveOfCents) {
  for (int i = 1; i < kPitchRatioEntries; ++i) ASSERT_GT(pitchRatioQ30[i], pitchRatioQ30[i - 1]) << i;
  // Entry 1199 is one cent below the octave: 2^31 · 2^(−1/1200) · 0.999999.
  EXPECT_NEAR(pitchRatioQ30[1199], std::exp2(31.0 - 1.0 / 1200.0) * 0.999999, 0.5);
  // 700 cents is the tempered fifth.
  EXPECT_NEAR(pitchRatioQ30[700] / double(pitchRatioQ30[0]), std::exp2(7.0 / 12.0), 1e-9);
}

TEST_F(LookupTables, EqualPowerPan) {
  for (int i = 0; i <= kPanTableSize; ++i) {
    const double p = double(panCosTable[i]) * panCosTable[i] + double(panSinTable[i]) * panSinTable[i];
    ASSERT_NEAR(std::sqrt(p), 32767.0, 2.0) << i;
  }
}

TEST_F(LookupTables, InterpolationRowsSumToUnityAndCentreOnTheSample) {
  for (int k = 0; k < kInterpPhases; ++k) {
    const int sum = std::accumulate(std::begin(interpTaps[k]), std::end(interpTaps[k]), 0);
    ASSERT_EQ(sum, 16384) << "row " << k;
  }
  const int16_t* row0 = interpTaps[0];
  EXPECT_EQ(std::max_element(row0, row0 + kInterpTapCount) - row0, kInterpCentreTap);
  // At fraction 0 the centre tap carries 0.9 of the weight (the sinc's cutoff is 0.9 of Nyquist).
  EXPECT_NEAR(row0[kInterpCentreTap], 0.9 * 16384, 16384 * 0.01);
  // Row 256 (half a sample) is symmetric about the point half-way between taps 7 and 8
  // (tap 7 also absorbs the row's rounding error).
  for (int l = 0; l < kInterpTapCount; ++l)
    EXPECT_NEAR(interpTaps[256][l], interpTaps[256][kInterpTapCount - 1 - l], 3) << l;
}

TEST_F(LookupTables, SineLookupFollowsTheSine) {
  int worst = 0;
  for (uint32_t phase = 0; phase < 0xFFFF0000u; phase += 0x10001u * 97u) {
    const double expected = std::sin(phase / 4294967296.0 * 2.0 * std::numbers::pi) * 32767.0;
    worst = std::max(worst, static_cast<int>(std::lround(std::fabs(sineLookup(phase) - expected))));
  }
  EXPECT_LE(worst, 2);
  EXPECT_EQ(sineLookup(0x40000000u), 32767);
  EXPECT_LE(sineLookup(0xFFFFFFFFu), 0);
}

}  // namespace
}  // namespace velkor
