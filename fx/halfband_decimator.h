// The 127-tap half-band low-pass that brings the engine's 2x internal buses down to the host
// rate (and that the overdrive reuses for its own 2x path): a Kaiser-windowed (beta 10) sinc
// with cutoff at a quarter of the input rate, in Q30, every second tap zero.
#pragma once

#include <array>
#include <cstdint>

#include "dsp/fixed_point.h"

namespace velkor {

constexpr int kHalfbandTaps = 127;
constexpr int kHalfbandCentre = 63;

// The 127 coefficients in Q30, built once (thread-safe) and summing to 2^30 within rounding.
const std::array<q30, kHalfbandTaps>& halfbandCoefficients();

// Takes two Q23 input samples per output sample. Every tap but the centre reads an input of
// the pair's second position, so the line is kept as two streams, first and second samples of
// each pair, with 63 samples of history ahead of the newest; then the symmetric taps read
// contiguous runs and several outputs can be computed side by side (AVX2 where the processor
// has it, with the same integer sums as the plain loop).
class HalfbandDecimator {
 public:
  HalfbandDecimator();

  // Zeroes the history.
  void reset();

  // in holds 2 · outCount samples; in and out may not overlap.
  void process(const q23* in, q23* out, int outCount);

  static constexpr int kHistory = kHalfbandCentre;  // pairs of history the taps reach back
  static constexpr int kChunk = 256;                // pairs taken before the streams move down

  // Computes count outputs whose newest pairs sit at from … from + count − 1 of the streams.
  using Outputs = void (*)(const q23* first, const q23* second, int from, int count, const q30* h, q23* out);

 private:
  const std::array<q30, kHalfbandTaps>& h_;
  alignas(32) std::array<q23, kHistory + kChunk> first_{};
  alignas(32) std::array<q23, kHistory + kChunk> second_{};
  int fill_ = kHistory;  // where the next pair goes
  Outputs outputs_;       // the plain or AVX2 code, chosen when the decimator is made
};

}  // namespace velkor
