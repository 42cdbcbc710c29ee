// Per-note expression: each kind reaches only the voices of its channel and key (key −1: the
// channel's held notes), moves the right part of their sums, and a new note starts neutral.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tests/engine/voices/engine_fixture.h"

namespace velkor {
namespace {

class NoteExpressionTest : public EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    set(layerRow(0, kLayerOn), 1.0f);
    set(layerRow(0, kLayerSrc), 0.0f);  // ROM
    set(layerRow(0, kLayerFt), 1.0f);   // low-pass
    set(layerRow(0, kLayerCut), 800.0f);
    set(layerRow(0, kLayerFenv), 0.0f);
    set(layerRow(0, kLayerAs), 1.0f);
    set(kRowAtFlt, 24.0f);
    set(kRowMwFlt, -24.0f);
    set(kRowRvT, 0.0f);
    // The target, a note of the same channel and the same key on another channel.
    render(64, {{0, 0x91, 60, 100}, {0, 0x91, 64, 100}, {0, 0x92, 60, 100}});
  }

  // Layer 0 of the voice playing key on channel: a held one first, else one in its release.
  const SampleSlot& slot(int key, int channel) const {
    for (bool held : {true, false}) {
      for (const Voice& voice : engine->voices) {
        if (voice.active && voice.gate == held && voice.note == key && voice.channel == channel)
          return voice.sampleSlots[0];
      }
    }
    ADD_FAILURE() << "no voice for key " << key << " on channel " << channel;
    return engine->voices[0].sampleSlots[0];
  }

  void express(NoteExpression kind, int channel, int key, float value) {
    render(64, {noteExpressionEvent(20, kind, channel, key, value)});
  }
};

TEST_F(NoteExpressionTest, PitchMovesOnlyTheAddressedVoiceBySemitones) {
  const uint64_t before = slot(60, 1).taps[0].step;
  const uint64_t neighbour = slot(64, 1).taps[0].step;
  const uint64_t otherChannel = slot(60, 2).taps[0].step;
  for (float semitones : {12.0f, -48.0f, 0.01f, 48.0f}) {
    SCOPED_TRACE(std::to_string(semitones));
    express(NoteExpression::kPitch, 1, 60, semitones);
    const double ratio = static_cast<double>(slot(60, 1).taps[0].step) / static_cast<double>(before);
    EXPECT_NEAR(std::log2(ratio) * 1200.0, semitones * 100.0, 0.01);
    EXPECT_EQ(slot(64, 1).taps[0].step, neighbour);
    EXPECT_EQ(slot(60, 2).taps[0].step, otherChannel);
  }
  express(NoteExpression::kPitch, 1, 60, NAN);  // back to neutral
  EXPECT_EQ(slot(60, 1).taps[0].step, before);
}

TEST_F(NoteExpressionTest, PressureAndTimbreTakeTheRoutesOfTheirVoiceOnly) {
  const int before = slot(60, 1).filterIndex;
  const int otherChannel = slot(60, 2).filterIndex;
  express(NoteExpression::kPressure, 1, 60, 1.0f);
  EXPECT_NEAR(slot(60, 1).filterIndex, before + 24 * 16, 1);  // P[atflt] · 1 semitones
  express(NoteExpression::kTimbre, 1, 60, 0.5f);
  EXPECT_NEAR(slot(60, 1).filterIndex, before + 12 * 16, 1);  // and P[mwflt] · 0.5
  EXPECT_EQ(slot(60, 2).filterIndex, otherChannel);
  // The channel's pressure no longer reaches the voice that has its own.
  const int own = slot(60, 1).filterIndex;
  render(64, {{0, 0xD1, 127, 0}});
  EXPECT_EQ(slot(60, 1).filterIndex, own);
  EXPECT_GT(slot(60, 2).filterIndex, otherChannel);
}

TEST_F(NoteExpressionTest, VolumeScalesTheGainAndANewNoteStartsNeutral) {
  const int gain = slot(60, 1).gainL[0];
  express(NoteExpression::kVolume, 1, 60, 0.25f);
  EXPECT_NEAR(slot(60, 1).gainL[0], gain * 0.25, 2.0);
  express(NoteExpression::kVolume, 1, 60, 9.0f);  // clamped to 4
  EXPECT_NEAR(slot(60, 1).gainL[0], std::min(gain * 4.0, 32767.0), 4.0);
  render(64, {{0, 0x81, 60, 0}, {1, 0x91, 60, 100}});
  EXPECT_EQ(slot(60, 1).gainL[0], gain);
}

TEST_F(NoteExpressionTest, AllKeysReachTheHeldNotesOfTheChannel) {
  const uint64_t held = slot(64, 1).taps[0].step;
  render(64, {{0, 0x81, 60, 0}});  // 60 on channel 1 is now in its release
  const uint64_t released = slot(60, 1).taps[0].step;
  const uint64_t otherChannel = slot(60, 2).taps[0].step;
  express(NoteExpression::kPitch, 1, -1, 2.0f);
  EXPECT_GT(slot(64, 1).taps[0].step, held);
  EXPECT_EQ(slot(60, 1).taps[0].step, released);
  EXPECT_EQ(slot(60, 2).taps[0].step, otherChannel);
}

}  // namespace
}  // namespace velkor
