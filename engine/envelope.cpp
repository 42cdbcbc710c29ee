// Envelope coefficients: one-pole factors whose time constants make the attack reach full
// level after the attack time and the decay and release cover 60 dB of their distance.
#include "engine/envelope.h"

#include <algorithm>
#include <cmath>

namespace velkor {

namespace {

// (int)((1 − e^(−1/T)) · 2^30) + 1; below one sample the exponent stays at −1.
q30 onePole(double samples) {
  const double exponent = samples < 1.0 ? -1.0 : -1.0 / samples;
  return static_cast<q30>((1.0 - std::exp(exponent)) * kQ30One) + 1;
}

}  // namespace

EnvelopeCoefficients envelopeCoefficients(double attack, double decay, double sustain, double release,
                                          double fs, bool amplitude) {
  EnvelopeCoefficients c;
  // The attack aims at 1.3 and stops at 1.0: 1.3·(1 − e^(−n/T)) = 1 at n = T·ln(1.3/0.3) = 1.466·T.
  c.attack = onePole(attack * fs / 1.466);
  // e^(−6.9) = 0.001: decay and release cover 60 dB of their distance in their time.
  c.decay = onePole(decay * fs / 6.9);
  c.release = onePole(release * fs / 6.9);
  const double s = std::clamp(sustain, 0.0, 1.0);
  c.sustain = amplitude ? std::min(kQ30One, static_cast<q30>(s * s * kQ30One)) : static_cast<q30>(s * kQ30One);
  return c;
}

}  // namespace velkor
