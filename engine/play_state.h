// The engine's performance state: controller values from MIDI, the sustain pedal, the stack of
// held keys for Mono and Legato, the glide origin, the vector-LFO phase, and the envelope
// coefficients of the eight layers, refreshed once per block.
#pragma once

#include <cstdint>

#include "engine/envelope.h"
#include "params/param_rows.h"

namespace velkor {

constexpr int kMonoStackSize = 16;

struct PlayState {
  float bend = 0.0f;        // −1…+1
  float modWheel = 0.0f;    // CC 1
  float pressure = 0.0f;    // CC 2 and channel pressure
  float volumeCc = 1.0f;    // CC 7
  float expression = 1.0f;  // CC 11
  float ccPan = 0.0f;       // CC 10, −1…+1
  bool sustainDown = false;
  int32_t monoStack[kMonoStackSize] = {};  // held keys, oldest first
  int monoCount = 0;
  uint32_t vectorPhase = 0;
  float lastNote = 60.0f;   // the note most recently started: the glide origin
  LayerEnvelopeCoefficients envelopes[kLayerCount];
  // Per block: each layer's cutoff as semitones above 8.1758 Hz, 12·log2(cut / 8.1758), for
  // the sample filter and the synthesis filter.
  double sampleCutoffSemitones[kLayerCount] = {};
  double synthCutoffSemitones[kLayerCount] = {};
  // The vector gains of layers 1–4 for vectorGainsPhase; valid until the next block.
  double vectorGains[4] = {1.0, 1.0, 1.0, 1.0};
  uint32_t vectorGainsPhase = 0;
  bool vectorGainsValid = false;

  void clearMonoStack() { monoCount = 0; }

  // Removes the first occurrence of note; returns whether it was there.
  bool removeFromMonoStack(int32_t note) {
    for (int i = 0; i < monoCount; ++i) {
      if (monoStack[i] != note) continue;
      for (int j = i + 1; j < monoCount; ++j) monoStack[j - 1] = monoStack[j];
      --monoCount;
      return true;
    }
    return false;
  }

  // Moves note to the top; a full stack is left unchanged.
  void pushOnMonoStack(int32_t note) {
    if (monoCount >= kMonoStackSize) return;
    removeFromMonoStack(note);
    monoStack[monoCount++] = note;
  }
};

}  // namespace velkor
