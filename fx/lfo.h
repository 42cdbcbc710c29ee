// LFO phase arithmetic for the effects: 32-bit phases that wrap (2^32 = one cycle), read
// through the shared sine table (sineLookup in synthdata/lookup_tables.h).
#pragma once

#include <cmath>
#include <cstdint>

namespace velkor {

// Per-sample phase step of an LFO at hz: hz / fs · 2^32, nearest integer.
inline uint32_t phaseIncrement(double hz, double sampleRate) {
  const double step = hz / sampleRate * 4294967296.0;
  if (!(step > 0.0)) return 0;
  if (step >= 4294967295.0) return 0xFFFFFFFFu;
  return static_cast<uint32_t>(std::llround(step));
}

}  // namespace velkor
