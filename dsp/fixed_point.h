// Inline helpers for the integer audio path: multiply-and-shift with a 64-bit product,
// saturation and rounding. Formats: Q23 audio (2^23 = full scale), Q15 gains,
// Q28 biquad/SVF coefficients, Q30 envelopes and filter coefficients.
#pragma once

#include <cmath>
#include <cstdint>

namespace velkor {

using q15 = int32_t;
using q23 = int32_t;
using q28 = int32_t;
using q30 = int32_t;

constexpr int32_t kQ23One = 1 << 23;
constexpr int32_t kQ15One = 1 << 15;
constexpr int32_t kQ28One = 1 << 28;
constexpr int32_t kQ30One = 1 << 30;

// (a · b) >> shift with a 64-bit product; the shift is arithmetic (rounds toward −∞).
constexpr int32_t mulShift(int32_t a, int32_t b, int shift) {
  return static_cast<int32_t>((static_cast<int64_t>(a) * b) >> shift);
}

constexpr int64_t mulShift64(int64_t a, int64_t b, int shift) { return (a * b) >> shift; }

constexpr int32_t clamp32(int64_t v, int32_t lo, int32_t hi) {
  return v < lo ? lo : (v > hi ? hi : static_cast<int32_t>(v));
}

constexpr int32_t saturate32(int64_t v) { return clamp32(v, INT32_MIN, INT32_MAX); }

// Nearest integer, halves away from zero (std::lround semantics, clamped to 32 bits).
inline int32_t roundHalfAway(double x) {
  if (!(x == x)) return 0;
  if (x >= 2147483647.0) return INT32_MAX;
  if (x <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(std::lround(x));
}

// A real gain (1.0 = unity) as Q15, nearest with halves away from zero.
inline q15 gainToQ15(double gain) { return roundHalfAway(gain * 32768.0); }

}  // namespace velkor
