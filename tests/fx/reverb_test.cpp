// The reverb measured from its impulse response: decay time per type, early reflections,
// the recompute rule for size changes, and bypass.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "fx/effect_chain.h"
#include "fx/fdn_reverb.h"
#include "fx_test_util.h"

namespace velkor {
namespace {

using fxtest::kFull;
using fxtest::kRate;
using fxtest::Stereo;

constexpr int32_t kImpulse = 1 << 26;  // 8× full scale: more resolution down the tail

Stereo impulseResponse(FdnReverb& reverb, const EffectParams& p, size_t length) {
  Stereo s(length);
  s.l[0] = s.r[0] = kImpulse;
  fxtest::inBlocks(s, 512, [&](int32_t* l, int32_t* r, int n) { reverb.process(l, r, n, p); });
  s.l[0] -= kImpulse;  // keep only the wet signal
  s.r[0] -= kImpulse;
  return s;
}

// The band where the damping filters hardly act: a fourth-order Butterworth low-pass at
// 500 Hz, and a second-order high-pass at 40 Hz that removes the few-LSB DC offset the
// truncating fixed-point loops leave in the tail (it would otherwise flatten the decay curve
// at about −45 dB). Double precision.
std::vector<double> lowBand(const std::vector<int32_t>& x) {
  std::vector<double> y(x.begin(), x.end());
  const auto section = [&y](bool highPass, double hz, double q) {
    const double w0 = 2.0 * M_PI * hz / kRate, alpha = std::sin(w0) / (2.0 * q), cw = std::cos(w0);
    const double a0 = 1.0 + alpha;
    const double b0 = (highPass ? (1.0 + cw) : (1.0 - cw)) / 2.0 / a0;
    const double b1 = (highPass ? -(1.0 + cw) : (1.0 - cw)) / a0, b2 = b0;
    const double a1 = -2.0 * cw / a0, a2 = (1.0 - alpha) / a0;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (double& v : y) {
      const double out = b0 * v + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
      x2 = x1;
      x1 = v;
      y2 = y1;
      y1 = out;
      v = out;
    }
  };
  section(false, 500.0, 0.54119610);
  section(false, 500.0, 1.30656296);
  section(true, 40.0, 0.70710678);
  return y;
}

// T60 from the Schroeder energy decay curve: a straight-line fit from −5 to −35 dB, extended.
double decayTimeT60(const std::vector<double>& ir) {
  std::vector<double> edc(ir.size());
  double sum = 0.0;
  for (size_t i = ir.size(); i-- > 0;) {
    sum += ir[i] * ir[i];
    edc[i] = sum;
  }
  const double total = edc[0];
  double sx = 0, sy = 0, sxx = 0, sxy = 0, n = 0;
  for (size_t i = 0; i < edc.size(); ++i) {
    const double level = 10.0 * std::log10(edc[i] / total);
    if (level > -5.0 || level < -35.0) continue;
    const double t = static_cast<double>(i) / kRate;
    sx += t;
    sy += level;
    sxx += t * t;
    sxy += t * level;
    n += 1;
  }
  const double slope = (n * sxy - sx * sy) / (n * sxx - sx * sx);  // dB per second
  return -60.0 / slope;
}

TEST(Reverb, LowFrequencyDecayMatchesEachTypesFormula) {
  struct Case {
    int type;
    float size, damp;
  };
  std::vector<Case> cases;
  for (int type = 1; type <= 5; ++type) {
    for (const float size : {0.0f, 0.5f, 1.0f}) cases.push_back({type, size, 0.5f});
  }
  cases.push_back({2, 1.0f, 1.0f});  // heaviest damping on the longest lines
  cases.push_back({4, 0.0f, 0.0f});
  for (const auto& c : cases) {
    FdnReverb reverb;
    reverb.prepare(kRate);
    EffectParams p;
    p.reverbType = static_cast<float>(c.type);
    p.reverbSize = c.size;
    p.reverbDamp = c.damp;
    p.reverbMix = 1.0f;
    const double expected = reverbDecaySeconds(c.type, c.size);
    const Stereo ir = impulseResponse(reverb, p, static_cast<size_t>(1.6 * expected * kRate));
    const double measuredL = decayTimeT60(lowBand(ir.l));
    const double measuredR = decayTimeT60(lowBand(ir.r));
    std::printf("reverb type %d size %.1f damp %.1f: T60 formula %.3f s, measured L %.3f s R %.3f s\n",
                c.type, c.size, c.damp, expected, measuredL, measuredR);
    EXPECT_NEAR(measuredL, expected, 0.15 * expected) << "type " << c.type << " size " << c.size;
    EXPECT_NEAR(measuredR, expected, 0.15 * expected) << "type " << c.type << " size " << c.size;
  }
}

TEST(Reverb, OffLeavesTheBusBitExact) {
  FdnReverb reverb;
  reverb.prepare(kRate);
  EffectParams p;
  p.reverbType = 0;
  p.reverbMix = 1.0f;
  const Stereo in = fxtest::noise(4096, kFull * 4);
  Stereo out = in;
  fxtest::inBlocks(out, 300, [&](int32_t* l, int32_t* r, int n) { reverb.process(l, r, n, p); });
  EXPECT_EQ(out.l, in.l);
  EXPECT_EQ(out.r, in.r);
}

TEST(Reverb, RoomAndChamberAddAsymmetricEarlyReflectionsHallDoesNot) {
  // Reflections at 7.1, 13.7 and 21.9 ms: samples 340, 657 and 1051 at 48 kHz, each left
  // at +1/4 (−1/4 for the middle one) and right at −1/8 (+1/8) of the mono input.
  const struct {
    int type;
    bool early;
  } cases[] = {{1, true}, {4, true}, {2, false}, {3, false}, {5, false}};
  for (const auto& c : cases) {
    FdnReverb reverb;
    reverb.prepare(kRate);
    EffectParams p;
    p.reverbType = static_cast<float>(c.type);
    p.reverbSize = 0.5f;
    p.reverbMix = 1.0f;
    const Stereo ir = impulseResponse(reverb, p, 1100);
    if (c.early) {
      EXPECT_EQ(ir.l[340], kImpulse / 4) << c.type;
      EXPECT_EQ(ir.r[340], -kImpulse / 8) << c.type;
      EXPECT_EQ(ir.l[657], -kImpulse / 4) << c.type;
      EXPECT_EQ(ir.r[657], kImpulse / 8) << c.type;
    } else {
      EXPECT_LT(std::abs(ir.l[340]), kImpulse / 1000) << c.type;
      EXPECT_LT(std::abs(ir.r[657]), kImpulse / 1000) << c.type;
    }
  }
}

TEST(Reverb, SmallSizeChangesKeepTheLinesLargerOnesRecomputeWithoutClearing) {
  EffectParams p;
  p.reverbType = 2;
  p.reverbSize = 0.5f;
  p.reverbMix = 1.0f;
  const Stereo noise = fxtest::noise(9600, kFull / 2);
  const auto render = [&](float sizeAfter) {
    FdnReverb reverb;
    reverb.prepare(kRate);
    Stereo s = noise;
    fxtest::inBlocks(s, 480, [&](int32_t* l, int32_t* r, int n) { reverb.process(l, r, n, p); });
    EffectParams q = p;
    q.reverbSize = sizeAfter;
    Stereo tail(9600);
    fxtest::inBlocks(tail, 480, [&](int32_t* l, int32_t* r, int n) { reverb.process(l, r, n, q); });
    return tail;
  };
  const Stereo same = render(0.5f);
  const Stereo small = render(0.501f);
  const Stereo large = render(0.503f);
  EXPECT_EQ(small.l, same.l);
  EXPECT_NE(large.l, same.l);
  // Not cleared: the tail right after the change is as strong as without a change.
  EXPECT_NEAR(fxtest::rms(large.l, 0, 2400), fxtest::rms(same.l, 0, 2400),
              0.2 * fxtest::rms(same.l, 0, 2400));
}

}  // namespace
}  // namespace velkor
