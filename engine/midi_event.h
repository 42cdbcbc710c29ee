// One timed event as the shells hand it to the engine: a MIDI message, or a per-note
// expression (status 0) addressed to the voices of one channel and key.
#pragma once

#include <cstdint>

namespace velkor {

// What a per-note expression sets on the voices it reaches (see QzEngine::setNoteExpression).
enum class NoteExpression : uint8_t {
  kNone = 0,
  kPitch,     // pitch offset in semitones (fractions allowed), added to every other pitch source
  kVolume,    // linear amplitude factor, 0…4 (1: unchanged)
  kPressure,  // 0…1: the voice's own pressure on the program's pressure routes
  kTimbre,    // 0…1: the voice's own mod wheel on the program's mod wheel filter route (CC 74)
};

constexpr uint8_t kAllKeys = 0xFF;  // data2 of an expression event: every key of the channel

struct MidiEvent {
  int32_t sampleOffset = 0;  // host samples from the start of the block
  uint8_t status = 0;        // 0 with expression set
  uint8_t data1 = 0;         // expression: the channel 0…15
  uint8_t data2 = 0;         // expression: the key 0…127, or kAllKeys
  NoteExpression expression = NoteExpression::kNone;
  float value = 0.0f;        // expression: the value, in the kind's unit
};

// A per-note expression event for key (0…127) of channel (0…15), or for every key of the
// channel with key −1; scheduled with the block's MIDI at sampleOffset.
inline MidiEvent noteExpressionEvent(int32_t sampleOffset, NoteExpression kind, int channel, int key,
                                     float value) {
  MidiEvent event;
  event.sampleOffset = sampleOffset;
  event.data1 = static_cast<uint8_t>(channel & 0x0F);
  event.data2 = key >= 0 && key < 128 ? static_cast<uint8_t>(key) : kAllKeys;
  event.expression = kind;
  event.value = value;
  return event;
}

}  // namespace velkor
