// The arpeggiator's state: the held keys in press order, the position in the pattern, the two
// countdowns (in internal samples) that time the next step and the end of the gate, and the
// notes it has started. The engine owns one; its operations are QzEngine members.
#pragma once

#include <cstdint>

namespace velkor {

constexpr int kArpHeldCapacity = 128;  // one entry per key; the list holds each key at most once
constexpr int kArpMaxSounding = 32;
constexpr int kArpMaxOctaves = 4;
constexpr double kArpCollectSeconds = 0.008;  // first step after the first key: chord collection
constexpr double kArpNoGate = -1.0;           // gateCountdown when no release is pending

enum ArpMode : int {
  kArpUp = 0,
  kArpDown = 1,
  kArpUpDown = 2,
  kArpDownUp = 3,
  kArpRandom = 4,
  kArpAsPlayed = 5,
  kArpChord = 6,
};

// Length of one step in beats for the rows' rate items "1/4", "1/8", "1/8T", "1/16", "1/16T",
// "1/32", "1/4T"; the index is clamped to 0…6.
double arpRateBeats(int rate);

struct ArpNote {
  int32_t key = 0;
  int32_t velocity = 0;
};

struct ArpState {
  ArpNote held[kArpHeldCapacity];  // in press order
  int heldCount = 0;
  uint32_t pressedCount = 0;  // keys physically down
  bool latchReleased = false;  // latched and every key let go: the next key starts a new chord
  int32_t stepIndex = -1;
  int32_t stepCount = 0;  // steps since the first key of the phrase: the swing parity
  double nextStepCountdown = 0.0;
  double gateCountdown = kArpNoGate;
  // Notes started and not yet released, each with the channel it was started on so that its
  // note-off matches the voice even when later keys arrive on another channel.
  int32_t sounding[kArpMaxSounding] = {};
  int32_t soundingChannel[kArpMaxSounding] = {};
  int soundingCount = 0;
  int arpChannel = 0;  // channel of the most recent key event
  bool wasActive = false;
  int32_t tickStart = 0;  // internal sample of the current tick in its block, for the probe

  // Removes the entry with key; false when it is not held.
  bool removeHeld(int key);
  bool isHeld(int key) const;
  // Appends (key, velocity) unless the list is full.
  void appendHeld(int key, int velocity);
};

}  // namespace velkor
