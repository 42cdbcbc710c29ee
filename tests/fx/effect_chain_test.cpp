// The whole chain: bypassed effects reduce it to the output stage, every combination stays
// within full scale, the block size does not change the result, and process() never allocates.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "fx/effect_chain.h"
#include "fx/soft_clip.h"
#include "fx_test_util.h"

namespace {
// Counts every call to the replaced global operator new. The allocation test compares two loads
// taken around its processing loops, so relaxed ordering is enough for the count.
std::atomic<long> gAllocations{0};
}  // namespace

// Replaces the global allocation function for the whole test binary, so any heap allocation,
// including one inside process(), bumps gAllocations. A zero-byte request asks malloc for 1 byte
// so a usable pointer still comes back, and a failed malloc throws bad_alloc.
void* operator new(std::size_t size) {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
// Both delete forms release with free to match the malloc in operator new; the sized form ignores
// its size.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace velkor {
namespace {

using fxtest::kFull;
using fxtest::kRate;
using fxtest::Stereo;

// Sets the three type indices as given and pushes every other control far from neutral: feedback
// 0.9, EQ +6/−3/+4 dB, maximizer 1 and width 1.6. Each combination therefore runs through every
// stage rather than a bypass.
EffectParams everythingOn(int fx1, int delay, int reverb) {
  EffectParams p;
  p.fx1Type = static_cast<float>(fx1);
  p.fx1Rate = 0.6f;
  p.fx1Depth = 0.7f;
  p.fx1Color = 0.8f;
  p.fx1Mix = 0.6f;
  p.delayType = static_cast<float>(delay);
  p.delaySync = 6;
  p.delayFeedback = 0.9f;
  p.delayDamp = 0.3f;
  p.delayMix = 0.5f;
  p.reverbType = static_cast<float>(reverb);
  p.reverbSize = 0.8f;
  p.reverbDamp = 0.4f;
  p.reverbPredelay = 0.05f;
  p.reverbMix = 0.5f;
  p.eqLow = 6.0f;
  p.eqMid = -3.0f;
  p.eqMidFreq = 900.0f;
  p.eqHigh = 4.0f;
  p.maximizer = 1.0f;
  p.width = 1.6f;
  return p;
}

TEST(EffectParams, FieldsFollowTheRowOrder) {
  EffectParams p;
  // Writing i + 100 into row i lets each field's value name its row: delayType reads 105, so it is
  // row 5, and width reads 121, so it is row 21.
  for (int i = 0; i < EffectParams::kCount; ++i) p.set(i, static_cast<float>(i + 100));
  EXPECT_EQ(p.fx1Type, 100.0f);
  EXPECT_EQ(p.delayType, 105.0f);
  EXPECT_EQ(p.reverbType, 111.0f);
  EXPECT_EQ(p.eqLow, 116.0f);
  EXPECT_EQ(p.width, 121.0f);
  // Row 22 and row −1 lie outside the rows, so these writes must be ignored, and get(22) must
  // answer 0 while row 21 keeps 121.
  p.set(22, 1.0f);
  p.set(-1, 1.0f);
  EXPECT_EQ(p.get(21), 121.0f);
  EXPECT_EQ(p.get(22), 0.0f);
}

TEST(EffectChain, WithEveryEffectOffItIsTheSoftClipOfTheInput) {
  EffectChain chain;
  chain.prepare(kRate);
  const EffectParams p;  // all types off, EQ 0 dB, width 1, maximizer 0
  // At 0.9 of full scale the noise stays below the limiter threshold, so the limiter never changes
  // a sample.
  const Stereo in = fxtest::noise(24000, kFull * 9 / 10);
  Stereo out = in;
  fxtest::inBlocks(out, 512, [&](int32_t* l, int32_t* r, int n) { chain.process(l, r, n, p, 120.0); });
  for (size_t i = 0; i < in.size(); ++i) {
    // The mask clears the lowest bit, which the output stage's width halving drops, so the
    // expected value is the soft clip of the input without that bit.
    ASSERT_EQ(out.l[i], softClip(in.l[i] & ~1)) << i;
    ASSERT_EQ(out.r[i], softClip(in.r[i] & ~1)) << i;
  }
}

TEST(EffectChain, EveryCombinationStaysWithinFullScaleAndNeverAllocates) {
  EffectChain chain;
  chain.prepare(kRate);
  // INT32_MAX is about 256 times kFull (2^31 against 2^23), so every stage is fed far beyond full
  // scale.
  const Stereo loud = fxtest::noise(2400, INT32_MAX, 3);
  Stereo s = loud;
  // The baseline is taken after prepare() and after both buffers exist, so only allocations made
  // during the loops can fail the final check.
  const long before = gAllocations.load();
  // 11 FX1 types × 5 delay types × 6 reverb types give 330 runs, each with the same input.
  for (int fx1 = 0; fx1 <= 10; ++fx1) {
    for (int delay = 0; delay <= 4; ++delay) {
      for (int reverb = 0; reverb <= 5; ++reverb) {
        const EffectParams p = everythingOn(fx1, delay, reverb);
        s = loud;  // same size: no allocation
        // 2400 samples in blocks of 97 give 24 full blocks and a final block of 72, so partial
        // blocks are exercised.
        fxtest::inBlocks(s, 97, [&](int32_t* l, int32_t* r, int n) { chain.process(l, r, n, p, 133.0); });
        for (size_t i = 0; i < s.size(); ++i) {
          ASSERT_LE(std::abs(s.l[i]), kFull) << fx1 << delay << reverb;
          ASSERT_LE(std::abs(s.r[i]), kFull) << fx1 << delay << reverb;
        }
      }
    }
  }
  // Any allocation anywhere in the 330 runs, even inside the copy on each pass, makes this count
  // differ.
  EXPECT_EQ(gAllocations.load(), before);
}

TEST(EffectChain, BlockSizeDoesNotChangeTheResultForEffectsWithoutPerBlockState) {
  // Tremolo, stereo delay (constant time) and Hall react per sample once set up.
  EffectParams p = everythingOn(6, 1, 2);
  // Replacing everythingOn's sync of 6 with 0 gives the constant delay time that the comment above
  // relies on.
  p.delaySync = 0;
  const Stereo in = fxtest::noise(9600, kFull / 2);
  // Each render builds and prepares a fresh chain, so both block sizes start from the same state.
  // 9600 splits into 150 blocks of 64, or into 18 blocks of 512 plus one of 384.
  const auto render = [&](int block) {
    EffectChain chain;
    chain.prepare(kRate);
    Stereo s = in;
    fxtest::inBlocks(s, block, [&](int32_t* l, int32_t* r, int n) { chain.process(l, r, n, p, 120.0); });
    return s;
  };
  const Stereo a = render(64), b = render(512);
  EXPECT_EQ(a.l, b.l);
  EXPECT_EQ(a.r, b.r);
}

// After the input stops, every FX1 type and every EQ setting must fall below −120 dBFS within
// a render's tail: hosts' silence detection and tail-based bounces wait for it. A low shelf
// whose rounding settles on a constant offset never gets there.
TEST(EffectChain, EveryFx1TypeAndEqSettingFallsSilentAfterTheInput) {
  // 2^23 · 10^−6 is about 8.39, so the limit is 8, and EXPECT_LT lets the tail peak reach at most
  // 7.
  constexpr int32_t kMinus120Dbfs = 8;  // 2^23 · 10^−6
  struct Case {
    int fx1;
    float low, mid, midFreq, high;
  };
  std::vector<Case> cases;
  // Ten FX1 types, each with the EQ at its extremes.
  for (int fx1 = 1; fx1 <= 10; ++fx1) cases.push_back({fx1, 12.0f, -12.0f, 200.0f, 12.0f});
  // 5 low gains × 3 mid gains × 2 mid frequencies give 30 EQ cases with FX1 off and the high shelf
  // at the negated low gain. With the ten FX1 cases that makes 40 cases per rate.
  for (const float low : {-12.0f, -6.0f, -0.5f, 3.0f, 12.0f})
    for (const float mid : {-12.0f, 0.0f, 12.0f})
      for (const float midFreq : {200.0f, 6000.0f}) cases.push_back({0, low, mid, midFreq, -low});
  for (const double rate : {44100.0, 96000.0}) {
    for (const Case& c : cases) {
      EffectParams p = everythingOn(c.fx1, 0, 0);
      p.eqLow = c.low;
      p.eqMid = c.mid;
      p.eqMidFreq = c.midFreq;
      p.eqHigh = c.high;
      EffectChain chain;
      chain.prepare(rate);
      // A chord at −12 dBFS for a second, then two seconds of silence.
      const size_t second = static_cast<size_t>(rate);
      Stereo s(3 * second);
      // Each tone is 0.25/3 of full scale, so the three together peak at 0.25, about −12 dBFS.
      // sine writes the same value to both channels.
      for (const double hz : {65.41, 82.41, 98.0}) {
        const Stereo tone = fxtest::sine(second, hz, 0.25 / 3, rate);
        for (size_t i = 0; i < second; ++i) {
          s.l[i] += tone.l[i];
          s.r[i] += tone.r[i];
        }
      }
      fxtest::inBlocks(s, 512, [&](int32_t* l, int32_t* r, int n) { chain.process(l, r, n, p, 120.0); });
      int32_t tailPeak = 0;
      // Only the last tenth of a second is checked: 4410 samples at 44.1 kHz and 9600 at 96 kHz.
      for (size_t i = 3 * second - second / 10; i < 3 * second; ++i)
        tailPeak = std::max({tailPeak, std::abs(s.l[i]), std::abs(s.r[i])});
      EXPECT_LT(tailPeak, kMinus120Dbfs) << "FX1 " << c.fx1 << ", EQ " << c.low << "/" << c.mid
                                        << "@" << c.midFreq << "/" << c.high << " at " << rate;
    }
  }
}

TEST(EffectChain, BadCallsAreHarmless) {
  EffectChain unprepared;
  Stereo s = fxtest::noise(64, kFull / 2);
  // An unprepared chain, a null channel pointer and a negative count must all return without
  // crashing. The test checks nothing else about these calls.
  unprepared.process(s.l.data(), s.r.data(), 64, everythingOn(1, 1, 1), 120.0);
  unprepared.process(nullptr, s.r.data(), 64, EffectParams{}, 120.0);
  unprepared.process(s.l.data(), s.r.data(), -5, EffectParams{}, 120.0);
  EffectChain odd;
  // The same chain is prepared again for each rate: zero, negative, absurdly high and the two
  // extremes of normal rates. Only the left channel's range is checked.
  for (const double rate : {0.0, -1.0, 1e12, 22050.0, 192000.0}) {
    odd.prepare(rate);
    Stereo t = fxtest::noise(256, kFull);
    odd.process(t.l.data(), t.r.data(), 256, everythingOn(8, 3, 5), 120.0);
    for (const int32_t v : t.l) ASSERT_LE(std::abs(v), kFull) << rate;
  }
}

}  // namespace
}  // namespace velkor
