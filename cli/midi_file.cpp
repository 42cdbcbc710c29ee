// Standard MIDI File reading and writing.
#include "cli/midi_file.h"

#include <algorithm>
#include <bit>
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

constexpr int kDefaultTicksPerQuarter = 480;  // taken for a division of 0, as other players do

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

  // A variable-length quantity of at most four bytes (28 bits); false when it runs past the
  // end or is longer.
  bool varLength(uint32_t& v) {
    v = 0;
    for (int i = 0; i < 4; ++i) {
      uint8_t b = 0;
      if (!byte(b)) return false;
      v = v << 7 | (b & 0x7F);
      if ((b & 0x80) == 0) return true;
    }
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

// Kinds of damage a track can show. Each is repaired as a MIDI receiver or other players
// would, and reported once per file.
enum Damage : unsigned {
  kBrokenMessage = 1u << 0,  // a status byte inside a message: dropped, resynchronised there
  kStrayData = 1u << 1,      // data bytes with no status in force: skipped
  kCutShort = 1u << 2,       // the track ends inside an event: what was read plays
  kBadTempo = 1u << 3,       // a tempo of 0 or of the wrong length: ignored
  kSystemByte = 1u << 4,     // a system message that has no place in a file: skipped
};
constexpr int kDamageKinds = 5;

struct DamageLog {
  unsigned kinds = 0;
  int firstTrack[kDamageKinds] = {};  // 1-based track where each kind was first seen

  void note(Damage kind, int track) {
    const int index = std::countr_zero(static_cast<unsigned>(kind));
    if ((kinds & kind) == 0) firstTrack[index] = track + 1;
    kinds |= kind;
  }
};

void readTrack(const uint8_t* data, size_t size, int track, std::vector<TickEvent>& events,
               DamageLog& damage) {
  TrackReader in(data, size);
  uint64_t tick = 0;
  uint8_t running = 0;
  const auto add = [&](TickEvent e) {
    e.tick = tick;
    e.track = track;
    e.order = events.size();
    events.push_back(e);
  };
  while (!in.atEnd()) {
    uint32_t delta = 0;
    uint8_t first = 0;
    if (!in.varLength(delta) || !in.byte(first)) return damage.note(kCutShort, track);
    tick += delta;
    // One event; a status byte met inside a channel message starts the next one at this tick.
    for (;;) {
      if (first == 0xFF) {
        uint8_t type = 0;
        uint32_t length = 0;
        if (!in.byte(type) || !in.varLength(length) || length > in.remaining()) {
          return damage.note(kCutShort, track);
        }
        const uint8_t* body = in.position();
        in.skip(length);
        if (type == 0x2F) return add({});  // end of track: its time counts towards the length
        if (type == 0x51) {
          const uint32_t micros = length == 3 ? readBig(body, 3) : 0;
          if (micros == 0) {
            damage.note(kBadTempo, track);
          } else {
            TickEvent e;
            e.isTempo = true;
            e.microsPerQuarter = micros;
            add(e);
          }
        }
        break;
      }
      if (first == 0xF0 || first == 0xF7) {
        uint32_t length = 0;
        if (!in.varLength(length) || !in.skip(length)) return damage.note(kCutShort, track);
        break;
      }
      if (first >= 0xF1) {
        damage.note(kSystemByte, track);
        running = 0;  // as a receiver's running status ends at a system common message
        break;
      }
      uint8_t status = first;
      uint8_t d1 = 0;
      if (first < 0x80) {
        if (running == 0) {
          damage.note(kStrayData, track);
          break;
        }
        status = running;
        d1 = first;
      } else {
        running = first;
        if (!in.byte(d1)) return damage.note(kCutShort, track);
        if (d1 >= 0x80) {
          damage.note(kBrokenMessage, track);
          first = d1;
          continue;
        }
      }
      uint8_t d2 = 0;
      if (dataBytesOf(status) == 2) {
        if (!in.byte(d2)) return damage.note(kCutShort, track);
        if (d2 >= 0x80) {
          damage.note(kBrokenMessage, track);
          first = d2;
          continue;
        }
      }
      TickEvent e;
      e.status = status;
      e.data1 = d1;
      e.data2 = d2;
      add(e);
      break;
    }
  }
  // A track may end without its end-of-track event.
}

std::string damageWarning(Damage kind, int track) {
  const std::string where = " (first in track " + std::to_string(track) + ")";
  switch (kind) {
    case kBrokenMessage:
      return "status bytes inside messages: the broken messages were dropped" + where;
    case kStrayData:
      return "data bytes without a status byte were skipped" + where;
    case kCutShort:
      return "tracks end inside an event: what was read is played" + where;
    case kBadTempo:
      return "tempo events of 0 or of a wrong length were ignored" + where;
    case kSystemByte:
      return "system messages that have no place in a file were skipped" + where;
    default:
      return {};
  }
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
  if (format > 2) {
    error = "MIDI file format " + std::to_string(format) + " is not supported (only 0, 1 and 2)";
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
      ticksPerQuarter = kDefaultTicksPerQuarter;
      out.warnings.push_back("time division of 0 ticks per quarter note: taking " +
                             std::to_string(kDefaultTicksPerQuarter));
    }
  }

  // Every track chunk present is read, whatever the header declares; a chunk cut off by the end
  // of the file plays what it holds.
  std::vector<TickEvent> events;
  DamageLog damage;
  size_t pos = 8 + headerLength;
  int tracks = 0;
  uint64_t trackOffset = 0;  // format 2: each track starts where the one before ended
  while (size - pos >= 8) {
    const uint32_t id = readBig(data + pos, 4);
    size_t length = readBig(data + pos + 4, 4);
    pos += 8;
    const bool isTrack = id == 0x4D54726B;  // "MTrk"
    if (length > size - pos) {
      if (!isTrack) break;  // trailing bytes that are no track
      length = size - pos;
      damage.note(kCutShort, tracks);
    }
    if (isTrack) {
      const size_t firstEvent = events.size();
      readTrack(data + pos, length, tracks, events, damage);
      if (format == 2) {
        for (size_t i = firstEvent; i < events.size(); ++i) events[i].tick += trackOffset;
        if (events.size() > firstEvent) trackOffset = events.back().tick;
      }
      ++tracks;
    }  // chunks of other types are skipped
    pos += length;
  }
  if (tracks == 0) {
    error = "MIDI file without tracks";
    return false;
  }
  if (tracks != declaredTracks || (format == 0 && tracks != 1)) {
    out.warnings.push_back("the header declares " + std::to_string(declaredTracks) +
                           " tracks for format " + std::to_string(format) + ", the file has " +
                           std::to_string(tracks) + ": playing the tracks present");
  }
  if (format == 2) out.warnings.push_back("format 2: the tracks play one after another");
  for (int k = 0; k < kDamageKinds; ++k) {
    const Damage kind = static_cast<Damage>(1u << k);
    if (damage.kinds & kind) out.warnings.push_back(damageWarning(kind, damage.firstTrack[k]));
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
