// Signal helpers for the effect tests: stereo buffers, test signals and level measurement.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

#include "fx/effect_chain.h"

namespace velkor::fxtest {

// The default sample rate for the tests' timings: 480 samples are 10 ms and 48000 samples are one
// second.
constexpr double kRate = 48000.0;
// 2^23 = 8388608, the bus's full scale. Inputs above it, such as kFull * 2 or INT32_MAX, model an
// overloaded bus.
constexpr int32_t kFull = 1 << 23;

struct Stereo {
  std::vector<int32_t> l, r;
  explicit Stereo(size_t n = 0) : l(n, 0), r(n, 0) {}
  size_t size() const { return l.size(); }
};

// A fixed seed makes each buffer reproducible, and equal seeds give equal buffers. Values are
// uniform over −amplitude…amplitude inclusive, drawn alternately for left and right so the two
// channels differ.
inline Stereo noise(size_t n, int32_t amplitude, uint32_t seed = 1) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int32_t> d(-amplitude, amplitude);
  Stereo s(n);
  for (size_t i = 0; i < n; ++i) {
    s.l[i] = d(rng);
    s.r[i] = d(rng);
  }
  return s;
}

// Amplitude is a fraction of kFull, rounded to the nearest integer, and written identically to
// both channels.
inline Stereo sine(size_t n, double hz, double amplitude, double rate = kRate) {
  Stereo s(n);
  for (size_t i = 0; i < n; ++i) {
    const auto v = static_cast<int32_t>(std::lround(amplitude * kFull *
                                                    std::sin(2.0 * std::numbers::pi * hz * i / rate)));
    s.l[i] = s.r[i] = v;
  }
  return s;
}

// Runs a stage over the whole buffer in host blocks of `block` samples.
template <typename Fn>
void inBlocks(Stereo& s, int block, Fn&& fn) {
  for (size_t start = 0; start < s.size(); start += static_cast<size_t>(block)) {
    // The last block takes what remains: 9600 samples in blocks of 512 end with a block of 384.
    // block must be positive, or the loop never advances.
    const int n = static_cast<int>(std::min<size_t>(static_cast<size_t>(block), s.size() - start));
    fn(s.l.data() + start, s.r.data() + start, n);
  }
}

inline double rms(const std::vector<int32_t>& v, size_t from, size_t to) {
  double sum = 0.0;
  for (size_t i = from; i < to; ++i) sum += static_cast<double>(v[i]) * v[i];
  // The mean is taken over the range from…to, excluding to, so an empty range divides by zero.
  return std::sqrt(sum / static_cast<double>(to - from));
}

// Turns an amplitude ratio into decibels: a ratio of 2 gives about 6.02 dB.
inline double db(double ratio) { return 20.0 * std::log10(ratio); }

}  // namespace velkor::fxtest
