// Direct Form I biquad in Q28 with the audio-EQ cookbook designs (coefficients normalized
// by a0). State and coefficients are separate so a re-design keeps the state.
#pragma once

#include <cstdint>

#include "dsp/fixed_point.h"

namespace velkor {

struct BiquadCoefficients {
  q28 b0 = kQ28One;
  q28 b1 = 0;
  q28 b2 = 0;
  q28 a1 = 0;
  q28 a2 = 0;

  static BiquadCoefficients lowPass(double freq, double q, double sampleRate);
  static BiquadCoefficients highPass(double freq, double q, double sampleRate);
  static BiquadCoefficients allPass(double freq, double q, double sampleRate);
  static BiquadCoefficients peaking(double freq, double q, double gainDb, double sampleRate);
  // Shelves with slope 1.
  static BiquadCoefficients lowShelf(double freq, double gainDb, double sampleRate);
  static BiquadCoefficients highShelf(double freq, double gainDb, double sampleRate);
};

class Biquad {
 public:
  void setCoefficients(const BiquadCoefficients& c) { c_ = c; }
  const BiquadCoefficients& coefficients() const { return c_; }
  void clear() { x1_ = x2_ = y1_ = y2_ = e1_ = e2_ = 0; }

  // Q23 in, Q23 out, limited to the signed 32-bit range. The output is rounded to the nearest
  // step and the remainder (Q51) is fed back through the poles, so the recursion runs as if its
  // outputs had 28 more bits: plain truncation lets a low shelf settle on a constant offset
  // with no input, and rounding alone leaves a dead band there of up to 1/(1 + a1 + a2) steps.
  int32_t process(int32_t x) {
    const int64_t acc = int64_t{c_.b0} * x + int64_t{c_.b1} * x1_ + int64_t{c_.b2} * x2_ -
                        int64_t{c_.a1} * y1_ - int64_t{c_.a2} * y2_ -
                        ((int64_t{c_.a1} * e1_ + int64_t{c_.a2} * e2_) >> 28);
    const int64_t rounded = (acc + (int64_t{1} << 27)) >> 28;
    const int32_t y = saturate32(rounded);
    // A saturated output keeps no remainder: the true value is beyond what the state may hold.
    const int32_t e = y == rounded ? static_cast<int32_t>(acc - (rounded << 28)) : 0;
    x2_ = x1_;
    x1_ = x;
    y2_ = y1_;
    y1_ = y;
    e2_ = e1_;
    e1_ = e;
    return y;
  }

 private:
  BiquadCoefficients c_;
  int32_t x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
  int32_t e1_ = 0, e2_ = 0;  // the last outputs' remainders, Q51 below the Q23 step
};

}  // namespace velkor
