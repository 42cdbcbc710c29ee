// Generators of the shared lookup tables. Each value is the nearest integer of its formula,
// halves away from zero (std::lround).
#include "synthdata/lookup_tables.h"

#include <cmath>
#include <mutex>

#include "dsp/math_constants.h"

namespace velkor {

namespace {

uint32_t gPitchRatio[kPitchRatioEntries];
int16_t gSine[kSineTableSize + 1];
int32_t gPanCos[kPanTableSize + 1];
int32_t gPanSin[kPanTableSize + 1];
int16_t gInterp[kInterpPhases][kInterpTapCount];

// Modified Bessel function of the first kind, order 0, as the truncated series
// 1 + Σ_{i=1…29} Π_{m=1…i} (x/(2m))².
double besselI0(double x) {
  double sum = 1.0;
  double term = 1.0;
  for (int i = 1; i <= 29; ++i) {
    const double q = x / (2.0 * i);
    term *= q * q;
    sum += term;
  }
  return sum;
}

void buildPitchRatio() {
  // 0.999999 keeps entry 1199 safely inside 32 bits and the octave steps exact.
  for (int i = 0; i < kPitchRatioEntries; ++i)
    gPitchRatio[i] = static_cast<uint32_t>(std::llround(std::exp2(i / 1200.0) * 1073741824.0 * 0.999999));
}

void buildSine() {
  // Entry 4096 closes the cycle so i + 1 never wraps.
  for (int i = 0; i <= kSineTableSize; ++i)
    gSine[i] = static_cast<int16_t>(std::lround(std::sin(2.0 * kPi * i / kSineTableSize) * 32767.0));
}

void buildPan() {
  // √2 · 0.7071 ≈ 1: unity at the ends, −3 dB in the centre.
  for (int i = 0; i <= kPanTableSize; ++i) {
    const double a = i / 256.0 * (kPi / 2.0);
    gPanCos[i] = static_cast<int32_t>(std::lround(std::cos(a) * 32767.0 * 1.41421356 * 0.7071));
    gPanSin[i] = static_cast<int32_t>(std::lround(std::sin(a) * 32767.0 * 1.41421356 * 0.7071));
  }
}

void buildInterp() {
  // Kaiser (β = 8, ±8 samples) windowed sinc with cutoff 0.9 of Nyquist; each row is normalised
  // to 16384 and the rounding error goes into the centre tap.
  const double i0Beta = besselI0(8.0);
  for (int k = 0; k < kInterpPhases; ++k) {
    double v[kInterpTapCount];
    double sum = 0.0;
    for (int l = 0; l < kInterpTapCount; ++l) {
      const double c = l - kInterpCentreTap - k / 512.0;
      const double s = std::fabs(c) < 1e-9 ? 0.9 : std::sin(0.9 * kPi * c) / (kPi * c);
      const double r = c / 8.0;
      const double w = std::fabs(r) >= 1.0 ? 0.0 : besselI0(8.0 * std::sqrt(1.0 - r * r)) / i0Beta;
      v[l] = s * w;
      sum += v[l];
    }
    int total = 0;
    for (int l = 0; l < kInterpTapCount; ++l) {
      gInterp[k][l] = static_cast<int16_t>(std::lround(v[l] / sum * 16384.0));
      total += gInterp[k][l];
    }
    gInterp[k][kInterpCentreTap] = static_cast<int16_t>(gInterp[k][kInterpCentreTap] + 16384 - total);
  }
}

std::once_flag gBuildOnce;

}  // namespace

const uint32_t (&pitchRatioQ30)[kPitchRatioEntries] = gPitchRatio;
const int16_t (&sineTable)[kSineTableSize + 1] = gSine;
const int32_t (&panCosTable)[kPanTableSize + 1] = gPanCos;
const int32_t (&panSinTable)[kPanTableSize + 1] = gPanSin;
const int16_t (&interpTaps)[kInterpPhases][kInterpTapCount] = gInterp;

void buildLookupTables() {
  std::call_once(gBuildOnce, [] {
    buildPitchRatio();
    buildSine();
    buildPan();
    buildInterp();
  });
}

}  // namespace velkor
