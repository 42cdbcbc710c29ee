// The piano piece: the left hand plays broken chords in eighths over an eight-bar progression,
// the right hand a melody in quarters and eighths with chords on the first and third beats; the pedal
// is lifted just before each bar line and pressed again just after it.
#include "bench/voices/piano_piece.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace velkor {

namespace {

constexpr double kBeat = 0.5;  // 120 BPM
constexpr int kBars = 30;
constexpr double kBar = 4 * kBeat;

void note(std::vector<ScoreEvent>& events, double at, double length, int key, int velocity) {
  events.push_back({at, 0x90, static_cast<uint8_t>(key), static_cast<uint8_t>(std::clamp(velocity, 1, 127))});
  events.push_back({at + length, 0x80, static_cast<uint8_t>(key), 0});
}

}  // namespace

std::vector<ScoreEvent> pianoPiece() {
  // Root, third and fifth of each bar's chord (C Am F G Em Am Dm G), as keys of the bass octave.
  static constexpr std::array<std::array<int, 3>, 8> kChords = {{
      {36, 40, 43}, {33, 36, 40}, {29, 33, 36}, {31, 35, 38},
      {28, 31, 35}, {33, 36, 40}, {26, 29, 33}, {31, 35, 38},
  }};
  // Melody steps above the chord root, eight per bar (quarters where the next step repeats -1).
  static constexpr std::array<int, 8> kMelody = {16, -1, 19, 17, 16, -1, 12, 14};
  std::vector<ScoreEvent> events;
  for (int bar = 0; bar < kBars; ++bar) {
    const double t0 = bar * kBar;
    const auto& chord = kChords[static_cast<size_t>(bar % 8)];
    // Left hand: root, fifth, octave, tenth, then down again, in eighths.
    const std::array<int, 8> pattern = {chord[0], chord[2], chord[0] + 12, chord[1] + 12,
                                        chord[2] + 12, chord[0] + 12, chord[2], chord[1] + 12};
    for (int i = 0; i < 8; ++i) {
      note(events, t0 + i * kBeat / 2, kBeat / 2 * 0.9, pattern[static_cast<size_t>(i)] + 12, 58 + (i * 7 + bar * 3) % 24);
    }
    // Right hand: a chord on the first beat and the melody over two octaves.
    for (int k : chord) {
      note(events, t0, kBeat * 1.8, k + 36, 70 + bar % 12);
      note(events, t0 + 2 * kBeat, kBeat * 1.8, k + 24, 62 + bar % 9);
    }
    const int lift = (bar / 4) % 2 == 0 ? 0 : 5;
    for (int i = 0; i < 8; ++i) {
      const int step = kMelody[static_cast<size_t>(i)];
      if (step < 0) continue;
      const double length = i + 1 < 8 && kMelody[static_cast<size_t>(i + 1)] < 0 ? kBeat * 0.95 : kBeat / 2 * 0.9;
      note(events, t0 + i * kBeat / 2, length, chord[0] + 36 + step + lift, 80 + (i * 5 + bar) % 30);
    }
    // The pedal: up just before the bar line, down just after it.
    events.push_back({t0 + 0.03, 0xB0, 64, 127});
    events.push_back({t0 + kBar - 0.02, 0xB0, 64, 0});
  }
  std::stable_sort(events.begin(), events.end(), [](const ScoreEvent& a, const ScoreEvent& b) {
    if (a.seconds != b.seconds) return a.seconds < b.seconds;
    return (a.status & 0xF0) == 0x80 && (b.status & 0xF0) != 0x80;
  });
  return events;
}

bool writeMidiFile(const std::vector<ScoreEvent>& events, const std::string& path) {
  constexpr int kDivision = 480;  // ticks per quarter; 960 ticks per second at 120 BPM
  std::vector<uint8_t> track = {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20};  // 500000 µs per quarter
  auto variable = [&](uint32_t v) {
    uint8_t bytes[5];
    int n = 0;
    do {
      bytes[n++] = static_cast<uint8_t>(v & 0x7F);
      v >>= 7;
    } while (v != 0);
    while (n > 1) track.push_back(static_cast<uint8_t>(bytes[--n] | 0x80));
    track.push_back(bytes[0]);
  };
  uint32_t last = 0;
  for (const ScoreEvent& e : events) {
    const auto tick = static_cast<uint32_t>(e.seconds * 2.0 * kDivision + 0.5);
    variable(tick - std::min(tick, last));
    last = std::max(tick, last);
    const uint8_t kind = e.status & 0xF0;
    if (kind == 0xC0 || kind == 0xD0) {
      track.insert(track.end(), {e.status, e.data1});  // program change and pressure: one data byte
    } else {
      track.insert(track.end(), {e.status, e.data1, e.data2});
    }
  }
  track.insert(track.end(), {0x00, 0xFF, 0x2F, 0x00});
  std::vector<uint8_t> file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, kDivision >> 8, kDivision & 0xFF,
                               'M', 'T', 'r', 'k'};
  const auto size = static_cast<uint32_t>(track.size());
  file.insert(file.end(), {static_cast<uint8_t>(size >> 24), static_cast<uint8_t>(size >> 16),
                           static_cast<uint8_t>(size >> 8), static_cast<uint8_t>(size)});
  file.insert(file.end(), track.begin(), track.end());
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool ok = std::fwrite(file.data(), 1, file.size(), f) == file.size();
  return std::fclose(f) == 0 && ok;
}

}  // namespace velkor
