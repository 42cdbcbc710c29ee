// The 127-tap half-band low-pass that brings the engine's 2x internal buses down to the host
// rate (and that the overdrive reuses for its own 2x path): a Kaiser-windowed (beta 10) sinc
// with cutoff at a quarter of the input rate, in Q30, every second tap zero.
#pragma once

#include <array>
#include <cstdint>

#include "fx/fixed_point.h"

namespace velkor {

constexpr int kHalfbandTaps = 127;
constexpr int kHalfbandCentre = 63;

// The 127 coefficients in Q30, built once (thread-safe) and summing to 2^30 within rounding.
const std::array<q30, kHalfbandTaps>& halfbandCoefficients();

// Takes two Q23 input samples per output sample; the delay line is stored twice so the
// 127 newest samples are always one contiguous window.
class HalfbandDecimator {
 public:
  HalfbandDecimator();

  // Zeroes the delay line and moves its position to 0.
  void reset();

  // in holds 2 · outCount samples; in and out may not overlap.
  void process(const q23* in, q23* out, int outCount);

 private:
  const std::array<q30, kHalfbandTaps>& h_;
  std::array<q23, 2 * kHalfbandTaps> line_{};
  int position_ = 0;
};

}  // namespace velkor
