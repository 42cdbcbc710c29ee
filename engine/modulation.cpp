// LFO shapes, velocity curves, vector gains and the cutoff index.
#include "engine/modulation.h"

#include <algorithm>
#include <cmath>

#include "synthdata/lookup_tables.h"

namespace velkor {

namespace {
constexpr double kTwoPow32 = 4294967296.0;
constexpr double kTwoPow31 = 2147483648.0;
constexpr double kPi = 3.14159265358979323846;
}  // namespace

double lfoWave(int32_t shape, uint32_t phase) {
  switch (shape) {
    case kLfoSine:
      return sineLookup(phase) / 32768.0;
    case kLfoTriangle: {
      const double x = phase / kTwoPow32;
      return x < 0.5 ? 4.0 * x - 1.0 : 3.0 - 4.0 * x;
    }
    case kLfoSawUp:
      return phase / kTwoPow31 - 1.0;
    case kLfoSawDown:
      return 1.0 - phase / kTwoPow31;
    case kLfoSquare:
      return phase < 0x80000000u ? 1.0 : -1.0;
    default:
      return 0.0;
  }
}

uint32_t phaseIncrement(double cyclesPerCall) {
  if (!(cyclesPerCall > 0.0)) return 0;
  const double fraction = cyclesPerCall - std::floor(cyclesPerCall);
  return static_cast<uint32_t>(static_cast<uint64_t>(fraction * kTwoPow32));
}

double velocityFactor(int32_t curve, int velocity) {
  const double x = velocity / 127.0;
  switch (curve) {
    case 0:
      return std::pow(x, 0.85);
    case 2:
      return std::pow(x, 2.4);
    case 3:
      return 0.85;
    default:
      return std::pow(x, 1.5);
  }
}

void vectorGains(uint32_t phase, double x, double y, double depth, double (&gains)[4]) {
  const double theta = phase / kTwoPow32 * 2.0 * kPi;
  const double vx = std::clamp(x + 0.5 * depth * std::cos(theta), 0.0, 1.0);
  const double vy = std::clamp(y + 0.5 * depth * std::sin(theta), 0.0, 1.0);
  // 1.6 · sqrt(0.25) = 0.8 at the centre.
  gains[0] = 1.6 * std::sqrt((1.0 - vx) * vy);
  gains[1] = 1.6 * std::sqrt(vx * vy);
  gains[2] = 1.6 * std::sqrt((1.0 - vx) * (1.0 - vy));
  gains[3] = 1.6 * std::sqrt(vx * (1.0 - vy));
}

int cutoffIndex(double semitones) {
  const double index = semitones * 16.0;
  // Clamping before the conversion gives the truncated index for every value in range and
  // keeps a NaN or huge value from reaching the integer conversion.
  if (!(index > 0.0)) return 0;
  if (index >= kCutoffTableSize - 1) return kCutoffTableSize - 1;
  return static_cast<int>(index);
}

}  // namespace velkor
