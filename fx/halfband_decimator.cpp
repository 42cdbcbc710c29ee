// Half-band coefficient design and the decimating FIR.
#include "fx/halfband_decimator.h"

#include <cmath>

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
  constexpr double kPi = 3.14159265358979323846;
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

HalfbandDecimator::HalfbandDecimator() : h_(halfbandCoefficients()) {}

void HalfbandDecimator::reset() {
  line_.fill(0);
  position_ = 0;
}

void HalfbandDecimator::process(const q23* in, q23* out, int outCount) {
  int position = position_;
  q23* const line = line_.data();
  const q30* const h = h_.data();
  for (int k = 0; k < outCount; ++k) {
    line[position] = line[position + kHalfbandTaps] = in[2 * k];
    if (++position == kHalfbandTaps) position = 0;
    line[position] = line[position + kHalfbandTaps] = in[2 * k + 1];
    if (++position == kHalfbandTaps) position = 0;
    const q23* w = line + position;  // oldest first
    int64_t acc = static_cast<int64_t>(h[kHalfbandCentre]) * w[kHalfbandCentre];
    for (int j = 0; j < kHalfbandCentre; j += 2) {
      acc += static_cast<int64_t>(h[j]) * (static_cast<int64_t>(w[j]) + w[kHalfbandTaps - 1 - j]);
    }
    out[k] = saturate32(acc >> 30);
  }
  position_ = position;
}

}  // namespace velkor
