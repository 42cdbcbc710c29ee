// Pitch and pan conversions on the shared lookup tables.
#include "engine/conversions.h"

#include "synthdata/lookup_tables.h"

namespace velkor {

uint64_t centsToStep(double cents, uint64_t baseStep) {
  const int64_t i = roundHalfAway(cents);
  // The base loses 14 bits here and the product loses 16 more below, 30 in all, which removes the
  // Q30 ratio's fraction.
  const uint64_t base = baseStep >> 14;
  if (i >= 0) {
    if (i >= 24000) return uint64_t{1} << 62;
    const uint64_t scaled = (static_cast<uint64_t>(pitchRatioQ30[i % 1200]) * base) >> 16;
    // Whole octaves are applied as shifts: i = 2450 reads entry 50 and shifts left by 2.
    return scaled << (i / 1200);
  }
  const int64_t span = 1199 - i;  // ≥ 1200
  if (span >= 75600) return 0;
  const int64_t octaves = span / 1200;
  // Negative i is folded into 0…1199: i = −1 gives span 1200, one octave, entry 1199 shifted right
  // once; i = −1200 gives entry 0 shifted right once.
  const uint64_t scaled = (static_cast<uint64_t>(pitchRatioQ30[i + 1200 * octaves]) * base) >> 16;
  return scaled >> octaves;
}

uint32_t centsToPhaseStep(double cents, uint64_t noteZeroStep) {
  if (roundHalfAway(cents) >= 24000) return 0;
  return static_cast<uint32_t>(centsToStep(cents, noteZeroStep) >> 16);
}

PanGains panGains(double pan) {
  int n = kPanTableSize / 2;
  if (!(pan > -1.0)) {
    n = 0;  // also NaN
  } else if (pan >= 1.0) {
    n = kPanTableSize;
  } else {
    // Maps −1…+1 onto entries at 128 per unit: pan 0 gives entry 128, pan −0.5 gives 64.
    n = static_cast<int>((pan + 1.0) * 128.0);
  }
  return {panCosTable[n], panSinTable[n]};
}

}  // namespace velkor
