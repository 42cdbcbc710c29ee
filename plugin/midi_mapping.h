// How host-side note events, mapped controllers and the host tempo become engine input: the
// rules both shells share, kept free of any plug-in ABI.
#pragma once

#include <cstdint>
#include <optional>

#include "engine/midi_event.h"

namespace velkor {

// Host parameters 100000 + n carry MIDI controller n (0–127), pitch bend (128) and channel
// pressure (129); hosts map their controller input onto them.
constexpr int kMidiMappingFirstId = 100000;
constexpr int kMidiMappingCount = 130;
constexpr int kPitchBendMapping = 128;
constexpr int kPressureMapping = 129;
constexpr double kDefaultTempo = 120.0;

// The mapping parameter n's host id, and back (−1 for an id that is not one of them).
constexpr int midiMappingId(int n) { return kMidiMappingFirstId + n; }
constexpr int midiMappingIndex(int64_t id) {
  return id >= kMidiMappingFirstId && id < kMidiMappingFirstId + kMidiMappingCount
             ? static_cast<int>(id - kMidiMappingFirstId)
             : -1;
}

// Note-on at offset: status 0x90 | (channel & 15), velocity 0–1 as max(1, round(v · 127)) so
// that a soft note never becomes a note-off. Keys outside 0–127 give no event.
std::optional<MidiEvent> noteOnEvent(int32_t offset, int channel, int key, float velocity);
// Note-off at offset: 0x80 | (channel & 15), velocity byte 0. Keys outside 0–127 give no event.
std::optional<MidiEvent> noteOffEvent(int32_t offset, int channel, int key);
// Mapping parameter n (0–129) at normalized value 0–1, on channel 1: control change n with
// round(v · 127); pitch bend with d = round(v · 16383) split into 7-bit halves (0.5 → 8192);
// channel pressure with round(v · 127). Values are clamped to [0, 1] first (NaN reads as 0).
std::optional<MidiEvent> mappedControllerEvent(int32_t offset, int n, double value);

// The tempo the engine gets: the host's when it says it is valid and it is a positive finite
// number, else 120 BPM.
double blockTempo(bool hostTempoValid, double hostTempo);

}  // namespace velkor
