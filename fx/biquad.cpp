// Audio-EQ cookbook designs: w0 = 2π·f/fs, α = sin(w0)/(2Q), A = 10^(gain/40); every
// coefficient is divided by a0 and stored as the nearest Q28 integer.
#include "fx/biquad.h"

#include <cmath>
#include <numbers>

namespace velkor {

namespace {

// Dividing by a0 makes the leading denominator term 1, which is why it is not stored and
// Biquad::process subtracts only a1 and a2. For example, a quotient of 0.5 becomes 0.5 · kQ28One.
BiquadCoefficients normalized(double b0, double b1, double b2, double a0, double a1, double a2) {
  const auto q = [a0](double v) { return roundHalfAway(v / a0 * static_cast<double>(kQ28One)); };
  BiquadCoefficients c;
  c.b0 = q(b0);
  c.b1 = q(b1);
  c.b2 = q(b2);
  c.a1 = q(a1);
  c.a2 = q(a2);
  return c;
}

// Radians per sample. At freq = fs/4, w0 = π/2, cos(w0) = 0 and sin(w0) = 1.
double omega(double freq, double sampleRate) { return 2.0 * std::numbers::pi * freq / sampleRate; }

}  // namespace

BiquadCoefficients BiquadCoefficients::lowPass(double freq, double q, double sampleRate) {
  const double w0 = omega(freq, sampleRate);
  // A larger q gives a smaller alpha and a narrower, taller resonance. At q = 0.5, alpha =
  // sin(w0).
  const double cw = std::cos(w0), alpha = std::sin(w0) / (2.0 * q);
  return normalized((1 - cw) / 2, 1 - cw, (1 - cw) / 2, 1 + alpha, -2 * cw, 1 - alpha);
}

BiquadCoefficients BiquadCoefficients::highPass(double freq, double q, double sampleRate) {
  const double w0 = omega(freq, sampleRate);
  const double cw = std::cos(w0), alpha = std::sin(w0) / (2.0 * q);
  return normalized((1 + cw) / 2, -(1 + cw), (1 + cw) / 2, 1 + alpha, -2 * cw, 1 - alpha);
}

BiquadCoefficients BiquadCoefficients::allPass(double freq, double q, double sampleRate) {
  const double w0 = omega(freq, sampleRate);
  const double cw = std::cos(w0), alpha = std::sin(w0) / (2.0 * q);
  // The numerator is the denominator in reverse order, so the gain is 1 at every frequency and
  // only the phase turns.
  return normalized(1 - alpha, -2 * cw, 1 + alpha, 1 + alpha, -2 * cw, 1 - alpha);
}

BiquadCoefficients BiquadCoefficients::peaking(double freq, double q, double gainDb,
                                               double sampleRate) {
  const double w0 = omega(freq, sampleRate);
  // A is the square root of the linear gain, because the peak is split between the numerator and
  // denominator. At +6 dB, A ≈ 1.41 and the gain at w0 is A² ≈ 2.
  const double a = std::pow(10.0, gainDb / 40.0);
  const double cw = std::cos(w0), alpha = std::sin(w0) / (2.0 * q);
  // At 0 dB, A = 1 and the numerator equals the denominator, so the result is b0 = 1 with b1 = a1
  // and b2 = a2: a pass-through.
  return normalized(1 + alpha * a, -2 * cw, 1 - alpha * a, 1 + alpha / a, -2 * cw, 1 - alpha / a);
}

BiquadCoefficients BiquadCoefficients::lowShelf(double freq, double gainDb, double sampleRate) {
  const double w0 = omega(freq, sampleRate);
  const double a = std::pow(10.0, gainDb / 40.0);
  const double cw = std::cos(w0);
  const double k = std::sqrt(a) * std::sin(w0) * std::numbers::sqrt2;  // 2·√A·α at slope 1
  return normalized(a * ((a + 1) - (a - 1) * cw + k), 2 * a * ((a - 1) - (a + 1) * cw),
                    a * ((a + 1) - (a - 1) * cw - k), (a + 1) + (a - 1) * cw + k,
                    -2 * ((a - 1) + (a + 1) * cw), (a + 1) + (a - 1) * cw - k);
}

// These are the low shelf's expressions with the sign of every cw term flipped and b1 and a1
// negated. At 0 dB (A = 1) it also reduces to a pass-through.
BiquadCoefficients BiquadCoefficients::highShelf(double freq, double gainDb, double sampleRate) {
  const double w0 = omega(freq, sampleRate);
  const double a = std::pow(10.0, gainDb / 40.0);
  const double cw = std::cos(w0);
  const double k = std::sqrt(a) * std::sin(w0) * std::numbers::sqrt2;
  return normalized(a * ((a + 1) + (a - 1) * cw + k), -2 * a * ((a - 1) + (a + 1) * cw),
                    a * ((a + 1) + (a - 1) * cw - k), (a + 1) - (a - 1) * cw + k,
                    2 * ((a - 1) - (a + 1) * cw), (a + 1) - (a - 1) * cw - k);
}

}  // namespace velkor
