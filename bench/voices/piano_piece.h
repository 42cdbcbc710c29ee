// A benchmark score: a two-handed piano piece of 30 bars at 120 BPM (one minute) with the
// sustain pedal changed every bar, as timed MIDI messages, and the same piece as a Standard
// MIDI File for other players.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace velkor {

struct ScoreEvent {
  double seconds = 0.0;
  uint8_t status = 0;
  uint8_t data1 = 0;
  uint8_t data2 = 0;
};

// The piece, in time order (note-offs before note-ons at the same time).
std::vector<ScoreEvent> pianoPiece();

// Writes the events as a type-0 MIDI file at 120 BPM; false when the file cannot be written.
bool writeMidiFile(const std::vector<ScoreEvent>& events, const std::string& path);

}  // namespace velkor
