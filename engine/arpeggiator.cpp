// The arpeggiator's steps and gate ends fall at the start of a control tick; the tick before is
// cut short so that each lands on the internal sample nearest its time.
#include "engine/arpeggiator.h"

#include <algorithm>
#include <cmath>

#include "engine/control_tick.h"
#include "engine/slot_context.h"

namespace velkor {
namespace {

constexpr double kRateBeats[] = {1.0, 0.5, 1.0 / 3.0, 0.25, 1.0 / 6.0, 0.125, 2.0 / 3.0};
constexpr double kDefaultBeatSeconds = 0.5;  // 120 BPM, when the host tempo is unusable
constexpr double kDue = 0.5;  // a countdown at or below half a sample is due at this sample

// Samples from now until a countdown becomes due: the first whole sample at which at most half
// a sample remains, never less than one (and no more than a tick, which is all it can cut).
int samplesUntilDue(double countdown) {
  return static_cast<int>(std::clamp(std::ceil(countdown - kDue), 1.0, double{kMaxTickSamples}));
}

}  // namespace

double arpRateBeats(int rate) { return kRateBeats[std::clamp(rate, 0, 6)]; }

bool ArpState::removeHeld(int key) {
  for (int i = 0; i < heldCount; ++i) {
    if (held[i].key != key) continue;
    std::copy(held + i + 1, held + heldCount, held + i);
    --heldCount;
    return true;
  }
  return false;
}

bool ArpState::isHeld(int key) const {
  return std::any_of(held, held + heldCount, [key](const ArpNote& note) { return note.key == key; });
}

void ArpState::appendHeld(int key, int velocity) {
  if (heldCount >= kArpHeldCapacity) return;
  held[heldCount++] = {key, velocity};
}

void Arpeggiator::keyDown(int channel, int key, int velocity) {
  ArpState& arp = state_;
  arp.arpChannel = channel;
  const bool latch = plain_[kRowArpLatch] >= 0.5f;
  if (latch && arp.pressedCount == 0 && arp.latchReleased) {
    arp.heldCount = 0;  // a new chord replaces the latched one
    arp.latchReleased = false;
  } else {
    arp.removeHeld(key);  // a key pressed again moves to the end
  }
  const bool wasEmpty = arp.heldCount == 0;
  arp.appendHeld(key, velocity);
  arp.pressedCount += 1;
  if (wasEmpty) {
    arp.stepCount = 0;
    arp.stepIndex = -1;
    arp.nextStepCountdown = kArpCollectSeconds * internalRate_;
  }
}

void Arpeggiator::keyUp(int channel, int key) {
  ArpState& arp = state_;
  arp.arpChannel = channel;
  // A key that went down before the arpeggiator was switched on started its voice directly;
  // that voice ends at the key-up as it would have without the arpeggiator.
  if (!arp.isHeld(key)) sink_.noteOff(channel, key);
  const bool latch = plain_[kRowArpLatch] >= 0.5f;
  if (arp.pressedCount <= 1) {
    arp.pressedCount = 0;
    if (latch) {
      arp.latchReleased = true;
      return;
    }
  } else {
    arp.pressedCount -= 1;
    if (latch) return;
  }
  if (arp.removeHeld(key) && arp.heldCount == 0) releaseSounding();
}

void Arpeggiator::clearHeld() {
  ArpState& arp = state_;
  arp.heldCount = 0;
  arp.pressedCount = 0;
  arp.latchReleased = false;
  arp.soundingCount = 0;
}

void Arpeggiator::reset() {
  clearHeld();
  ArpState& arp = state_;
  arp.stepIndex = -1;
  arp.stepCount = 0;
  arp.nextStepCountdown = 0.0;
  arp.gateCountdown = kArpNoGate;
}

void Arpeggiator::releaseSounding() {
  ArpState& arp = state_;
  for (int i = 0; i < arp.soundingCount; ++i) {
    sink_.noteOff(arp.soundingChannel[i], arp.sounding[i]);
    if (probe_ != nullptr) probe_(probeContext_, false, arp.sounding[i], arp.tickStart);
  }
  arp.soundingCount = 0;
  arp.gateCountdown = kArpNoGate;
}

void Arpeggiator::play(const ArpNote& note) {
  ArpState& arp = state_;
  if (arp.soundingCount >= kArpMaxSounding) return;
  sink_.noteOn(arp.arpChannel, note.key, note.velocity);
  arp.sounding[arp.soundingCount] = note.key;
  arp.soundingChannel[arp.soundingCount] = arp.arpChannel;
  ++arp.soundingCount;
  if (probe_ != nullptr) probe_(probeContext_, true, note.key, arp.tickStart);
}

void Arpeggiator::step(double tempo) {
  releaseSounding();
  ArpState& arp = state_;
  const std::array<float, kParamCount>& plain = plain_;
  const double internalRate = internalRate_;
  if (arp.heldCount == 0) return;

  const int mode = std::clamp(static_cast<int>(plain[kRowArpMode]), 0, 6);
  ArpNote sorted[kArpHeldCapacity];
  const int count = arp.heldCount;
  std::copy(arp.held, arp.held + count, sorted);
  if (mode != kArpAsPlayed) {
    std::sort(sorted, sorted + count, [](const ArpNote& a, const ArpNote& b) { return a.key < b.key; });
  }

  // The held notes, then their copies an octave higher, and so on; copies above key 127 drop.
  ArpNote pattern[kArpHeldCapacity * kArpMaxOctaves];
  int n = 0;
  const int octaves = std::clamp(static_cast<int>(std::lround(plain[kRowArpOct])), 1, kArpMaxOctaves);
  for (int o = 0; o < octaves; ++o) {
    for (int i = 0; i < count; ++i) {
      const int key = sorted[i].key + 12 * o;
      if (key < 128) pattern[n++] = {key, sorted[i].velocity};
    }
  }
  if (n == 0) return;

  // Step length in internal samples; swing lengthens the even steps and shortens the odd ones.
  const double beat = tempo >= 20.0 && tempo <= 400.0 ? 60.0 / tempo : kDefaultBeatSeconds;
  const double f = beat * arpRateBeats(static_cast<int>(plain[kRowArpRate])) * internalRate;
  const double swing = plain[kRowArpSwing];
  const double h = arp.stepCount % 2 != 0 ? f * (1.0 - swing) : f * (1.0 + swing);

  switch (mode) {
    case kArpUp:
    case kArpAsPlayed:
      arp.stepIndex = (arp.stepIndex + 1) % n;
      play(pattern[arp.stepIndex]);
      break;
    case kArpDown:
      arp.stepIndex = (arp.stepIndex + 1) % n;
      play(pattern[n - 1 - arp.stepIndex]);
      break;
    case kArpUpDown:
    case kArpDownUp: {
      if (n == 1) {
        play(pattern[0]);
        break;
      }
      // Up then down without repeating the turning notes: a cycle of 2(n − 1) steps.
      const int m = 2 * (n - 1);
      arp.stepIndex = (arp.stepIndex + 1) % m;
      const int o = arp.stepIndex < n ? arp.stepIndex : m - arp.stepIndex;
      play(pattern[mode == kArpUpDown ? o : n - 1 - o]);
      break;
    }
    case kArpRandom:
      nextUniform(rng_);
      play(pattern[rng_ % static_cast<uint32_t>(n)]);
      break;
    default:  // Chord: the held notes together, one octave only
      for (int i = 0; i < count; ++i) play(sorted[i]);
      break;
  }

  arp.stepCount += 1;
  arp.nextStepCountdown += h;  // onto what remains, so rounding does not accumulate
  arp.gateCountdown = plain[kRowArpGate] * h;
}

int Arpeggiator::tick(int pos, int end, double tempo) {
  ArpState& arp = state_;
  const std::array<float, kParamCount>& plain = plain_;
  if (plain[kRowArpOn] < 0.5f) {
    if (arp.wasActive) {
      // Switched off mid-phrase: its notes stop and it forgets the keys.
      releaseSounding();
      arp.heldCount = 0;
      arp.pressedCount = 0;
      arp.latchReleased = false;
      arp.wasActive = false;
    }
    return end;
  }
  arp.wasActive = true;

  // A gate end due now releases first, so that at gate 100 % the old note stops just before
  // the new one starts.
  if (arp.gateCountdown != kArpNoGate && arp.gateCountdown <= kDue) releaseSounding();
  if (arp.heldCount > 0 && arp.nextStepCountdown <= kDue) step(tempo);

  if (arp.heldCount > 0) {
    end = std::min(end, pos + samplesUntilDue(arp.nextStepCountdown));
    if (arp.gateCountdown != kArpNoGate) end = std::min(end, pos + samplesUntilDue(arp.gateCountdown));
    arp.nextStepCountdown -= end - pos;
  } else {
    arp.nextStepCountdown = 0.0;
  }
  if (arp.gateCountdown > 0.0) arp.gateCountdown = std::max(0.0, arp.gateCountdown - (end - pos));
  return end;
}

}  // namespace velkor
