// One voice of the 128-voice pool: the note it plays, its key and pedal state, its two LFOs,
// its own expression, and one sample slot and one synthesis slot per layer.
#pragma once

#include <cstdint>

#include "engine/sample_slot.h"
#include "engine/synth_slot.h"
#include "params/param_rows.h"

namespace velkor {

constexpr int kVoiceCount = 128;
// A restarted or stolen voice's old note fades out over this (60 dB) instead of stopping dead.
constexpr double kVoiceFadeSeconds = 0.003;

struct Voice {
  bool active = false;
  int note = 60;
  int velocity = 127;   // 1…127
  int channel = 0;      // channel of the note-on that started it; note-offs must match it
  uint64_t age = 0;     // the engine's noteCounter at the last (re)start
  bool gate = false;    // key held
  bool sustained = false;  // key released while the pedal was down
  bool fading = false;     // a restarted or stolen note's copy, its amplitude fading out fast
  float driftCents = 0.0f;
  float glideCents = 0.0f;
  uint32_t lfo1Phase = 0;
  uint32_t lfo2Phase = 0;
  float lfo1Elapsed = 0.0f;  // seconds since start, for the LFO1 fade-in
  float lfo1Held = 0.0f;
  float lfo2Held = 0.0f;
  float lfo2Prev = 0.0f;
  uint8_t activeLayers = 0;  // bit l: a slot of layer l was active at the last updateVoice
  // The tick generation of the last full update (every start makes one) and the filter
  // modulation it found: while neither the shared inputs nor glide change, the sums stay.
  uint64_t modGeneration = 0;
  double steadyFilterMod = 0.0;
  // The voice's own expression (per-note pitch, volume, pressure and timbre, and the tuning's
  // offset from the key's equal-tempered pitch). While `expressive` is false every field holds
  // its neutral value and the sums are made exactly as without them.
  bool expressive = false;
  double tuningCents = 0.0;      // the tuned pitch of the key less key · 100
  double expressionCents = 0.0;  // per-note pitch offset
  double expressionGain = 1.0;   // per-note amplitude factor
  float notePressure = -1.0f;    // 0…1, or < 0: the channel's pressure
  float noteTimbre = -1.0f;      // 0…1, or < 0: the mod wheel
  SampleSlot sampleSlots[kLayerCount];
  SynthSlot synthSlots[kLayerCount];
};

// Whether any of the voice's own expression differs from neutral.
inline bool hasExpression(const Voice& v) {
  return v.tuningCents != 0.0 || v.expressionCents != 0.0 || v.expressionGain != 1.0 || v.notePressure >= 0.0f ||
         v.noteTimbre >= 0.0f;
}

// Every expression of the voice back to neutral (a new note).
inline void resetVoiceExpression(Voice& v) {
  v.expressive = false;
  v.tuningCents = 0.0;
  v.expressionCents = 0.0;
  v.expressionGain = 1.0;
  v.notePressure = -1.0f;
  v.noteTimbre = -1.0f;
}

// The loudest amplitude-envelope level (Q30) over the voice's active slots, 0 when none.
inline q30 loudestSlotLevel(const Voice& v) {
  q30 loudest = 0;
  for (int l = 0; l < kLayerCount; ++l) {
    if (v.sampleSlots[l].active && v.sampleSlots[l].ampEnv.level > loudest) loudest = v.sampleSlots[l].ampEnv.level;
    if (v.synthSlots[l].active && v.synthSlots[l].ampEnv.level > loudest) loudest = v.synthSlots[l].ampEnv.level;
  }
  return loudest;
}

inline bool anySlotActive(const Voice& v) {
  for (int l = 0; l < kLayerCount; ++l) {
    if (v.sampleSlots[l].active || v.synthSlots[l].active) return true;
  }
  return false;
}

// The same over the layers whose bits are set (the others' slots are known to be inactive).
inline bool anySlotActive(const Voice& v, unsigned layers) {
  for (; layers != 0; layers &= layers - 1) {
    const int l = __builtin_ctz(layers);
    if (v.sampleSlots[l].active || v.synthSlots[l].active) return true;
  }
  return false;
}

}  // namespace velkor
