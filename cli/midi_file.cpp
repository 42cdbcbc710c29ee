// Standard MIDI File reading and writing.
#include "cli/midi_file.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace velkor {
namespace {

// One event of one track before the tempo map turns ticks into seconds.
// status 0 marks a track's end.
struct TickEvent {
  uint64_t tick = 0;
  int track = 0;
  size_t order = 0;
  bool isTempo = false;
  uint32_t microsPerQuarter = 0;
  uint8_t status = 0;
  uint8_t data1 = 0;
  uint8_t data2 = 0;
};

uint32_t readBig(const uint8_t* p, int bytes) {
  uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v = v << 8 | p[i];
  return v;
}

class TrackReader {
 public:
  TrackReader(const uint8_t* data, size_t size) : p_(data), end_(data + size) {}

  bool atEnd() const { return p_ >= end_; }
  size_t remaining() const { return static_cast<size_t>(end_ - p_); }

  bool byte(uint8_t& b) {
    if (p_ >= end_) return false;
    b = *p_++;
    return true;
  }

  // A variable-length quantity of at most four bytes (28 bits).
  bool varLength(uint32_t& v, std::string& error) {
    v = 0;
    for (int i = 0; i < 4; ++i) {
      uint8_t b = 0;
      if (!byte(b)) {
        error = "truncated track (variable-length number runs past the end)";
        return false;
      }
      v = v << 7 | (b & 0x7F);
      if ((b & 0x80) == 0) return true;
    }
    error = "malformed variable-length number (more than four bytes)";
    return false;
  }

  bool skip(uint32_t bytes) {
    if (bytes > remaining()) return false;
    p_ += bytes;
    return true;
  }

  const uint8_t* position() const { return p_; }

 private:
  const uint8_t* p_;
  const uint8_t* end_;
};

int dataBytesOf(uint8_t status) {
  const int kind = status & 0xF0;
  return kind == 0xC0 || kind == 0xD0 ? 1 : 2;
}

bool readTrack(const uint8_t* data, size_t size, int track, std::vector<TickEvent>& events,
               std::string& error) {
  TrackReader in(data, size);
  uint64_t tick = 0;
  uint8_t running = 0;
  const auto fail = [&](const char* what) {
    char text[160];
    std::snprintf(text, sizeof text, "track %d: %s", track + 1, what);
    error = text;
    return false;
  };
  while (!in.atEnd()) {
    uint32_t delta = 0;
    std::string vlqError;
    if (!in.varLength(delta, vlqError)) return fail(vlqError.c_str());
    tick += delta;
    uint8_t first = 0;
    if (!in.byte(first)) return fail("truncated track (event missing after its time)");
    if (first == 0xFF) {
      uint8_t type = 0;
      uint32_t length = 0;
      if (!in.byte(type)) return fail("truncated track (meta event)");
      if (!in.varLength(length, vlqError)) return fail(vlqError.c_str());
      if (length > in.remaining()) return fail("meta event length runs past the end of the track");
      const uint8_t* body = in.position();
      in.skip(length);
      if (type == 0x2F) {  // end of track: its time counts towards the file's length
        TickEvent e;
        e.tick = tick;
        e.track = track;
        e.order = events.size();
        events.push_back(e);
        return true;
      }
      if (type == 0x51) {
        if (length != 3) return fail("tempo event with a length other than 3");
        const uint32_t micros = readBig(body, 3);
        if (micros == 0) return fail("tempo of 0 microseconds per quarter note");
        TickEvent e;
        e.tick = tick;
        e.track = track;
        e.order = events.size();
        e.isTempo = true;
        e.microsPerQuarter = micros;
        events.push_back(e);
      }
      continue;
    }
    if (first == 0xF0 || first == 0xF7) {
      uint32_t length = 0;
      if (!in.varLength(length, vlqError)) return fail(vlqError.c_str());
      if (!in.skip(length)) return fail("system exclusive length runs past the end of the track");
      continue;
    }
    if (first >= 0xF1) return fail("system message that has no place in a file");
    uint8_t status = first;
    uint8_t d1 = 0;
    if (first < 0x80) {
      if (running == 0) return fail("data byte without a status byte");
      status = running;
      d1 = first;
    } else {
      running = first;
      if (!in.byte(d1)) return fail("truncated track (channel message)");
    }
    uint8_t d2 = 0;
    if (dataBytesOf(status) == 2 && !in.byte(d2)) return fail("truncated track (channel message)");
    if (d1 >= 0x80 || d2 >= 0x80) return fail("channel message with a data byte above 127");
    TickEvent e;
    e.tick = tick;
    e.track = track;
    e.order = events.size();
    e.status = status;
    e.data1 = d1;
    e.data2 = d2;
    events.push_back(e);
  }
  return true;  // a track may end without its end-of-track event
}

}  // namespace

double MidiFile::tempoAt(double seconds) const {
  double bpm = 120.0;
  for (const TempoPoint& t : tempoMap) {
    if (t.seconds > seconds) break;
    bpm = t.bpm;
  }
  return bpm;
}

bool parseMidiFile(const uint8_t* data, size_t size, MidiFile& out, std::string& error) {
  out = MidiFile{};
  if (size < 14 || readBig(data, 4) != 0x4D546864) {  // "MThd"
    error = "not a Standard MIDI File (no MThd header)";
    return false;
  }
  const uint32_t headerLength = readBig(data + 4, 4);
  if (headerLength < 6 || headerLength > size - 8) {
    error = "bad MIDI header length";
    return false;
  }
  const int format = static_cast<int>(readBig(data + 8, 2));
  const int declaredTracks = static_cast<int>(readBig(data + 10, 2));
  const uint32_t division = readBig(data + 12, 2);
  if (format > 1) {
    error = "MIDI file format " + std::to_string(format) + " is not supported (only 0 and 1)";
    return false;
  }
  if (declaredTracks == 0 || (format == 0 && declaredTracks != 1)) {
    error = "MIDI header declares " + std::to_string(declaredTracks) + " tracks for format " +
            std::to_string(format);
    return false;
  }
  // Seconds per tick for SMPTE division; metrical division depends on the tempo.
  double smpteSecondsPerTick = 0.0;
  int ticksPerQuarter = 0;
  if (division & 0x8000) {
    const int fps = -static_cast<int8_t>(division >> 8);
    const int ticksPerFrame = static_cast<int>(division & 0xFF);
    if ((fps != 24 && fps != 25 && fps != 29 && fps != 30) || ticksPerFrame == 0) {
      error = "bad SMPTE time division";
      return false;
    }
    smpteSecondsPerTick = 1.0 / ((fps == 29 ? 29.97 : fps) * ticksPerFrame);
  } else {
    ticksPerQuarter = static_cast<int>(division);
    if (ticksPerQuarter == 0) {
      error = "time division of 0 ticks per quarter note";
      return false;
    }
  }

  std::vector<TickEvent> events;
  size_t pos = 8 + headerLength;
  int tracks = 0;
  while (tracks < declaredTracks) {
    if (size - pos < 8) {
      error = "file ends after " + std::to_string(tracks) + " of " +
              std::to_string(declaredTracks) + " tracks";
      return false;
    }
    const uint32_t id = readBig(data + pos, 4);
    const uint32_t length = readBig(data + pos + 4, 4);
    pos += 8;
    if (length > size - pos) {
      error = "chunk length " + std::to_string(length) + " runs past the end of the file (truncated track)";
      return false;
    }
    if (id == 0x4D54726B) {  // "MTrk"
      if (!readTrack(data + pos, length, tracks, events, error)) return false;
      ++tracks;
    }  // chunks of other types are skipped
    pos += length;
  }
  out.format = format;
  out.trackCount = tracks;

  std::stable_sort(events.begin(), events.end(), [](const TickEvent& a, const TickEvent& b) {
    if (a.tick != b.tick) return a.tick < b.tick;
    return a.track < b.track;
  });
  // Walk the merged list once, accumulating seconds through each tempo segment.
  double seconds = 0.0;
  uint64_t lastTick = 0;
  double secondsPerTick = ticksPerQuarter > 0 ? 0.5 / ticksPerQuarter : smpteSecondsPerTick;
  out.tempoMap.push_back({0.0, 120.0});
  for (const TickEvent& e : events) {
    seconds += static_cast<double>(e.tick - lastTick) * secondsPerTick;
    lastTick = e.tick;
    if (seconds > kMaxMidiFileSeconds) {
      error = "MIDI file lasts longer than one hour";
      return false;
    }
    if (e.isTempo) {
      const double bpm = 60000000.0 / e.microsPerQuarter;
      if (ticksPerQuarter > 0) secondsPerTick = e.microsPerQuarter / 1e6 / ticksPerQuarter;
      if (out.tempoMap.back().seconds == seconds) {
        out.tempoMap.back().bpm = bpm;
      } else {
        out.tempoMap.push_back({seconds, bpm});
      }
      continue;
    }
    if (e.status != 0) out.messages.push_back({seconds, e.status, e.data1, e.data2});
  }
  out.lengthSeconds = seconds;
  return true;
}

// ---- writer ----

MidiFileWriter::MidiFileWriter(int format, int ticksPerQuarter)
    : format_(format), ticksPerQuarter_(ticksPerQuarter) {}

void MidiFileWriter::beginTrack() {
  tracks_.emplace_back();
  lastTick_ = 0;
  runningStatus_ = 0;
}

void MidiFileWriter::varLength(uint32_t value) {
  uint8_t groups[5];
  int count = 0;
  do {
    groups[count++] = static_cast<uint8_t>(value & 0x7F);
    value >>= 7;
  } while (value != 0);
  std::vector<uint8_t>& t = tracks_.back();
  while (count > 1) t.push_back(static_cast<uint8_t>(groups[--count] | 0x80));
  t.push_back(groups[0]);
}

void MidiFileWriter::delta(uint32_t tick) {
  if (tick < lastTick_) tick = lastTick_;  // out-of-order times are moved to the last one
  varLength(tick - lastTick_);
  lastTick_ = tick;
}

// Meta events end running status for strict readers; the next channel message restates it.
void MidiFileWriter::meta(uint32_t tick, uint8_t type, const std::vector<uint8_t>& body) {
  delta(tick);
  tracks_.back().insert(tracks_.back().end(), {0xFF, type});
  varLength(static_cast<uint32_t>(body.size()));
  tracks_.back().insert(tracks_.back().end(), body.begin(), body.end());
  runningStatus_ = 0;
}

void MidiFileWriter::tempo(uint32_t tick, double bpm) {
  const uint32_t micros = static_cast<uint32_t>(std::lround(60000000.0 / bpm));
  meta(tick, 0x51, {static_cast<uint8_t>(micros >> 16), static_cast<uint8_t>(micros >> 8),
                    static_cast<uint8_t>(micros)});
}

void MidiFileWriter::trackName(uint32_t tick, const std::string& name) {
  meta(tick, 0x03, std::vector<uint8_t>(name.begin(), name.end()));
}

void MidiFileWriter::message(uint32_t tick, uint8_t status, uint8_t data1, uint8_t data2) {
  delta(tick);
  std::vector<uint8_t>& t = tracks_.back();
  if (status != runningStatus_) t.push_back(status);
  runningStatus_ = status;
  t.push_back(data1);
  if (dataBytesOf(status) == 2) t.push_back(data2);
}

void MidiFileWriter::endTrack(uint32_t tick) { meta(tick, 0x2F, {}); }

std::vector<uint8_t> MidiFileWriter::bytes() const {
  std::vector<uint8_t> out = {'M', 'T', 'h', 'd', 0, 0, 0, 6};
  const auto put16 = [&](int v) {
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
  };
  put16(format_);
  put16(static_cast<int>(tracks_.size()));
  put16(ticksPerQuarter_);
  for (const std::vector<uint8_t>& t : tracks_) {
    out.insert(out.end(), {'M', 'T', 'r', 'k'});
    const uint32_t n = static_cast<uint32_t>(t.size());
    out.insert(out.end(), {static_cast<uint8_t>(n >> 24), static_cast<uint8_t>(n >> 16),
                           static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n)});
    out.insert(out.end(), t.begin(), t.end());
  }
  return out;
}

}  // namespace velkor
