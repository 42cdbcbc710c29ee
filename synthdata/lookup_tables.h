// The small fixed tables every voice and effect reads: cents-to-ratio, sine, equal-power pan
// and the sample voice's 16-tap polyphase interpolation kernel. Built once per process by
// buildLookupTables() (or WaveTableSet::buildIfNeeded()), then read-only.
#pragma once

#include <cstdint>

namespace velkor {

constexpr int kPitchRatioEntries = 1200;  // one per cent of an octave
constexpr int kSineTableSize = 4096;      // plus one closing entry
constexpr int kPanTableSize = 256;        // plus one closing entry
constexpr int kInterpPhases = 512;
constexpr int kInterpTapCount = 16;
constexpr int kInterpCentreTap = 7;       // tap l reads the sample at offset l − 7

// Entry i: 2^(i/1200) · 2^30 · 0.999999, the frequency ratio of i cents in Q30.
extern const uint32_t (&pitchRatioQ30)[kPitchRatioEntries];
// Entry i: sin(2π·i/4096) · 32767; entry 4096 repeats entry 0.
extern const int16_t (&sineTable)[kSineTableSize + 1];
// Equal-power pan gains in Q15, index n = int((p + 1) · 128) for a pan position p in [−1, 1].
extern const int32_t (&panCosTable)[kPanTableSize + 1];
extern const int32_t (&panSinTable)[kPanTableSize + 1];
// Row k = fraction k/512; a Kaiser-windowed sinc (cutoff 0.9 of Nyquist), Q14, rows sum to 16384.
extern const int16_t (&interpTaps)[kInterpPhases][kInterpTapCount];

// Fills the tables; safe to call from any thread any number of times (one thread builds,
// the others wait until it has finished).
void buildLookupTables();

// Sine of a 32-bit phase (2^32 = one cycle), ±32767, linearly interpolated between entries.
inline int32_t sineLookup(uint32_t phase) {
  const uint32_t i = phase >> 20;
  const int32_t f = static_cast<int32_t>((phase >> 4) & 0xFFFF);
  const int32_t a = sineTable[i];
  return a + (((sineTable[i + 1] - a) * f) >> 16);
}

}  // namespace velkor
