// The MIDI events a plug-in shell collects for one host block, in the form the engine takes:
// MidiEvent records with sample offsets, sorted and clamped into the block before rendering.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/midi_event.h"

namespace velkor {

class EventList {
 public:
  static constexpr int kReserved = 1024;

  // Reserves kReserved entries, so that ordinary blocks never allocate on the audio thread.
  EventList();

  // Audio thread (all members).
  void clear() { events_.clear(); }
  int size() const { return static_cast<int>(events_.size()); }
  bool empty() const { return events_.empty(); }
  const MidiEvent* data() const { return events_.data(); }
  MidiEvent* data() { return events_.data(); }
  const MidiEvent& operator[](int i) const { return events_[static_cast<size_t>(i)]; }

  // Appends, growing past the reserve when a block brings more (the only allocation).
  void add(const MidiEvent& event) { events_.push_back(event); }
  // Appends only while fewer than limit events are held; false when the event was dropped.
  bool addBounded(const MidiEvent& event, int limit = kReserved);

  // Stable sort by sample offset: events at one offset keep the order they were added in.
  void sortByOffset();
  // Moves every offset into [0, frames − 1] (to 0 when frames ≤ 0). Keeps a sorted list sorted.
  void clampOffsets(int frames);

 private:
  std::vector<MidiEvent> events_;
};

}  // namespace velkor
