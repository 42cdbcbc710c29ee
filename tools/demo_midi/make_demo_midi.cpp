// Writes tests/data/demo.mid: an eight-bar phrase in A minor for the render demo and the
// render tests. Track 1 holds the tempo map (100 BPM, 132 BPM from bar 5, 84 BPM for the last
// bar), track 2 the chords with sustain pedal, track 3 the melody with a touch of pitch bend
// and mod wheel, track 4 the bass, so notes span the keyboard from A0 to C7.
// Usage: make-demo-midi OUT.mid
#include <algorithm>
#include <cstdio>
#include <vector>

#include "cli/midi_file.h"

namespace {

using velkor::MidiFileWriter;

constexpr int kTpq = 480;
constexpr uint32_t kBar = 4 * kTpq;

struct Note {
  uint32_t start;   // ticks
  uint32_t length;  // ticks
  uint8_t key;
  uint8_t velocity;
};

// Note-ons and note-offs of a list, in time order, on one channel.
void writeNotes(MidiFileWriter& w, std::vector<Note> notes, uint8_t channel,
                const std::vector<std::pair<uint32_t, std::vector<uint8_t>>>& extra) {
  struct Ev {
    uint32_t tick;
    int order;  // note-offs before note-ons at the same tick
    uint8_t status, d1, d2;
  };
  std::vector<Ev> evs;
  for (const Note& n : notes) {
    evs.push_back({n.start, 1, static_cast<uint8_t>(0x90 | channel), n.key, n.velocity});
    evs.push_back({n.start + n.length, 0, static_cast<uint8_t>(0x80 | channel), n.key, 64});
  }
  for (const auto& [tick, bytes] : extra) {
    evs.push_back({tick, 2, static_cast<uint8_t>(bytes[0] | channel), bytes[1], bytes.size() > 2 ? bytes[2] : uint8_t{0}});
  }
  std::stable_sort(evs.begin(), evs.end(), [](const Ev& a, const Ev& b) {
    return a.tick != b.tick ? a.tick < b.tick : a.order < b.order;
  });
  for (const Ev& e : evs) w.message(e.tick, e.status, e.d1, e.d2);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make-demo-midi OUT.mid\n");
    return 2;
  }
  MidiFileWriter w(1, kTpq);

  w.beginTrack();
  w.trackName(0, "Velkor demo");
  w.tempo(0, 100.0);
  w.tempo(4 * kBar, 132.0);
  w.tempo(7 * kBar, 84.0);
  w.endTrack(8 * kBar + kTpq);

  // Chords: Am F C G | Am F G Am, one per bar, the pedal lifted and pressed at each change.
  const uint8_t chords[8][4] = {{57, 60, 64, 69}, {53, 57, 60, 65}, {55, 60, 64, 67}, {55, 59, 62, 67},
                                {57, 60, 64, 72}, {53, 57, 65, 69}, {55, 59, 62, 71}, {57, 64, 69, 72}};
  std::vector<Note> chordNotes;
  std::vector<std::pair<uint32_t, std::vector<uint8_t>>> pedal;
  for (int bar = 0; bar < 8; ++bar) {
    const uint32_t length = bar == 7 ? kBar : kBar - kTpq / 8;
    for (int i = 0; i < 4; ++i) {
      chordNotes.push_back({bar * kBar + static_cast<uint32_t>(i) * 12, length, chords[bar][i],
                            static_cast<uint8_t>(70 + 6 * (bar % 2))});
    }
    pedal.push_back({bar * kBar, {0xB0, 64, 0}});
    pedal.push_back({bar * kBar + 20, {0xB0, 64, 127}});
  }
  pedal.push_back({8 * kBar - 1, {0xB0, 64, 0}});
  w.beginTrack();
  w.trackName(0, "Chords");
  w.message(0, 0xC0, 0);
  writeNotes(w, chordNotes, 0, pedal);
  w.endTrack(8 * kBar + kTpq);

  // Melody: eighths and quarters over two octaves, climbing to C7 in bar 7.
  const int8_t melody[][3] = {  // {eighth index in bar, eighths long, key}
      {0, 2, 76}, {2, 1, 74}, {3, 1, 72}, {4, 3, 71}, {7, 1, 72},
      {0, 2, 72}, {2, 2, 77}, {4, 2, 76}, {6, 2, 74},
      {0, 3, 79}, {3, 1, 76}, {4, 2, 84}, {6, 2, 79},
      {0, 2, 83}, {2, 2, 81}, {4, 4, 79},
      {0, 1, 81}, {1, 1, 84}, {2, 1, 88}, {3, 1, 93}, {4, 2, 91}, {6, 2, 88},
      {0, 1, 89}, {1, 1, 88}, {2, 1, 86}, {3, 1, 84}, {4, 2, 81}, {6, 2, 77},
      {0, 1, 86}, {1, 1, 91}, {2, 2, 96}, {4, 2, 95}, {6, 2, 91},
      {0, 8, 93}};
  const int barOf[] = {0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3,
                       4, 4, 4, 4, 4, 4, 5, 5, 5, 5, 5, 5, 6, 6, 6, 6, 6, 7};
  std::vector<Note> melodyNotes;
  for (size_t i = 0; i < sizeof melody / sizeof melody[0]; ++i) {
    const uint32_t start = barOf[i] * kBar + static_cast<uint32_t>(melody[i][0]) * (kTpq / 2);
    const uint32_t length = static_cast<uint32_t>(melody[i][1]) * (kTpq / 2) - kTpq / 16;
    melodyNotes.push_back({start, length, static_cast<uint8_t>(melody[i][2]),
                           static_cast<uint8_t>(88 + (melody[i][0] == 0 ? 14 : 0))});
  }
  std::vector<std::pair<uint32_t, std::vector<uint8_t>>> expression;
  for (int step = 0; step <= 8; ++step) {  // a short bend up into the last note and back
    const int bend = 8192 + (step <= 4 ? step : 8 - step) * 256;
    expression.push_back({7 * kBar + static_cast<uint32_t>(step) * 40,
                          {0xE0, static_cast<uint8_t>(bend & 0x7F), static_cast<uint8_t>(bend >> 7)}});
  }
  for (int step = 0; step < 8; ++step) {
    expression.push_back({6 * kBar + static_cast<uint32_t>(step) * kTpq / 2, {0xB0, 1, static_cast<uint8_t>(step * 16)}});
  }
  expression.push_back({8 * kBar - 2, {0xB0, 1, 0}});
  w.beginTrack();
  w.trackName(0, "Melody");
  writeNotes(w, melodyNotes, 1, expression);
  w.endTrack(8 * kBar + kTpq);

  // Bass: roots on beats 1 and 3, the last bar on the lowest A.
  const uint8_t roots[8] = {45, 41, 36, 43, 33, 29, 31, 21};
  std::vector<Note> bassNotes;
  for (int bar = 0; bar < 8; ++bar) {
    bassNotes.push_back({bar * kBar, 2 * kTpq - kTpq / 8, roots[bar], 100});
    if (bar < 7) bassNotes.push_back({bar * kBar + 2 * kTpq, 2 * kTpq - kTpq / 8, static_cast<uint8_t>(roots[bar] + 12), 84});
  }
  bassNotes.back().length = kBar;
  w.beginTrack();
  w.trackName(0, "Bass");
  writeNotes(w, bassNotes, 2, {});
  w.endTrack(8 * kBar + kTpq);

  const std::vector<uint8_t> bytes = w.bytes();
  std::FILE* f = std::fopen(argv[1], "wb");
  if (f == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0) {
    std::fprintf(stderr, "make-demo-midi: cannot write %s\n", argv[1]);
    return 2;
  }
  return 0;
}
