// The envelope measured sample by sample at 88.2 kHz: attack time to full level, the 60 dB
// points of decay and release, and the sustain levels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/envelope.h"

namespace velkor {
namespace {

constexpr double kFs = 88200.0;

// Samples until the envelope leaves the stage it is in (or limit).
int samplesInStage(Envelope& e, const EnvelopeCoefficients& c, int limit) {
  const int32_t stage = e.stage;
  int n = 0;
  while (e.stage == stage && n < limit) {
    advance(e, c);
    ++n;
  }
  return n;
}

TEST(Envelope, AttackReachesFullLevelAfterTheAttackTime) {
  // Tolerance ±1 ms. Very long attacks run late by 0.05 %: the time constant uses 1.466 for
  // ln(1.3/0.3) = 1.46634 and the Q30 steps truncate (a 20 s attack ends 9.6 ms late).
  for (double attack : {0.001, 0.002, 0.01, 0.1, 0.5, 2.0, 20.0}) {
    SCOPED_TRACE(attack);
    const EnvelopeCoefficients c = envelopeCoefficients(attack, 1.0, 1.0, 1.0, kFs, true);
    Envelope e;
    startEnvelope(e);
    const int n = samplesInStage(e, c, static_cast<int>(30 * kFs));
    EXPECT_EQ(e.stage, kStageDecay);
    EXPECT_EQ(e.level, kQ30One);
    EXPECT_NEAR(n / kFs, attack, std::max(0.001, 0.0005 * attack));
  }
}

TEST(Envelope, ZeroAttackTakesAFewSamplesNotOne) {
  const EnvelopeCoefficients c = envelopeCoefficients(0.0, 1.0, 1.0, 1.0, kFs, true);
  Envelope e;
  startEnvelope(e);
  const int n = samplesInStage(e, c, 1000);
  EXPECT_GT(n, 1);
  EXPECT_LE(n, 3);  // 1.3·(1 − e^(−n)) ≥ 1 first at n = 2
}

// Seconds until the level has covered 60 dB of the distance from `from` toward `to`.
double sixtyDbTime(Envelope& e, const EnvelopeCoefficients& c, double from, double to) {
  const double threshold = std::fabs(from - to) * 0.001;
  int n = 0;
  while (std::fabs(e.level / double(kQ30One) - to) > threshold && n < 40 * kFs) {
    advance(e, c);
    ++n;
  }
  return n / kFs;
}

TEST(Envelope, DecayAndReleaseCoverSixtyDecibelsInTheirTimes) {
  // The release subtracts one extra LSB per sample, which shortens long releases slightly:
  // 0.8 % at 5 s. Tolerance: 1 % of the time plus 1 ms.
  for (double time : {0.005, 0.05, 0.35, 2.0, 5.0}) {
    SCOPED_TRACE(time);
    const double sustain = 0.5;  // amplitude sustain: 0.25 of full level
    const EnvelopeCoefficients c = envelopeCoefficients(0.001, time, sustain, time, kFs, true);
    Envelope decay{kQ30One, kStageDecay};
    EXPECT_NEAR(sixtyDbTime(decay, c, 1.0, 0.25), time, 0.01 * time + 0.001);

    Envelope release{kQ30One, kStageSustain};
    releaseEnvelope(release);
    EXPECT_NEAR(sixtyDbTime(release, c, 1.0, 0.0), time, 0.01 * time + 0.001);
  }
}

TEST(Envelope, StagesSettleAndEnd) {
  const EnvelopeCoefficients c = envelopeCoefficients(0.002, 0.01, 0.5, 0.01, kFs, true);
  Envelope e;
  startEnvelope(e);
  samplesInStage(e, c, 100000);
  samplesInStage(e, c, 100000);
  EXPECT_EQ(e.stage, kStageSustain);
  EXPECT_EQ(e.level, kQ30One / 4);  // amplitude sustain 0.5 → 0.25 (−12 dB)
  for (int i = 0; i < 1000; ++i) advance(e, c);
  EXPECT_EQ(e.level, kQ30One / 4);

  releaseEnvelope(e);
  samplesInStage(e, c, 100000);
  EXPECT_EQ(e.stage, kStageFinished);
  EXPECT_EQ(e.level, 0);
  releaseEnvelope(e);  // a finished envelope stays finished
  EXPECT_EQ(e.stage, kStageFinished);
}

TEST(Envelope, SustainLevels) {
  EXPECT_EQ(envelopeCoefficients(0.01, 0.1, 0.5, 0.1, kFs, true).sustain, kQ30One / 4);
  EXPECT_EQ(envelopeCoefficients(0.01, 0.1, 0.5, 0.1, kFs, false).sustain, kQ30One / 2);
  EXPECT_EQ(envelopeCoefficients(0.01, 0.1, 1.0, 0.1, kFs, true).sustain, kQ30One);
  EXPECT_EQ(envelopeCoefficients(0.01, 0.1, 0.0, 0.1, kFs, true).sustain, 0);
}

TEST(Envelope, LoweredSustainIsApproachedAtTheDecayRate) {
  const EnvelopeCoefficients high = envelopeCoefficients(0.002, 0.1, 1.0, 0.1, kFs, false);
  EnvelopeCoefficients low = envelopeCoefficients(0.002, 0.1, 0.5, 0.1, kFs, false);
  Envelope e{kQ30One, kStageSustain};
  advance(e, high);
  EXPECT_EQ(e.level, kQ30One);
  // 60 dB of the way from 1.0 to 0.5 in the decay time; the stage stays sustain.
  EXPECT_NEAR(sixtyDbTime(e, low, 1.0, 0.5), 0.1, 0.002);
  EXPECT_EQ(e.stage, kStageSustain);
}

}  // namespace
}  // namespace velkor
