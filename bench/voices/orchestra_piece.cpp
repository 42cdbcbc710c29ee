// The orchestral piece: every beat a chord of twelve notes over four octaves, held for three
// beats (so three chords overlap, and their releases add more), and a melody above it in eighths.
#include "bench/voices/orchestra_piece.h"

#include <algorithm>
#include <array>

namespace velkor {

namespace {

constexpr double kBeat = 0.5;  // 120 BPM
constexpr int kBars = 30;

void note(std::vector<ScoreEvent>& events, double at, double length, int key, int velocity) {
  events.push_back({at, 0x90, static_cast<uint8_t>(key), static_cast<uint8_t>(std::clamp(velocity, 1, 127))});
  events.push_back({at + length, 0x80, static_cast<uint8_t>(key), 0});
}

void sortScore(std::vector<ScoreEvent>& events) {
  std::stable_sort(events.begin(), events.end(), [](const ScoreEvent& a, const ScoreEvent& b) {
    if (a.seconds != b.seconds) return a.seconds < b.seconds;
    return (a.status & 0xF0) == 0x80 && (b.status & 0xF0) != 0x80;
  });
}

}  // namespace

std::vector<ScoreEvent> orchestraPiece() {
  // Root, third and fifth of each bar's chord (C Am F G Em Am Dm G) in the bass octave.
  static constexpr std::array<std::array<int, 3>, 8> kChords = {{
      {36, 40, 43}, {33, 36, 40}, {29, 33, 36}, {31, 35, 38},
      {28, 31, 35}, {33, 36, 40}, {26, 29, 33}, {31, 35, 38},
  }};
  static constexpr std::array<int, 8> kMelody = {16, 19, 17, 16, 12, 14, 16, 19};
  std::vector<ScoreEvent> events;
  for (int bar = 0; bar < kBars; ++bar) {
    const auto& chord = kChords[static_cast<size_t>(bar % 8)];
    for (int beat = 0; beat < 4; ++beat) {
      const double at = (bar * 4 + beat) * kBeat;
      // Four octaves of the chord, the voicing shifted a step each beat.
      for (int octave = 0; octave < 4; ++octave) {
        for (int i = 0; i < 3; ++i) {
          const int key = chord[static_cast<size_t>((i + beat) % 3)] + 12 * octave + (i + beat >= 3 ? 12 : 0);
          note(events, at, 3 * kBeat - 0.02, key, 60 + (octave * 11 + i * 7 + beat * 5 + bar) % 40);
        }
      }
      for (int half = 0; half < 2; ++half) {
        const int step = kMelody[static_cast<size_t>((beat * 2 + half + bar) % 8)];
        note(events, at + half * kBeat / 2, kBeat / 2 * 0.95, chord[0] + 48 + step, 90 + (beat * 3 + half) % 20);
      }
    }
  }
  sortScore(events);
  return events;
}

std::vector<ScoreEvent> orchestraPieceForGeneralMidi(const std::vector<ScoreEvent>& notes) {
  std::vector<ScoreEvent> events = {{0.0, 0xC0, 40, 0}, {0.0, 0xC1, 61, 0}, {0.0, 0xC2, 52, 0}};
  for (const ScoreEvent& e : notes) {
    for (uint8_t channel = 0; channel < 3; ++channel) {
      events.push_back({e.seconds, static_cast<uint8_t>((e.status & 0xF0) | channel), e.data1, e.data2});
    }
  }
  return events;
}

}  // namespace velkor
