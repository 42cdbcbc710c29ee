// The engine's microtuning: Scala texts parsed on the calling thread, the key table handed to
// the audio thread without a lock, and each note's offset from equal temperament.
#include <string>

#include "engine/qz_engine.h"
#include "library/scala_tuning.h"

namespace velkor {

// Parsing happens before the lock is taken, so only a successful parse changes anything. On
// failure the texts, description and published table stay as they were, and the reason goes to
// error when it is given.
bool QzEngine::setTuning(std::string_view scl, std::string_view kbm, std::string_view name, std::string* error) {
  std::string reason;
  TuningTable table;
  std::string description;
  if (scl.size() > kTuningTextLimit || kbm.size() > kTuningTextLimit) {
    reason = "the file is larger than 64 KiB";
  } else if (tuningFromTexts(scl, kbm, table, reason, &description)) {
    const std::lock_guard<std::mutex> lock(tuningMutex_);
    tuningTexts_.tuningName = std::string(name);
    tuningTexts_.tuningScl = std::string(scl);
    tuningTexts_.tuningKbm = std::string(kbm);
    tuningDescription_ = description;
    // The audio thread picks this table up in takePlayingSettings; publishing it under the mutex
    // keeps it matched with the texts and description stored just above.
    tuningExchange_.publish(table);
    markDirty();
    return true;
  }
  if (error != nullptr) *error = reason;
  return false;
}

void QzEngine::resetTuning() {
  const std::lock_guard<std::mutex> lock(tuningMutex_);
  tuningTexts_.tuningName.clear();
  tuningTexts_.tuningScl.clear();
  tuningTexts_.tuningKbm.clear();
  tuningDescription_.clear();
  tuningExchange_.publish(equalTemperedTable());
  markDirty();
}

PlayingSettings QzEngine::playingSettings() const {
  PlayingSettings settings;
  {
    const std::lock_guard<std::mutex> lock(tuningMutex_);
    // One copy under the lock gives a name, Scala text and keyboard-map text from the same
    // setTuning or resetTuning call.
    settings = tuningTexts_;
  }
  settings.mpe = mpeEnabled.load();
  settings.mpeMembers = mpeMembers.load();
  settings.mpeBendRange = mpeBendRange.load();
  return settings;
}

std::string QzEngine::tuningDescription() const {
  const std::lock_guard<std::mutex> lock(tuningMutex_);
  return tuningDescription_;
}

double QzEngine::tuningOffsetCents(int note) const {
  // No table taken yet, an equal-tempered table, or a note outside 0…127 each gives 0. Otherwise a
  // table entry of 6010 cents for note 60 gives +10.
  if (tuning_ == nullptr || tuning_->equalTempered || note < 0 || note > 127) return 0.0;
  return tuning_->cents[static_cast<size_t>(note)] - note * 100.0;
}

void QzEngine::takePlayingSettings() {
  // Points at the latest published table, which tuningOffsetCents reads.
  tuning_ = &tuningExchange_.take();
  const bool on = mpeEnabled.load(std::memory_order_relaxed);
  if (on != mpeOn_) {
    // Switching leaves no member channel's expression behind.
    channelBend_.fill(0.0f);
    channelPressure_.fill(-1.0f);
    channelTimbre_.fill(-1.0f);
  }
  mpeOn_ = on;
  mpeLastMember_ = mpeMembers.load(std::memory_order_relaxed);
  mpeBendSemitones_ = mpeBendRange.load(std::memory_order_relaxed);
}

}  // namespace velkor
