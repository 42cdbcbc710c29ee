// The layer filter: a trapezoidal state-variable filter in Q30 with Q28 damping, giving low-,
// band- and high-pass and notch from one pair of integrators. LP 24 runs the same
// coefficients through a second stage. The integrators are clamped so resonance cannot overflow.
#pragma once

#include <cstdint>

#include "dsp/fixed_point.h"

namespace velkor {

enum FilterMode : int32_t {
  kFilterLowPass = 0,
  kFilterBandPass = 1,
  kFilterHighPass = 2,
  kFilterNotch = 3,
};

// Values of the Filter Type row.
enum FilterType : int32_t {
  kFilterTypeOff = 0,
  kFilterTypeLp12 = 1,
  kFilterTypeLp24 = 2,
  kFilterTypeBp12 = 3,
  kFilterTypeHp12 = 4,
  kFilterTypeNotch = 5,
};

struct SvfCoefficients {
  q30 a1 = 0;
  q30 a2 = 0;
  q30 a3 = 0;
  q28 k = 0;
  int32_t mode = kFilterLowPass;
  bool enabled = false;
  bool twoStage = false;
};

// One stage's integrators.
struct SvfState {
  int32_t ic1 = 0;
  int32_t ic2 = 0;
};

constexpr int32_t kSvfStateLimit = 1 << 29;  // 64 × full scale
constexpr double kSvfMinDamping = 0.04;

// g = tan(π·f/fs) (from the engine's cutoff table), res 0…1, mode a FilterMode.
// k = max(0.04, 2 − 1.96·res); a1 = 1/(1 + g(g + k)), a2 = g·a1, a3 = g·a2. Not enabled;
// the caller sets enabled and twoStage from the Filter Type row.
SvfCoefficients svfCoefficients(double g, double res, int32_t mode);

// Coefficients for a Filter Type row value: mode, enabled (type > 0) and twoStage (LP 24).
SvfCoefficients svfCoefficientsForType(double g, double res, int32_t filterType);

// One sample through one stage (64-bit products).
inline int32_t svf(int32_t x, SvfState& s, const SvfCoefficients& c) {
  const int64_t ic1 = s.ic1;
  const int64_t ic2 = s.ic2;
  const int64_t diff = static_cast<int64_t>(x) - ic2;
  const int64_t band = (c.a1 * ic1 + c.a2 * diff) >> 30;
  const int64_t low = ic2 + ((c.a2 * ic1 + c.a3 * diff) >> 30);
  s.ic1 = clamp32(2 * band - ic1, -kSvfStateLimit, kSvfStateLimit);
  s.ic2 = clamp32(2 * low - ic2, -kSvfStateLimit, kSvfStateLimit);
  switch (c.mode) {
    case kFilterLowPass:
      return saturate32(low);
    case kFilterBandPass:
      return saturate32(band);
    case kFilterHighPass:
      return saturate32(x - ((c.k * band) >> 28) - low);
    default:
      return saturate32(x - ((c.k * band) >> 28));
  }
}

// The whole layer filter on one channel: one stage, or two for LP 24; a disabled filter
// passes x through.
inline int32_t svfFilter(int32_t x, SvfState (&stages)[2], const SvfCoefficients& c) {
  if (!c.enabled) return x;
  int32_t y = svf(x, stages[0], c);
  if (c.twoStage) y = svf(y, stages[1], c);
  return y;
}

}  // namespace velkor
