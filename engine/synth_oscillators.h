// The oscillator reads of the synthesis voice: band-limited wavetable reads with linear
// interpolation, the two-saw pulse, the sine and the per-slot xorshift noise. Each renders a
// run of up to one control tick into a small buffer, with its state in locals.
#pragma once

#include <cstdint>

#include "synthdata/lookup_tables.h"
#include "synthdata/wave_table_set.h"

namespace velkor {

// Values of the Osc1 Wave / Osc2 Wave rows.
enum OscWave : int32_t {
  kOscSaw = 0,
  kOscSquare = 1,
  kOscPulse = 2,
  kOscTriangle = 3,
  kOscSine = 4,
  kOscSuperSaw = 5,
  kOscNoise = 6,
};

// The classic waves the analog oscillators read.
constexpr int kWaveSaw = 0;
constexpr int kWaveSquare = 1;
constexpr int kWaveTriangle = 2;

// The wavetable level for a phase step: the lowest level whose highest harmonic stays at or
// below mipLimit cycles per sample (level j holds 1024 >> j harmonics).
inline int mipLevelForStep(uint32_t step, double mipLimit) {
  const double limit = mipLimit * 4294967296.0;
  double s = static_cast<double>(step) * 1024.0;
  int j = 0;
  while (s > limit && j < kWaveMipLevels - 1) {
    s *= 0.5;
    ++j;
  }
  return j;
}

// Linear read of a 2049-sample table: index from the top 11 phase bits, a 16-bit fraction
// from the next ones. The product is 64-bit: a saw's jump spans ±30000 between neighbours.
inline int32_t readTable(const int16_t* t, uint32_t phase) {
  const uint32_t i = phase >> 21;
  const int64_t f = (phase >> 5) & 0xFFFF;
  const int32_t a = t[i];
  return a + static_cast<int32_t>(((t[i + 1] - a) * f) >> 16);
}

// One xorshift step of a slot's noise generator, as a signed 16-bit value.
inline int32_t nextNoise(uint32_t& x) {
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  return static_cast<int32_t>(x >> 16) - 32768;
}

// Sine scaled to the wavetables' ±30000, truncated toward zero.
inline int32_t readSine(uint32_t phase) { return sineLookup(phase) * 30000 / 32768; }

// What one oscillator reads during a tick: its wave, its table level and, for the pulse, the
// phase offset of the second saw.
struct OscillatorSource {
  int32_t wave = kOscSaw;
  const int16_t* table = nullptr;  // the level chosen for the step (saw for pulse and supersaw)
  uint32_t pulseOffset = 0;        // (0.9 · width + 0.05) · 2^32
};

// Renders frames samples of one oscillator into out and advances phase. Noise reads take
// their values from noise[0], noise[stride], noise[2·stride], … (drawn beforehand in the
// slot's draw order).
inline void renderOscillator(const OscillatorSource& src, uint32_t& phase, uint32_t step, int32_t* out,
                             int frames, const int32_t* noise, int stride) {
  uint32_t p = phase;
  const int16_t* t = src.table;
  switch (src.wave) {
    case kOscPulse: {
      const uint32_t w = src.pulseOffset;
      for (int i = 0; i < frames; ++i, p += step) out[i] = (readTable(t, p) - readTable(t, p + w)) >> 1;
      break;
    }
    case kOscSine:
      for (int i = 0; i < frames; ++i, p += step) out[i] = readSine(p);
      break;
    case kOscNoise:
      for (int i = 0; i < frames; ++i, p += step) out[i] = noise[i * stride];
      break;
    default:
      for (int i = 0; i < frames; ++i, p += step) out[i] = readTable(t, p);
      break;
  }
  phase = p;
}

}  // namespace velkor
