// What the sample and synthesis slot hooks receive from their voice and engine: the note,
// the part's parameter values, the engine's rates and random generator, the layer's envelope
// coefficients, and per control tick the voice's modulation sums for the layer.
#pragma once

#include <cstdint>

#include "engine/envelope.h"
#include "dsp/fixed_point.h"

namespace velkor {

struct WavSample;

// The engine's shared xorshift generator: one step, then a uniform value in [0, 1).
inline double nextUniform(uint32_t& state) {
  state ^= state << 13;
  state ^= state >> 17;
  state ^= state << 5;
  return static_cast<double>(state & 0xFFFFFF) * (1.0 / 16777216.0);
}

// Gathered by the voice code for one layer of one voice before each hook call.
struct SlotContext {
  const float* plain = nullptr;  // the part's 658 real parameter values, in row order
  int layer = 0;                 // 0…7
  int note = 60;                 // the voice's note, before the layer's transpose
  int velocity = 127;            // 1…127, as received
  double internalRate = 88200.0;
  double hostRate = 44100.0;
  uint64_t noteZeroStep = 0;     // note 0 frequency / internalRate · 2^48
  double mipLimit = 0.236;       // highest wavetable read step, in cycles per sample
  uint32_t* rng = nullptr;       // the engine's generator, for draws at slot start
  double pitchOffsetCents = 0.0; // the voice's tuning and per-note pitch (copy choice at start)
  // This layer's coefficient sets for the slot's kind: amplitude, and filter (sample slot)
  // or filter/mod (synthesis slot).
  const EnvelopeCoefficients* ampCoefficients = nullptr;
  const EnvelopeCoefficients* modCoefficients = nullptr;
};

// Extra inputs of a slot start (the layer already passed its on, key and velocity tests).
struct SlotStart {
  q15 velocityGain = 32767;        // ((1 − vs) + vs · velocity factor) · 32767, truncated
  int32_t delaySamples = 0;        // layer delay in internal samples
  int32_t source = 0;              // Source row: 0 ROM, 1 WAV (sample slots)
  const WavSample* wav = nullptr;  // the WAV attached to the layer, or null
};

// The voice's per-tick modulation for one layer, computed by updateVoice.
struct LayerModulation {
  double pitchCents = 0.0;  // glide, bend, vibrato and drift
  double levelMod = 1.0;    // expression · volume² · CC 7 volume
  double ampMod = 1.0;      // LFO and pressure amplitude modulation
  double panMod = 0.0;      // LFO2 pan + CC 10 pan (added to the layer's pan)
  double vectorGain = 1.0;  // the layer's vector-mix gain
  double lfo2 = 0.0;        // LFO2 output, −1…+1
};

}  // namespace velkor
