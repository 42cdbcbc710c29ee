// MPE, lower zone: channel 1 is the master channel, whose messages reach every note as
// without MPE; each member channel (2…members+1) carries one note's own pitch bend, pressure
// and timbre (CC 74), which go to that channel's held notes as per-note expression. An MPE
// configuration message (RPN 6 on channel 1) sets the member count and switches MPE on (or
// off with 0 members); RPN 0 on a member channel sets the per-note bend range.
#include <algorithm>

#include "engine/qz_engine.h"
#include "params/param_rows.h"

namespace velkor {

namespace {

constexpr int kMasterChannel = 0;
constexpr int kTimbreController = 74;

}  // namespace

void QzEngine::setMpe(bool on, int members, int bendRange) {
  mpeMembers.store(std::clamp(members, 1, 15));
  mpeBendRange.store(std::clamp(bendRange, 1, kMpeBendRangeMax));
  mpeEnabled.store(on);
  markDirty();
}

bool QzEngine::handleMpeMidi(const MidiEvent& event) {
  const int type = event.status & 0xF0;
  const int channel = event.status & 0x0F;
  const int data1 = event.data1;
  const int data2 = event.data2;
  const auto index = static_cast<size_t>(channel);
  if (type == 0xB0) {
    // Registered parameter numbers are followed on every channel.
    if (data1 == 101) rpnMsb_[index] = data2;
    if (data1 == 100) rpnLsb_[index] = data2;
    if (data1 == 6 && rpnMsb_[index] == 0 && rpnLsb_[index] == 6 && channel == kMasterChannel) {
      const int members = std::min(data2, 15);
      if (members > 0) mpeMembers.store(members, std::memory_order_relaxed);
      mpeEnabled.store(members > 0, std::memory_order_relaxed);
      markDirty();
      takePlayingSettings();
      return true;
    }
  }
  if (!mpeOn_ || channel == kMasterChannel || channel > mpeLastMember_) return false;

  switch (type) {
    case 0x90: {
      if (data2 == 0) return false;
      const uint64_t before = noteCounter;
      if (plain[kRowArpOn] >= 0.5f) arpKeyDown(channel, data1, data2);
      else noteOn(channel, data1, data2);
      if (noteCounter == before) return true;  // no voice started (unmapped key, no polyphony)
      // The new voice starts with its channel's bend, pressure and timbre.
      for (int v = 0; v < voiceEnd_; ++v) {
        Voice& voice = voices[v];
        if (!voice.active || voice.age != noteCounter) continue;
        if (channelBend_[index] != 0.0f) setVoiceExpression(voice, NoteExpression::kPitch, channelBend_[index]);
        if (channelPressure_[index] >= 0.0f)
          setVoiceExpression(voice, NoteExpression::kPressure, channelPressure_[index]);
        if (channelTimbre_[index] >= 0.0f) setVoiceExpression(voice, NoteExpression::kTimbre, channelTimbre_[index]);
      }
      return true;
    }
    case 0xB0:
      if (data1 == 6 && rpnMsb_[index] == 0 && rpnLsb_[index] == 0) {
        const int range = std::clamp(data2, 1, kMpeBendRangeMax);
        mpeBendRange.store(range, std::memory_order_relaxed);
        mpeBendSemitones_ = range;
        markDirty();
        return true;
      }
      if (data1 != kTimbreController) return false;
      channelTimbre_[index] = data2 / 127.0f;
      setNoteExpression(NoteExpression::kTimbre, channel, -1, channelTimbre_[index]);
      return true;
    case 0xD0:
      channelPressure_[index] = data1 / 127.0f;
      setNoteExpression(NoteExpression::kPressure, channel, -1, channelPressure_[index]);
      return true;
    case 0xE0:
      channelBend_[index] =
          static_cast<float>(((data2 << 7 | data1) - 8192) / 8192.0 * mpeBendSemitones_);
      setNoteExpression(NoteExpression::kPitch, channel, -1, channelBend_[index]);
      return true;
    default:
      return false;
  }
}

}  // namespace velkor
