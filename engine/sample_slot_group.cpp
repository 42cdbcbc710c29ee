// Grouped sample-slot rendering: the checks that let a slot's tick take the grouped path,
// the envelopes, and the ordering of lanes by filter shape.
#include "engine/sample_slot_group.h"

#include <algorithm>

namespace velkor {

namespace {

// The per-slot path reads the plain kernel for every sample of a tick when the tick's first
// read lies at least 7 samples past the start and its last read ends 16 samples before the
// loop end or crossfade, and no position reaches the end.
bool tapStaysInside(const SampleTap& tap, int frames) {
  constexpr uint64_t kMaxStep = uint64_t{1} << 40;  // 16 steps cannot overflow the position
  if (tap.step > kMaxStep) return false;
  const uint64_t first = tap.position;
  const uint64_t last = first + static_cast<uint64_t>(frames - 1) * tap.step;
  const uint64_t after = last + tap.step;
  const uint64_t fastLimit = tap.xfadeStart != 0 ? tap.xfadeStart : tap.end;
  return (first >> 32) >= uint64_t{tap.start} + 7 && (last >> 32) + 16 < fastLimit && (after >> 32) < tap.end;
}

}  // namespace

SampleSlotGroup::SampleSlotGroup() {
  silentTap_.data = zeros_.data();
  silentTap_.position = uint64_t{7} << 32;
  silentTap_.step = 0;
  silentLane_.tap = &silentTap_;
  silentLane_.state = silentState_;
  silentLane_.filter = &silentFilter_;
  silentLane_.amp = silentAmp_.data();
}

void SampleSlotGroup::begin(int frames) {
  frames_ = frames;
  slotCount_ = 0;
  laneCount_ = 0;
}

bool SampleSlotGroup::add(SampleSlot& slot, const EnvelopeCoefficients& ampC, const EnvelopeCoefficients& filterC) {
  if (frames_ < 1 || frames_ > kLaneFrames || slotCount_ >= kMaxSlots || slot.delayCounter > 0) return false;
  const bool doubled = slot.gainL[1] != 0 || slot.gainR[1] != 0;
  const int tapCount = doubled ? 2 : 1;
  for (int t = 0; t < tapCount; ++t) {
    if (!slot.taps[t].done && !tapStaysInside(slot.taps[t], frames_)) return false;
  }
  const int index = slotCount_++;
  slots_[index] = &slot;
  ampCoefficients_[index] = &ampC;
  filterCoefficients_[index] = &filterC;
  const int32_t* amp = amp_[index].data();  // filled by render()
  const int kind = laneFilterKind(slot.filter);
  for (int t = 0; t < tapCount; ++t) {
    if (slot.taps[t].done) continue;
    SampleLane& lane = lanes_[laneCount_];
    lane.tap = &slot.taps[t];
    lane.state = slot.filterState[t];
    lane.filter = &slot.filter;
    lane.amp = amp;
    lane.gainL = slot.gainL[t];
    lane.gainR = slot.gainR[t];
    kinds_[laneCount_] = static_cast<uint8_t>(kind);
    ++laneCount_;
  }
  return true;
}

void SampleSlotGroup::render(int32_t* busL, int32_t* busR, VoiceRenderPath path) {
  auto envelopes = runEnvelopes;
  int perCall = kLanesPerGroup;
  if (path == VoiceRenderPath::kGroupedAvx2) {
    envelopes = runEnvelopesAvx2;
    perCall = kAvx2EnvelopeSlots;
  } else if (path == VoiceRenderPath::kGroupedAvx512) {
    envelopes = runEnvelopesAvx512;
    perCall = kAvx512EnvelopeSlots;
  }
  for (int i = 0; i < slotCount_; i += perCall) {
    envelopes(&slots_[i], &ampCoefficients_[i], &filterCoefficients_[i], std::min(perCall, slotCount_ - i), frames_,
              &amp_[i]);
  }
  int count[kLaneFilterKinds] = {};
  for (int i = 0; i < laneCount_; ++i) ++count[kinds_[i]];
  // Each kind's run is padded with silent lanes to whole groups; the AVX-512 renderers take
  // groups in pairs, and a silent half of a pair costs less than a group on the AVX2 form.
  const int unit = path == VoiceRenderPath::kGroupedAvx512 ? 2 * kLanesPerGroup : kLanesPerGroup;
  auto padded = [unit](int lanes) { return (lanes + unit - 1) / unit * unit; };
  int first[kLaneFilterKinds];
  int fill[kLaneFilterKinds];
  int at = 0;
  for (int kind = 0; kind < kLaneFilterKinds; ++kind) {
    first[kind] = fill[kind] = at;
    at += padded(count[kind]);
  }
  for (int i = 0; i < laneCount_; ++i) ordered_[fill[kinds_[i]]++] = &lanes_[i];
  for (int kind = 0; kind < kLaneFilterKinds; ++kind) {
    if (count[kind] == 0) continue;
    const int end = first[kind] + padded(count[kind]);
    for (int i = fill[kind]; i < end; ++i) ordered_[i] = &silentLane_;
    const LaneGroupRenderer renderer = laneGroupRenderer(kind, path);
    renderer(&ordered_[first[kind]], (end - first[kind]) / kLanesPerGroup, frames_, busL, busR);
  }
  // As renderSampleSlot ends a slot (its delay is over; the grouped taps did not reach an end).
  for (int i = 0; i < slotCount_; ++i) {
    SampleSlot& slot = *slots_[i];
    const bool doubled = slot.gainL[1] != 0 || slot.gainR[1] != 0;
    const bool playing = !slot.taps[0].done || (doubled && !slot.taps[1].done);
    slot.active = slot.ampEnv.stage != kStageFinished && playing;
  }
  slotCount_ = 0;
  laneCount_ = 0;
}

}  // namespace velkor
