// Pitch and pan conversions measured as frequencies and gains.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/conversions.h"
#include "synthdata/lookup_tables.h"

namespace velkor {
namespace {

class ConversionsTest : public ::testing::Test {
 protected:
  // The conversions read the lookup tables, so they are built once for the whole suite before any
  // test runs.
  static void SetUpTestSuite() { buildLookupTables(); }
};

TEST_F(ConversionsTest, PhaseStepPlaysTheNoteFrequency) {
  constexpr double kRate = 88200.0;
  // Note 0 (8.1758 Hz) as a per-sample phase increment in 2^48 units at 88.2 kHz, the base every
  // cents value is measured from.
  const uint64_t noteZero = static_cast<uint64_t>(8.17579891564 / kRate * 281474976710656.0);
  for (double cents : {0.0, 3300.0, 6900.0, 6900.4, 12700.0, -250.0}) {
    const double hz = centsToPhaseStep(cents, noteZero) * kRate / 4294967296.0;
    // Cents are rounded to whole cents first: 6900.4 plays like 6900, which is 8.1758 · 2^5.75 ≈
    // 440 Hz.
    const double expected = 8.17579891564 * std::exp2(std::round(cents) / 1200.0);
    EXPECT_NEAR(hz / expected, 1.0, 2e-5) << cents;  // table's 0.999999 and step truncation
  }
  EXPECT_EQ(centsToPhaseStep(24000.0, noteZero), 0u);
}

TEST_F(ConversionsTest, StepOctavesRoundingAndLimits) {
  const uint64_t unity = uint64_t{1} << 32;  // one sample per sample in 32.32
  const struct {
    double cents;
    double ratio;
  } cases[] = {{0.0, 1.0}, {1200.0, 2.0}, {-1200.0, 0.5}, {700.0, std::exp2(7.0 / 12.0)},
               {-3650.0, std::exp2(-3650.0 / 1200.0)}, {0.5, std::exp2(1.0 / 1200.0)},
               {-0.5, std::exp2(-1.0 / 1200.0)}, {23999.0, std::exp2(23999.0 / 1200.0)}};
  for (const auto& c : cases) {
    EXPECT_NEAR(static_cast<double>(centsToStep(c.cents, unity)) / (c.ratio * unity), 1.0, 1e-5) << c.cents;
  }
  // From 24000 cents up the step is pinned at 2^62, even for absurd inputs such as 1e12.
  EXPECT_EQ(centsToStep(24000.0, unity), uint64_t{1} << 62);
  EXPECT_EQ(centsToStep(1e12, unity), uint64_t{1} << 62);
  // The deepest shift (62 octaves) and the cut-off below it, without overflow or bad shifts.
  EXPECT_EQ(centsToStep(-74400.0, uint64_t{1} << 46), 0u);
  EXPECT_EQ(centsToStep(-74401.0, uint64_t{1} << 46), 0u);
  EXPECT_EQ(centsToStep(-1e12, unity), 0u);
}

TEST_F(ConversionsTest, PanIsEqualPowerAndClampsToTheEnds) {
  // Gains are on a 16-bit scale, so full level is about 32767.
  const PanGains left = panGains(-1.0);
  const PanGains centre = panGains(0.0);
  const PanGains right = panGains(1.0);
  EXPECT_NEAR(left.left, 32767, 2);
  EXPECT_EQ(left.right, 0);
  EXPECT_EQ(right.left, 0);
  EXPECT_NEAR(right.right, 32767, 2);
  EXPECT_EQ(centre.left, centre.right);
  // Equal power: at the centre each side is about 32767/√2 ≈ 23170, so the two together still
  // reach full scale.
  EXPECT_NEAR(std::hypot(centre.left, centre.right), 32767.0, 4.0);
  // Positions past ±1 give the end gains; NaN falls to hard left.
  const PanGains past = panGains(7.5);
  EXPECT_EQ(past.left, right.left);
  EXPECT_EQ(past.right, right.right);
  EXPECT_EQ(panGains(-7.5).left, left.left);
  EXPECT_EQ(panGains(NAN).right, left.right);
}

}  // namespace
}  // namespace velkor
