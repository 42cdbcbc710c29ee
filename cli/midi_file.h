// Standard MIDI Files: a reader (formats 0, 1 and 2, running status, tempo map, metrical and
// SMPTE division) that turns a file into channel messages on a time line in seconds, repairing
// the damage other players forgive, and a small writer for tools and tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace velkor {

struct TimedMidiMessage {
  double seconds = 0.0;
  uint8_t status = 0;  // a channel message, 0x80–0xEF
  uint8_t data1 = 0;
  uint8_t data2 = 0;
};

struct TempoPoint {
  double seconds = 0.0;
  double bpm = 120.0;
};

struct MidiFile {
  int format = 0;
  int trackCount = 0;
  std::vector<TimedMidiMessage> messages;  // in time order; ties keep track, then file order
  std::vector<TempoPoint> tempoMap;        // starts at 0 s; 120 BPM unless the file says
  double lengthSeconds = 0.0;              // time of the last event of any kind
  // One line per kind of damage that was repaired (broken or stray bytes, tracks cut short,
  // bad tempos, a wrong track count, format 2, division 0); empty for a sound file.
  std::vector<std::string> warnings;

  // The tempo in force at a time.
  double tempoAt(double seconds) const;
};

constexpr double kMaxMidiFileSeconds = 3600.0;  // longer files are refused

// Parses size bytes. What is not a MIDI file (no header, an unknown format or SMPTE rate, no
// tracks, longer than kMaxMidiFileSeconds) returns false with a one-line reason in error; out is
// then unspecified. Damage inside the tracks is repaired and listed in out.warnings.
bool parseMidiFile(const uint8_t* data, size_t size, MidiFile& out, std::string& error);

// Builds a file track by track. Times are in ticks from the track start, events added in
// time order.
class MidiFileWriter {
 public:
  MidiFileWriter(int format, int ticksPerQuarter);

  void beginTrack();
  void tempo(uint32_t tick, double bpm);
  void trackName(uint32_t tick, const std::string& name);
  void message(uint32_t tick, uint8_t status, uint8_t data1, uint8_t data2 = 0);
  void endTrack(uint32_t tick);

  // The whole file; the writer uses running status.
  std::vector<uint8_t> bytes() const;

 private:
  void delta(uint32_t tick);
  void varLength(uint32_t value);
  void meta(uint32_t tick, uint8_t type, const std::vector<uint8_t>& body);

  int format_;
  int ticksPerQuarter_;
  std::vector<std::vector<uint8_t>> tracks_;
  uint32_t lastTick_ = 0;
  uint8_t runningStatus_ = 0;
};

}  // namespace velkor
