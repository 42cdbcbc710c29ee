// The control-rate pieces of a voice's modulation: the LFOs, glide and modulation sums of one
// tick, LFO shapes, the velocity curves, the vector-mix gains and the filter cutoff index.
#pragma once

#include <cstdint>

#include "dsp/math_constants.h"
#include "engine/play_state.h"
#include "engine/slot_context.h"
#include "engine/voice.h"
#include "synthdata/lookup_tables.h"

namespace velkor {

enum LfoShape : int32_t {
  kLfoSine = 0,
  kLfoTriangle = 1,
  kLfoSawUp = 2,
  kLfoSawDown = 3,
  kLfoSquare = 4,
  kLfoSampleHold = 5,
  kLfoRandom = 6,
};

constexpr int kCutoffTableSize = 2177;  // 16 steps per semitone from 8.18 Hz, capped at 0.45·fs

constexpr double kNominalTick = 16.0;  // samples the LFOs, fade and glide advance per update

// One tick's modulation of a voice, before the per-layer parts (vector gain, filter). The
// layers' share is the base, so the slots take it as it is, without a copy.
struct VoiceModulation : LayerModulation {
  double lfo1 = 0.0;            // −1…+1, including the delay fade
  double filterSemitones = 0.0; // LFOs, mod wheel and pressure on the cutoff
};

// What every voice's tick shares: the two LFOs' phase steps and the tick's length in seconds.
struct ModulationSteps {
  uint32_t lfo1 = 0;
  uint32_t lfo2 = 0;
  double dt = 0.0;
};

// What every voice's tick shares besides the steps: the program's and the controllers' parts
// of the modulation sums, each the same subexpression the sums had when made per voice.
struct TickModulation {
  ModulationSteps steps;
  int32_t lfo1Shape = kLfoSine;
  int32_t lfo2Shape = kLfoSine;
  double lfo1Delay = 0.001;    // seconds, at least 1 ms
  double glideDecay = 1.0;     // glide cents kept per tick
  double bendCents = 0.0;      // bend · range · 100
  float lfo1PitchDepth = 0.0f; // mod wheel, LFO1 pitch and pressure depths of LFO1 on pitch
  float lfo1Filter = 0.0f;
  float lfo2Filter = 0.0f;
  float wheelFilter = 0.0f;    // mod wheel on the cutoff, in semitones
  float pressureFilter = 0.0f; // pressure on the cutoff, in semitones
  double levelMod = 1.0;       // expression · volume² · CC 7 volume
  double lfo1AmpHalf = 0.0;    // LFO1 amplitude depth / 2
  double lfo2AmpHalf = 0.0;
  double pressureAmp = 1.0;    // the pressure's amplitude factor
  float lfo2Pan = 0.0f;
  float ccPan = 0.0f;
  // The routes a voice's own pressure and timbre take in place of the channel's: the LFO1
  // pitch depth without pressure, and the depths of pressure and mod wheel.
  float lfo1PitchWithoutPressure = 0.0f;  // mod wheel and LFO1 pitch depths of LFO1 on pitch
  float pressurePitchDepth = 0.0f;        // P[atpit]
  float pressureFilterDepth = 0.0f;       // P[atflt], semitones
  float pressureAmpDepth = 0.0f;          // P[atamp]
  float wheelFilterDepth = 0.0f;          // P[mwflt], semitones
  // Set by the engine: the count of changes to the shared inputs of the sums (this struct less
  // the steps, the program's values, the vector gains and the rate), and whether every LFO
  // depth is zero, so that the sums do not depend on the LFOs' values.
  uint64_t generation = 0;
  bool lfoFree = false;
};

// True when every field the modulation sums read holds the same bits in a and b (the
// generation and the LFO-free flag are not compared).
bool sameSums(const TickModulation& a, const TickModulation& b);

// The shared part of a tick from the program's real values, the play state and the steps.
TickModulation tickModulation(const float* plain, const PlayState& play, const ModulationSteps& steps);

// Advances the voice's LFO phases and LFO1 fade-in clock by one nominal tick of 16 samples;
// an LFO that wraps takes a new random value from rng (LFO1 first). Inline: every voice takes
// it every tick.
inline void advanceLfoPhases(Voice& voice, const ModulationSteps& steps, uint32_t& rng) {
  const uint32_t lfo1Before = voice.lfo1Phase;
  voice.lfo1Phase += steps.lfo1;
  if (voice.lfo1Phase < lfo1Before) voice.lfo1Held = static_cast<float>(2.0 * nextUniform(rng) - 1.0);
  voice.lfo1Elapsed += static_cast<float>(steps.dt);
  const uint32_t lfo2Before = voice.lfo2Phase;
  voice.lfo2Phase += steps.lfo2;
  if (voice.lfo2Phase < lfo2Before) {
    voice.lfo2Prev = voice.lfo2Held;
    voice.lfo2Held = static_cast<float>(2.0 * nextUniform(rng) - 1.0);
  }
}

// Advances the voice's LFOs, LFO1 fade and glide by one nominal tick of 16 samples (new random
// values come from rng when an LFO wraps) and returns the modulation sums.
VoiceModulation advanceVoiceModulation(Voice& voice, const TickModulation& tick, uint32_t& rng);

// The same from the real parameter values of the program (plain), the play state and
// modulationSteps() of them at the internal rate.
inline VoiceModulation advanceVoiceModulation(Voice& voice, const float* plain, const PlayState& play,
                                              const ModulationSteps& steps, uint32_t& rng) {
  return advanceVoiceModulation(voice, tickModulation(plain, play, steps), rng);
}

// Value −1…+1 of the shapes 0–4 at a 32-bit phase (S&H and Random are the caller's). Inline:
// every voice takes two per tick.
inline double lfoWave(int32_t shape, uint32_t phase) {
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

// Phase increment for a rate of cycles per call, wrapped into one cycle.
inline uint32_t phaseIncrement(double cyclesPerCall) {
  if (!(cyclesPerCall > 0.0)) return 0;
  // floor of a positive value without the library call: truncation below 2^52, and from 2^52
  // on every double is whole already.
  constexpr double kWholeFrom = 4503599627370496.0;  // 2^52
  const double whole =
      cyclesPerCall < kWholeFrom ? static_cast<double>(static_cast<int64_t>(cyclesPerCall)) : cyclesPerCall;
  const double fraction = cyclesPerCall - whole;
  return static_cast<uint32_t>(static_cast<uint64_t>(fraction * kTwoPow32));
}

// The steps of a tick at internal rate fs from the LFO rate rows.
inline ModulationSteps modulationSteps(const float* plain, double fs) {
  ModulationSteps steps;
  steps.lfo1 = phaseIncrement(plain[kRowLfo1Rate] / fs * kNominalTick);
  steps.lfo2 = phaseIncrement(plain[kRowLfo2Rate] / fs * kNominalTick);
  steps.dt = kNominalTick / fs;
  return steps;
}

// The same, the steps taken from the rows and fs.
inline VoiceModulation advanceVoiceModulation(Voice& voice, const float* plain, const PlayState& play, double fs,
                                              uint32_t& rng) {
  return advanceVoiceModulation(voice, plain, play, modulationSteps(plain, fs), rng);
}

// Velocity Curve row: Soft x^0.85, Normal x^1.5, Hard x^2.4, Fixed 0.85, with x = velocity/127.
double velocityFactor(int32_t curve, int velocity);

// Gains of layers 1–4 from the vector position: the corners of the X/Y square, 0.8 each at
// the centre. phase is the vector LFO's 32-bit phase; x, y, depth the rows' values.
void vectorGains(uint32_t phase, double x, double y, double depth, double (&gains)[4]);

// Index into the cutoff table for a cutoff in semitones above 8.1758 Hz: (int)(semitones · 16)
// clamped to the table.
inline int cutoffIndex(double semitones) {
  const double index = semitones * 16.0;
  // Clamping before the conversion gives the truncated index for every value in range and
  // keeps a NaN or huge value from reaching the integer conversion.
  if (!(index > 0.0)) return 0;
  if (index >= kCutoffTableSize - 1) return kCutoffTableSize - 1;
  return static_cast<int>(index);
}

}  // namespace velkor
