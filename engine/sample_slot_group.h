// Renders one control tick of many sample slots together. Each slot's envelopes run first;
// then its taps join the lanes of their filter shape, and the lanes are rendered four at a
// time. A slot that waits out its layer delay, or whose tick reads near its sample's start,
// loop end or crossfade, is left to renderSampleSlot. Either way the buses receive the same
// values, sample for sample, as from renderSampleSlot alone.
#pragma once

#include <array>
#include <cstdint>

#include "engine/envelope.h"
#include "engine/sample_lanes.h"
#include "engine/sample_slot.h"
#include "engine/voice_render_path.h"

namespace velkor {

class SampleSlotGroup {
 public:
  SampleSlotGroup();

  static constexpr int kMaxSlots = 128 * 8;  // every layer of every voice
  static constexpr int kMaxLanes = 2 * kMaxSlots;

  // Starts a tick of frames (1 … kLaneFrames) internal samples.
  void begin(int frames);

  // Takes the slot into the tick; false (nothing changed) when the slot needs
  // renderSampleSlot this tick. The coefficients must outlive render().
  bool add(SampleSlot& slot, const EnvelopeCoefficients& amp, const EnvelopeCoefficients& filter);

  // Advances the envelopes of every slot taken, renders their lanes, adds to the buses (at
  // the tick start) and ends the slots that finished.
  void render(int32_t* busL, int32_t* busR, VoiceRenderPath path);

 private:
  int frames_ = 0;
  int slotCount_ = 0;
  int laneCount_ = 0;
  std::array<SampleSlot*, kMaxSlots> slots_{};
  std::array<const EnvelopeCoefficients*, kMaxSlots> ampCoefficients_{};
  std::array<const EnvelopeCoefficients*, kMaxSlots> filterCoefficients_{};
  alignas(64) std::array<std::array<int32_t, kLaneFrames>, kMaxSlots> amp_{};
  std::array<SampleLane, kMaxLanes> lanes_{};
  std::array<uint8_t, kMaxLanes> kinds_{};
  // Room for every lane plus the silent lanes that pad each filter kind to whole groups.
  std::array<const SampleLane*, kMaxLanes + kLaneFilterKinds * 2 * kLanesPerGroup> ordered_{};

  // A lane that adds nothing: it reads zeros and has no gain, amplitude or filter.
  alignas(32) std::array<int16_t, 32> zeros_{};
  SampleTap silentTap_;
  SvfState silentState_[2];
  SvfCoefficients silentFilter_;
  std::array<int32_t, kLaneFrames> silentAmp_{};
  SampleLane silentLane_;
};

}  // namespace velkor
