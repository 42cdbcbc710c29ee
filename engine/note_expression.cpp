// Per-note expression: a value set on the voices of one channel and key, which their next tick
// takes into its modulation sums (engine/modulation.cpp) in place of the shared values.
#include <algorithm>
#include <cmath>

#include "engine/qz_engine.h"

namespace velkor {

namespace {

constexpr float kMaxPitchSemitones = 128.0f;
constexpr float kMaxVolume = 4.0f;

float clampedUnit(float value) { return std::clamp(value, 0.0f, 1.0f); }

}  // namespace

void QzEngine::setVoiceExpression(Voice& voice, NoteExpression kind, float value) {
  const bool neutral = std::isnan(value);
  switch (kind) {
    case NoteExpression::kPitch:
      voice.expressionCents =
          neutral ? 0.0 : static_cast<double>(std::clamp(value, -kMaxPitchSemitones, kMaxPitchSemitones)) * 100.0;
      break;
    case NoteExpression::kVolume:
      voice.expressionGain = neutral ? 1.0 : static_cast<double>(std::clamp(value, 0.0f, kMaxVolume));
      break;
    case NoteExpression::kPressure:
      voice.notePressure = neutral ? -1.0f : clampedUnit(value);
      break;
    case NoteExpression::kTimbre:
      voice.noteTimbre = neutral ? -1.0f : clampedUnit(value);
      break;
    default:
      return;
  }
  voice.expressive = hasExpression(voice);
  // The voice's sums changed: its next tick takes the full update, not the steady shortcut.
  voice.modGeneration = 0;
}

void QzEngine::setNoteExpression(NoteExpression kind, int channel, int key, float value) {
  for (int v = 0; v < voiceEnd_; ++v) {
    Voice& voice = voices[v];
    if (!voice.active || voice.channel != channel) continue;
    if (key < 0 ? !(voice.gate || voice.sustained) : voice.note != key) continue;
    setVoiceExpression(voice, kind, value);
  }
}

}  // namespace velkor
