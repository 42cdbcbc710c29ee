// A dense benchmark score: strings, brass and choir playing the same sustained chords and
// a melody, 30 bars at 120 BPM, more than 64 notes sounding at once through the releases.
#pragma once

#include <vector>

#include "bench/voices/piano_piece.h"

namespace velkor {

// The notes on channel 1, in time order (note-offs before note-ons at the same time): Velkor
// plays each note with one program that layers the three sections.
std::vector<ScoreEvent> orchestraPiece();

// The same notes for a General MIDI player: each note on channel 1 (violin, GM 41), channel 2
// (brass section, GM 62) and channel 3 (choir aahs, GM 53), with their program changes first.
std::vector<ScoreEvent> orchestraPieceForGeneralMidi(const std::vector<ScoreEvent>& notes);

}  // namespace velkor
