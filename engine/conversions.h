// Conversions every voice shares: a pitch in cents applied to a 64-bit step, and a pan
// position to equal-power gains. Both read the process-wide lookup tables, which must be
// built first (buildLookupTables). The sine lookup is sineLookup in synthdata/lookup_tables.h.
#pragma once

#include <cstdint>

#include "dsp/fixed_point.h"

namespace velkor {

// baseStep · 2^(cents/1200) with cents rounded to the nearest integer (halves away from
// zero), from the Q30 ratio table; saturates at 2^62 from 20 octaves up and gives 0 more than
// 63 octaves down. The sample voice uses the result as a 32.32 playback step.
uint64_t centsToStep(double cents, uint64_t baseStep);

// The synthesis voice's 32-bit phase step: centsToStep from noteZeroStep (2^48 scale) shifted
// down 16 bits; 0 from 20 octaves up.
uint32_t centsToPhaseStep(double cents, uint64_t noteZeroStep);

struct PanGains {
  q15 left = 0;
  q15 right = 0;
};

// Pan position −1 (left) … +1 (right) to equal-power Q15 gains.
PanGains panGains(double pan);

}  // namespace velkor
