// Output stage: EQ designs per block when a setting moved, then per sample the EQ bands,
// width and makeup, peak envelope, limiter gain and soft clip.
#include "fx/output_stage.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "fx/effect_chain.h"
#include "fx/soft_clip.h"

namespace velkor {

namespace {

constexpr double kLowShelfHz = 110.0;
constexpr double kHighShelfHz = 7500.0;
constexpr double kMidQ = 0.8;
constexpr float kBypassDb = 0.05f;  // a band within ±0.05 dB is skipped
constexpr double kAttackSeconds = 0.002;
constexpr int kRecoveryShift = 9;  // the gain recovers 1/512 of the distance per sample
constexpr float kUnset = std::numeric_limits<float>::quiet_NaN();

// A design frequency kept below Nyquist, so low host rates still get a stable filter.
double belowNyquist(double freq, double sampleRate) { return std::min(freq, 0.49 * sampleRate); }

}  // namespace

void OutputStage::prepare(double sampleRate) {
  sampleRate_ = sampleRate;
  lastLow_ = lastMid_ = lastMidFreq_ = lastHigh_ = kUnset;
  bandActive_ = {};
  reset();
}

void OutputStage::reset() {
  for (int b = 0; b < kBands; ++b) {
    eqL_[b].clear();
    eqR_[b].clear();
  }
  envelope_ = 0;
  gain_ = 65536;
}

void OutputStage::process(int32_t* left, int32_t* right, int count, const EffectParams& p) {
  const double fs = sampleRate_;
  // NaN compares unequal, so an unset setting always triggers a design.
  if (!(p.eqLow == lastLow_)) {
    const auto c = BiquadCoefficients::lowShelf(belowNyquist(kLowShelfHz, fs), p.eqLow, fs);
    eqL_[kLow].setCoefficients(c);
    eqR_[kLow].setCoefficients(c);
    lastLow_ = p.eqLow;
  }
  if (!(p.eqMid == lastMid_) || !(p.eqMidFreq == lastMidFreq_)) {
    const auto c = BiquadCoefficients::peaking(belowNyquist(p.eqMidFreq, fs), kMidQ, p.eqMid, fs);
    eqL_[kMid].setCoefficients(c);
    eqR_[kMid].setCoefficients(c);
    lastMid_ = p.eqMid;
    lastMidFreq_ = p.eqMidFreq;
  }
  if (!(p.eqHigh == lastHigh_)) {
    const auto c = BiquadCoefficients::highShelf(belowNyquist(kHighShelfHz, fs), p.eqHigh, fs);
    eqL_[kHigh].setCoefficients(c);
    eqR_[kHigh].setCoefficients(c);
    lastHigh_ = p.eqHigh;
  }
  bandActive_ = {std::fabs(p.eqLow) > kBypassDb, std::fabs(p.eqMid) > kBypassDb,
                 std::fabs(p.eqHigh) > kBypassDb};

  const double maximizer = p.maximizer;
  const int64_t widthQ = gainToQ15(p.width);
  const int64_t makeup = gainToQ15(1.0 + 2.5 * maximizer);
  const int64_t attack = gainToQ15(1.0 - std::exp(-1.0 / (kAttackSeconds * fs)));
  const int64_t release =
      gainToQ15(1.0 - std::exp(-1.0 / (((1.0 - maximizer) * 0.2 + 0.06) * fs)));
  int64_t envelope = envelope_;
  int64_t gain = gain_;

  for (int n = 0; n < count; ++n) {
    int32_t l = left[n], r = right[n];
    for (int b = 0; b < kBands; ++b) {
      if (bandActive_[b]) {
        l = eqL_[b].process(l);
        r = eqR_[b].process(r);
      }
    }
    const int64_t v = l >> 1, u = r >> 1;
    const int64_t m = v + u;
    const int64_t s = (widthQ * (v - u)) >> 15;
    const int32_t outL = saturate32((makeup * (m + s)) >> 15);
    const int32_t outR = saturate32((makeup * (m - s)) >> 15);

    // An output at either 32-bit limit counts as the full magnitude 2^31 − 1.
    const auto magnitude = [](int32_t x) -> int64_t {
      return x == INT32_MIN ? INT32_MAX : (x < 0 ? -int64_t{x} : x);
    };
    const int64_t peak = std::max(magnitude(outL), magnitude(outR));
    envelope += (((envelope < peak) ? attack : release) * (peak - envelope)) >> 15;

    const int64_t target = envelope <= kLimiterThreshold
                               ? 65536
                               : (int64_t{kLimiterThreshold} * 65536) / envelope;
    if (target < gain) {
      gain = target;
    } else {
      // Rounded up, so the gain does reach 1.0 again instead of stalling up to 511 short.
      gain += (target - gain + (1 << kRecoveryShift) - 1) >> kRecoveryShift;
    }
    left[n] = softClip((int64_t{outL} * gain) >> 16);
    right[n] = softClip((int64_t{outR} * gain) >> 16);
  }
  envelope_ = static_cast<int32_t>(envelope);
  gain_ = static_cast<int32_t>(gain);
}

}  // namespace velkor
