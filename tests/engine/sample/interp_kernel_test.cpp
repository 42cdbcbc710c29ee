// The SIMD interpolation kernel must equal the portable one bit for bit.
#include "engine/interp_kernel.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "synthdata/lookup_tables.h"

namespace velkor {
namespace {

#if VELKOR_INTERP_SSE2
TEST(InterpKernel, Sse2EqualsPortableBitForBit) {
  buildLookupTables();
  std::mt19937 rng(12345);
  std::uniform_int_distribution<int> any16(-32768, 32767);
  std::vector<int16_t> data(4096 + 16);
  for (auto& x : data) x = static_cast<int16_t>(any16(rng));
  // Extremes: runs of full-scale samples, where pmaddwd's pair sums come closest to wrapping.
  for (int i = 0; i < 64; ++i) data[static_cast<size_t>(i)] = -32768;
  for (int i = 64; i < 128; ++i) data[static_cast<size_t>(i)] = 32767;

  // Every row of the real kernel at every offset of the data (unaligned reads included).
  for (int row = 0; row < kInterpPhases; ++row) {
    for (size_t i = 0; i + 16 <= data.size(); i += 7) {
      ASSERT_EQ(interpolateSse2(&data[i], interpTaps[row]), interpolatePortable(&data[i], interpTaps[row]))
          << "row " << row << " offset " << i;
    }
  }
  // Arbitrary taps, including the corner where every product is (−32768)², so the 32-bit
  // sums wrap: both paths must wrap alike.
  std::vector<int16_t> taps(16);
  for (int trial = 0; trial < 200000; ++trial) {
    const size_t i = static_cast<size_t>(rng() % (data.size() - 16));
    for (auto& t : taps) t = static_cast<int16_t>(any16(rng));
    ASSERT_EQ(interpolateSse2(&data[i], taps.data()), interpolatePortable(&data[i], taps.data()));
  }
  std::vector<int16_t> minTaps(16, -32768);
  EXPECT_EQ(interpolateSse2(&data[0], minTaps.data()), interpolatePortable(&data[0], minTaps.data()));
  EXPECT_EQ(interpolatePortable(&data[0], minTaps.data()), 0);  // 16 · 2^30 wraps to 0
}
#endif

TEST(InterpKernel, AtZeroPhaseTheKernelReturnsTheCentreSampleScaled) {
  buildLookupTables();
  std::vector<int16_t> data(16, 0);
  data[7] = 1000;
  // Row 0 has its largest tap on the centre sample; a lone sample gives that tap · 1000.
  EXPECT_EQ(interpolate16(data.data(), interpTaps[0]), 1000 * interpTaps[0][7]);
  std::vector<int16_t> dc(16, 1000);
  for (int row = 0; row < kInterpPhases; row += 37) EXPECT_EQ(interpolate16(dc.data(), interpTaps[row]), 1000 * 16384);
}

}  // namespace
}  // namespace velkor
