// Half-band coefficient design and the decimating FIR.
#include "fx/halfband_decimator.h"

#include <algorithm>
#include <cmath>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "dsp/math_constants.h"

namespace velkor {
namespace {

// Zeroth-order modified Bessel function of the first kind, by its power series (40 terms).
double besselI0(double x) {
  double sum = 0.0;
  double term = 1.0;  // (x/2)^k / k!
  for (int k = 0; k < 40; ++k) {
    if (k > 0) term *= (x / 2.0) / k;
    sum += term * term;
  }
  return sum;
}

std::array<q30, kHalfbandTaps> designHalfband() {
  constexpr double kBeta = 10.0;
  constexpr double kI0OfBeta = 2815.716628466255;  // besselI0(10)
  std::array<double, kHalfbandTaps> windowed{};
  double sum = 0.0;
  for (int i = 0; i < kHalfbandTaps; ++i) {
    const int m = i - kHalfbandCentre;
    const double ideal = m == 0 ? 0.5 : std::sin(m * kPi / 2.0) / (m * kPi);
    const double r = static_cast<double>(m) / kHalfbandCentre;
    const double window = besselI0(kBeta * std::sqrt(1.0 - r * r)) / kI0OfBeta;
    windowed[static_cast<size_t>(i)] = ideal * window;
    sum += ideal * window;
  }
  std::array<q30, kHalfbandTaps> h{};
  for (int i = 0; i < kHalfbandTaps; ++i) {
    h[static_cast<size_t>(i)] = roundHalfAway(windowed[static_cast<size_t>(i)] / sum * kQ30One);
    // The ideal half-band response is exactly zero at every even distance from the centre.
    if (i % 2 == 1 && i != kHalfbandCentre) h[static_cast<size_t>(i)] = 0;
  }
  return h;
}

}  // namespace

const std::array<q30, kHalfbandTaps>& halfbandCoefficients() {
  static const std::array<q30, kHalfbandTaps> coefficients = designHalfband();
  return coefficients;
}

void HalfbandDecimator::reset() {
  first_.fill(0);
  second_.fill(0);
  fill_ = kHistory;
}

namespace {

// The output whose newest pair sits at index m: the centre tap on the first stream, the
// symmetric taps on pairs of the second stream (tap 2i on m − 63 + i, tap 126 − 2i on m − i).
inline q23 outputAt(const q23* first, const q23* second, int m, const q30* h) {
  int64_t acc = static_cast<int64_t>(h[kHalfbandCentre]) * first[m - 31];
  for (int i = 0; i < kHalfbandCentre / 2 + 1; ++i) {
    acc += static_cast<int64_t>(h[2 * i]) * (static_cast<int64_t>(second[m - 63 + i]) + second[m - i]);
  }
  return saturate32(acc >> 30);
}

void outputsPlain(const q23* first, const q23* second, int from, int count, const q30* h, q23* out) {
  for (int k = 0; k < count; ++k) out[k] = outputAt(first, second, from + k, h);
}

#if defined(__x86_64__)

// Four outputs at a time in 64-bit lanes: each tap's products with four consecutive inputs.
// The sums are exact (far below 2^63), so their order does not matter.
__attribute__((target("avx2"), always_inline)) inline __m256i load4(const q23* p) {
  return _mm256_cvtepi32_epi64(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

__attribute__((target("avx2"))) void outputsAvx2(const q23* first, const q23* second, int from, int count,
                                                 const q30* h, q23* out) {
  int k = 0;
  for (; k + 4 <= count; k += 4) {
    const int m = from + k;
    __m256i acc = _mm256_mul_epi32(_mm256_set1_epi64x(h[kHalfbandCentre]), load4(first + m - 31));
    for (int i = 0; i < kHalfbandCentre / 2 + 1; ++i) {
      const __m256i c = _mm256_set1_epi64x(h[2 * i]);
      acc = _mm256_add_epi64(acc, _mm256_mul_epi32(c, load4(second + m - 63 + i)));
      acc = _mm256_add_epi64(acc, _mm256_mul_epi32(c, load4(second + m - i)));
    }
    alignas(32) int64_t sums[4];
    _mm256_store_si256(reinterpret_cast<__m256i*>(sums), acc);
    for (int j = 0; j < 4; ++j) out[k + j] = saturate32(sums[j] >> 30);
  }
  outputsPlain(first, second, from + k, count - k, h, out + k);
}

#endif

// The outputs' code for this processor, chosen once per decimator when it is made.
HalfbandDecimator::Outputs outputsForThisProcessor() {
#if defined(__x86_64__)
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx2")) return outputsAvx2;
#endif
  return outputsPlain;
}

}  // namespace

HalfbandDecimator::HalfbandDecimator() : h_(halfbandCoefficients()), outputs_(outputsForThisProcessor()) {}

void HalfbandDecimator::process(const q23* in, q23* out, int outCount) {
  const q30* const h = h_.data();
  while (outCount > 0) {
    if (fill_ == kHistory + kChunk) {
      // Full: the newest 63 pairs become the history.
      std::copy(first_.end() - kHistory, first_.end(), first_.begin());
      std::copy(second_.end() - kHistory, second_.end(), second_.begin());
      fill_ = kHistory;
    }
    const int n = std::min(outCount, kHistory + kChunk - fill_);
    for (int k = 0; k < n; ++k) {
      first_[static_cast<size_t>(fill_ + k)] = in[2 * k];
      second_[static_cast<size_t>(fill_ + k)] = in[2 * k + 1];
    }
    outputs_(first_.data(), second_.data(), fill_, n, h, out);
    fill_ += n;
    in += 2 * n;
    out += n;
    outCount -= n;
  }
}

}  // namespace velkor
