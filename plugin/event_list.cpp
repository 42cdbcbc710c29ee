// Event collection for one host block.
#include "plugin/event_list.h"

#include <algorithm>

namespace velkor {

EventList::EventList() { events_.reserve(kReserved); }

bool EventList::addBounded(const MidiEvent& event, int limit) {
  if (size() >= limit) return false;
  events_.push_back(event);
  return true;
}

void EventList::sortByOffset() {
  // Insertion sort: stable, allocation-free, and linear for the already-ordered lists hosts
  // usually deliver. std::stable_sort may allocate a buffer.
  for (size_t i = 1; i < events_.size(); ++i) {
    const MidiEvent event = events_[i];
    size_t j = i;
    while (j > 0 && events_[j - 1].sampleOffset > event.sampleOffset) {
      events_[j] = events_[j - 1];
      --j;
    }
    events_[j] = event;
  }
}

void EventList::clampOffsets(int frames) {
  const int32_t last = frames > 0 ? frames - 1 : 0;
  for (MidiEvent& event : events_) event.sampleOffset = std::clamp(event.sampleOffset, 0, last);
}

}  // namespace velkor
