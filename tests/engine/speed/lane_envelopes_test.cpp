// The vector envelope steppers against the plain one: slots whose envelopes sit just before a
// stage ends (attack near full level, decay near the ±63 snap, release near zero, settled and
// finished ones) are stepped one tick by each; levels, stages and amplitudes must agree.
#include <gtest/gtest.h>

#include <array>
#include <random>
#include <vector>

#include "engine/sample_lanes.h"
#include "engine/voice_render_path.h"

namespace velkor {
namespace {

using Stepper = void (*)(SampleSlot* const*, const EnvelopeCoefficients* const*, const EnvelopeCoefficients* const*,
                         int, int, std::array<int32_t, kLaneFrames>*);

struct Case {
  std::vector<SampleSlot> slots;
  std::vector<EnvelopeCoefficients> amp, filter;
};

// An envelope a few steps from its stage's end, or settled, or finished.
Envelope nearAnEnd(std::mt19937& rng, const EnvelopeCoefficients& c) {
  std::uniform_int_distribution<int32_t> near(-200, 200);
  switch (rng() % 5) {
    case 0: return {kQ30One - 1 - static_cast<int32_t>(rng() % 5000), kStageAttack};
    case 1: return {c.sustain + kDecaySnap + near(rng), kStageDecay};
    case 2: return {static_cast<int32_t>(rng() % 300), kStageRelease};
    case 3: return {c.sustain, kStageSustain};
    default: return {static_cast<int32_t>(rng() % kQ30One), static_cast<int32_t>(rng() % 5)};
  }
}

EnvelopeCoefficients randomCoefficients(std::mt19937& rng) {
  EnvelopeCoefficients c;
  // Slow and fast steps, up to a whole step (1.0 in Q30).
  auto coefficient = [&] { return rng() % 2 ? static_cast<q30>(rng() % 4096 + 1) : static_cast<q30>(rng() % kQ30One + 1); };
  c.attack = coefficient();
  c.decay = coefficient();
  c.release = coefficient();
  c.sustain = static_cast<q30>(rng() % (kQ30One - 400) + 200);
  return c;
}

Case makeCase(unsigned seed, int count) {
  std::mt19937 rng(seed);
  Case k;
  k.slots.resize(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    k.amp.push_back(randomCoefficients(rng));
    k.filter.push_back(randomCoefficients(rng));
  }
  for (int i = 0; i < count; ++i) {
    k.slots[static_cast<size_t>(i)].ampEnv = nearAnEnd(rng, k.amp[static_cast<size_t>(i)]);
    k.slots[static_cast<size_t>(i)].filterEnv = nearAnEnd(rng, k.filter[static_cast<size_t>(i)]);
  }
  return k;
}

// Steps every slot of the case by one tick of frames, perCall slots at a time.
std::vector<std::array<int32_t, kLaneFrames>> step(Case& k, Stepper stepper, int perCall, int frames) {
  const int count = static_cast<int>(k.slots.size());
  std::vector<std::array<int32_t, kLaneFrames>> amp(static_cast<size_t>(count));
  std::vector<SampleSlot*> slots;
  std::vector<const EnvelopeCoefficients*> ampC, filterC;
  for (int i = 0; i < count; ++i) {
    slots.push_back(&k.slots[static_cast<size_t>(i)]);
    ampC.push_back(&k.amp[static_cast<size_t>(i)]);
    filterC.push_back(&k.filter[static_cast<size_t>(i)]);
  }
  for (int i = 0; i < count; i += perCall) {
    stepper(&slots[static_cast<size_t>(i)], &ampC[static_cast<size_t>(i)], &filterC[static_cast<size_t>(i)],
            std::min(perCall, count - i), frames, &amp[static_cast<size_t>(i)]);
  }
  return amp;
}

struct Stepping {
  VoiceRenderPath path;
  Stepper stepper;
  int perCall;
};
const Stepping kSteppings[] = {
    {VoiceRenderPath::kGroupedAvx2, runEnvelopesAvx2, kAvx2EnvelopeSlots},
    {VoiceRenderPath::kGroupedAvx512, runEnvelopesAvx512, kAvx512EnvelopeSlots},
};

// One slot whose amplitude envelope takes one step from level in stage, its filter envelope
// settled, so that no other envelope ends a stage in the tick.
Case oneStep(Envelope ampEnv, EnvelopeCoefficients ampC) {
  Case k;
  k.slots.resize(1);
  k.amp.push_back(ampC);
  EnvelopeCoefficients settled;
  settled.sustain = kQ30One / 2;
  k.filter.push_back(settled);
  k.slots[0].ampEnv = ampEnv;
  k.slots[0].filterEnv = {settled.sustain, kStageSustain};
  return k;
}

TEST(LaneEnvelopes, StepsLandingExactlyOnAStageEndEndIt) {
  // With half steps: an attack from 2 − 1.3 lands on full level (one from 2 below lands 1
  // short); a decay from 126 above the sustain lands 63 above it (from 128 above, 64 above).
  EnvelopeCoefficients half;
  half.attack = half.decay = half.release = kQ30One / 2;
  half.sustain = kQ30One / 4;
  const q30 attackFrom = static_cast<q30>(int64_t{2} * kQ30One - kAttackTarget);
  const Envelope cases[] = {
      {attackFrom, kStageAttack},
      {attackFrom - 2, kStageAttack},
      {half.sustain + 2 * kDecaySnap, kStageDecay},
      {half.sustain + 2 * kDecaySnap + 2, kStageDecay},
      {half.sustain - 2 * kDecaySnap, kStageDecay},
      {half.sustain - 2 * kDecaySnap - 2, kStageDecay},
      {1, kStageRelease},
      {2, kStageRelease},
  };
  for (const Stepping& s : kSteppings) {
    if (!voiceRenderPathAvailable(s.path)) continue;
    for (const Envelope& e : cases) {
      Case plain = oneStep(e, half);
      Case vector = plain;
      const auto expected = step(plain, runEnvelopes, kLanesPerGroup, 1);
      const auto got = step(vector, s.stepper, s.perCall, 1);
      EXPECT_EQ(plain.slots[0].ampEnv.level, vector.slots[0].ampEnv.level)
          << voiceRenderPathName(s.path) << " from " << e.level << " in stage " << e.stage;
      EXPECT_EQ(plain.slots[0].ampEnv.stage, vector.slots[0].ampEnv.stage)
          << voiceRenderPathName(s.path) << " from " << e.level << " in stage " << e.stage;
      EXPECT_EQ(expected[0][0], got[0][0]) << voiceRenderPathName(s.path);
    }
  }
}

TEST(LaneEnvelopes, VectorSteppersMatchThePlainOneNearEveryStageEnd) {
  for (const Stepping& s : kSteppings) {
    if (!voiceRenderPathAvailable(s.path)) continue;
    for (unsigned seed = 1; seed <= 400; ++seed) {
      const int count = 1 + static_cast<int>(seed % 40);  // up to more than one call of each stepper
      const int frames = 1 + static_cast<int>(seed * 7 % kLaneFrames);
      Case plain = makeCase(seed, count);
      Case vector = plain;
      const auto expected = step(plain, runEnvelopes, kLanesPerGroup, frames);
      const auto got = step(vector, s.stepper, s.perCall, frames);
      for (int i = 0; i < count; ++i) {
        const SampleSlot& a = plain.slots[static_cast<size_t>(i)];
        const SampleSlot& b = vector.slots[static_cast<size_t>(i)];
        ASSERT_EQ(a.ampEnv.level, b.ampEnv.level) << voiceRenderPathName(s.path) << " seed " << seed << " slot " << i;
        ASSERT_EQ(a.ampEnv.stage, b.ampEnv.stage) << voiceRenderPathName(s.path) << " seed " << seed << " slot " << i;
        ASSERT_EQ(a.filterEnv.level, b.filterEnv.level) << voiceRenderPathName(s.path) << " seed " << seed;
        ASSERT_EQ(a.filterEnv.stage, b.filterEnv.stage) << voiceRenderPathName(s.path) << " seed " << seed;
        for (int n = 0; n < frames; ++n) {
          ASSERT_EQ(expected[static_cast<size_t>(i)][static_cast<size_t>(n)], got[static_cast<size_t>(i)][static_cast<size_t>(n)])
              << voiceRenderPathName(s.path) << " seed " << seed << " slot " << i << " frame " << n;
        }
      }
    }
  }
}

}  // namespace
}  // namespace velkor
