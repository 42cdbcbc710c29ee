// The arpeggiator: collects held keys and plays them as a pattern into a note sink, one step at
// a time, timed from the host tempo. It owns its state: the held keys in press order, the
// position in the pattern, the two countdowns (in internal samples) that time the next step
// and the end of the gate, and the notes it has started.
#pragma once

#include <array>
#include <cstdint>

#include "engine/note_sink.h"
#include "params/param_rows.h"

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

// Diagnostics: called on the audio thread with every note the arpeggiator starts (on) or
// releases, and the internal sample of the block at which that takes effect.
using ArpProbe = void (*)(void* context, bool on, int key, int internalSample);

class Arpeggiator {
 public:
  // Everything here runs on the audio thread. plain holds the program's real values (the arp
  // rows), internalRate the rate in Hz and rng the engine's random state, which the Random
  // mode draws from; all three outlive the arpeggiator.
  Arpeggiator(NoteSink& sink, const std::array<float, kParamCount>& plain, const double& internalRate,
              uint32_t& rng)
      : sink_(sink), plain_(plain), internalRate_(internalRate), rng_(rng) {}
  Arpeggiator(const Arpeggiator&) = delete;
  Arpeggiator& operator=(const Arpeggiator&) = delete;

  // Used instead of the sink's noteOn/noteOff while the arpeggiator is on.
  void keyDown(int channel, int key, int velocity);
  void keyUp(int channel, int key);
  // Forgets the held notes, the pressed-key count, the latch and the sounding notes (CC 123).
  void clearHeld();
  // Everything clearHeld forgets, and the step position and both countdowns (all notes off).
  void reset();
  // Once per control tick, after the tick end was cut at the next host event: with row arpon
  // on, plays the gate ends and steps due at pos and returns end cut at the next one; with it
  // off, stops a phrase that was running. Returns the tick end.
  int tick(int pos, int end, double tempo);
  // The internal sample the probe reports for what happens now.
  void setTickStart(int sample) { state_.tickStart = sample; }
  void setProbe(ArpProbe probe, void* context) {
    probe_ = probe;
    probeContext_ = context;
  }

  bool holdsKeys() const { return state_.heldCount > 0; }
  const ArpState& state() const { return state_; }

 private:
  // Plays one step: releases the sounding notes, then the next note (or the chord).
  void step(double tempo);
  // noteOff for every note the arpeggiator sounds; no gate end is pending afterwards.
  void releaseSounding();
  // noteOn for one note, remembered as sounding (at most kArpMaxSounding).
  void play(const ArpNote& note);

  NoteSink& sink_;
  const std::array<float, kParamCount>& plain_;
  const double& internalRate_;
  uint32_t& rng_;
  ArpState state_;
  ArpProbe probe_ = nullptr;
  void* probeContext_ = nullptr;
};

}  // namespace velkor
