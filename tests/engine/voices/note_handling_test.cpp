// Note handling seen from MIDI: Poly voice finding and stealing, the Mono and Legato note
// sequences, the sustain pedal, the channel-mode controllers, and voices starting and ending
// in the render loop.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/modulation.h"
#include "engine/slot_context.h"
#include "tests/engine/voices/engine_fixture.h"

namespace velkor {
namespace {

using NoteHandling = EngineFixture;

TEST_F(NoteHandling, PolyStealsTheQuietestReleasedVoiceThenTheOldestHeld) {
  engine->polyphony = 8;
  for (int i = 0; i < 8; ++i) {
    noteOn(60 + i);
    ASSERT_EQ(heldVoice(60 + i), i);  // free voices first, in index order
    fakeSlot(i, kQ30One / 2);
  }
  // Release keys 62, 63 and 65; their voices fade at different levels.
  for (int key : {62, 63, 65}) noteOff(key);
  fakeSlot(2, kQ30One / 4, kStageRelease);
  fakeSlot(3, kQ30One / 4, kStageRelease);
  fakeSlot(5, kQ30One / 16, kStageRelease);

  noteOn(70);
  EXPECT_EQ(heldVoice(70), 5);  // quietest released
  noteOn(71);
  EXPECT_EQ(heldVoice(71), 2);  // equal levels: the lower index
  noteOn(72);
  EXPECT_EQ(heldVoice(72), 3);
  noteOn(73);
  EXPECT_EQ(heldVoice(73), 0);  // every key held: the oldest start (key 60)
  noteOn(74);
  EXPECT_EQ(heldVoice(74), 1);
  // No note starts beyond the polyphony; the five stolen notes fade out in voices there.
  for (int v = 0; v < kVoiceCount; ++v) {
    const Voice& voice = engine->voices[v];
    EXPECT_EQ(voice.active, v < 13) << v;
    EXPECT_EQ(voice.fading, v >= 8 && v < 13) << v;
  }
  EXPECT_EQ(engine->voices[5].age, engine->voices[2].age - 1);
}

TEST_F(NoteHandling, NoteOffMustMatchTheStartChannel) {
  noteOn(60, 100, 3);
  noteOff(60, 4);
  EXPECT_EQ(heldVoice(60), 0);
  noteOff(60, 3);
  EXPECT_EQ(heldVoice(60), -1);
  EXPECT_FALSE(engine->keyDown[60]);
}

TEST_F(NoteHandling, MonoAndLegatoSequences) {
  // Press A, press B, release B, release A. Mono restarts the one voice at every change (its
  // layers start again from zero); Legato only changes its pitch.
  for (const int mode : {1, 2}) {
    SCOPED_TRACE(mode == 1 ? "Mono" : "Legato");
    SetUp();
    set(kRowPoly, static_cast<float>(mode));
    const bool legato = mode == 2;
    noteOn(60, 100);
    ASSERT_EQ(heldVoice(60), 0);
    fakeSlot(0, kQ30One / 2);
    const Voice& voice = engine->voices[0];
    const uint64_t firstAge = voice.age;

    noteOn(64, 80);
    EXPECT_EQ(heldVoice(64), 0);
    EXPECT_EQ(activeCount(), legato ? 1 : 2);  // Mono: A fades out in a second voice
    EXPECT_GT(voice.age, firstAge);
    EXPECT_EQ(voice.velocity, legato ? 100 : 80);
    EXPECT_EQ(voice.sampleSlots[0].active, legato);  // Mono re-evaluates the layers (all off here)
    if (legato) {
      EXPECT_EQ(voice.sampleSlots[0].ampEnv.level, kQ30One / 2);
      EXPECT_FLOAT_EQ(voice.glideCents, -400.0f);  // the pitch moves from 60 toward 64
    }
    fakeSlot(0, kQ30One / 2);

    noteOff(64);  // back to the key still held, with the voice's own velocity
    EXPECT_EQ(heldVoice(60), 0);
    EXPECT_EQ(activeCount(), legato ? 1 : 3);  // and B in a third
    EXPECT_EQ(voice.velocity, legato ? 100 : 80);
    EXPECT_EQ(voice.sampleSlots[0].active, legato);
    if (legato) {
      EXPECT_FLOAT_EQ(voice.glideCents, 0.0f);
    }

    fakeSlot(0, kQ30One / 2);
    noteOff(60);  // stack empty: an ordinary release
    EXPECT_TRUE(voice.active);
    EXPECT_FALSE(voice.gate);
    EXPECT_EQ(voice.sampleSlots[0].ampEnv.stage, kStageRelease);
    EXPECT_EQ(engine->play.monoCount, 0);
  }
}

TEST_F(NoteHandling, MonoRestartsTheEnvelopesLegatoKeepsThem) {
  for (const int mode : {1, 2}) {
    SCOPED_TRACE(mode == 1 ? "Mono" : "Legato");
    SetUp();
    set(kRowPoly, static_cast<float>(mode));
    set(layerRow(0, kLayerOn), 1.0f);
    set(layerRow(0, kLayerSrc), 2.0f);  // a synthesis layer
    const SynthSlot& slot = engine->voices[0].synthSlots[0];
    render(441, {{0, 0x90, 60, 100}});  // A, sounding for 10 ms
    const q30 before = slot.ampEnv.level;
    ASSERT_GT(before, 0);
    for (const bool pressB : {true, false}) {  // press B; release B, back to A
      if (pressB) noteOn(64, 70);
      else noteOff(64);
      EXPECT_EQ(heldVoice(pressB ? 64 : 60), 0);
      EXPECT_TRUE(slot.active);
      if (mode == 1) {
        EXPECT_EQ(slot.ampEnv.stage, kStageAttack);
        EXPECT_EQ(slot.ampEnv.level, 0);  // restarted from zero
        if (pressB) {  // A goes on in a free voice, fading out from where it was
          const Voice& old = engine->voices[1];
          EXPECT_TRUE(old.active && old.fading && !old.gate);
          EXPECT_EQ(old.synthSlots[0].ampEnv.stage, kStageRelease);
          EXPECT_EQ(old.synthSlots[0].ampEnv.level, before);
        }
      } else {
        EXPECT_EQ(slot.ampEnv.level, before);  // untouched
      }
      EXPECT_EQ(engine->voices[0].velocity, mode == 1 ? 70 : 100);
    }
  }
}

TEST_F(NoteHandling, MonoStackHoldsSixteenKeys) {
  set(kRowPoly, 1.0f);
  for (int key = 40; key < 57; ++key) noteOn(key);  // the 17th key plays but is not remembered
  EXPECT_EQ(heldVoice(56), 0);
  EXPECT_EQ(engine->play.monoCount, 16);
  noteOff(56);
  EXPECT_EQ(heldVoice(55), 0);  // last note priority among the remembered keys
  noteOn(50);  // the stack is full: 50 plays but stays where it was
  noteOff(50);
  EXPECT_EQ(heldVoice(55), 0);
}

TEST_F(NoteHandling, MonoKeyPressedAgainMovesToTheTop) {
  set(kRowPoly, 1.0f);
  for (int key : {60, 62, 64, 60}) noteOn(key);
  noteOff(60);
  EXPECT_EQ(heldVoice(64), 0);
  EXPECT_EQ(engine->play.monoCount, 2);
}

TEST_F(NoteHandling, GlideRunsInPolyFromThePreviousNote) {
  set(kRowGlide, 0.1f);
  noteOn(60);
  EXPECT_EQ(engine->voices[0].glideCents, 0.0f);  // 60 is the initial glide origin
  noteOn(67);
  const float glide = engine->voices[1].glideCents;
  // −700 cents, already decayed by the one update at start: τ = 0.04 s, one tick of 16 samples.
  EXPECT_NEAR(glide, -700.0 * std::exp(-16.0 / 88200.0 / 0.04), 0.01);
  set(kRowGlide, 0.004f);
  noteOn(72);
  EXPECT_EQ(engine->voices[2].glideCents, 0.0f);
}

TEST_F(NoteHandling, SustainPedal) {
  cc(64, 127);
  noteOn(60);
  fakeSlot(0, kQ30One / 2);
  noteOff(60);
  const Voice& first = engine->voices[0];
  EXPECT_TRUE(first.active);
  EXPECT_FALSE(first.gate);
  EXPECT_TRUE(first.sustained);
  EXPECT_EQ(first.sampleSlots[0].ampEnv.stage, kStageSustain);  // still sounding

  noteOn(60);  // the same key again: a second voice
  EXPECT_EQ(heldVoice(60), 1);
  fakeSlot(1, kQ30One / 2);

  cc(64, 0);  // pedal up releases only the voice it held
  EXPECT_FALSE(first.sustained);
  EXPECT_EQ(first.sampleSlots[0].ampEnv.stage, kStageRelease);
  EXPECT_EQ(first.sampleSlots[0].filterEnv.stage, kStageRelease);
  EXPECT_EQ(heldVoice(60), 1);
  EXPECT_EQ(engine->voices[1].sampleSlots[0].ampEnv.stage, kStageSustain);

  noteOff(60);  // pedal up: an ordinary release
  EXPECT_FALSE(engine->voices[1].gate);
  EXPECT_FALSE(engine->voices[1].sustained);
}

TEST_F(NoteHandling, APedalHeldVoiceIsStolenLikeAReleasedOne) {
  engine->polyphony = 8;
  cc(64, 127);
  for (int i = 0; i < 8; ++i) {
    noteOn(60 + i);
    fakeSlot(i, kQ30One / 2);
  }
  noteOff(66);  // held by the pedal only
  noteOn(70);
  EXPECT_EQ(heldVoice(70), 6);
  EXPECT_FALSE(engine->voices[6].sustained);  // restarted in place
}

TEST_F(NoteHandling, ResetControllersLeavesVolumeAndPedal) {
  cc(7, 50);
  cc(64, 127);
  cc(1, 100);
  cc(2, 90);
  cc(11, 30);
  cc(10, 0);
  send({{0, 0xE0, 0x00, 0x60}});
  const PlayState& play = engine->play;
  EXPECT_FLOAT_EQ(play.bend, 0.5f);
  EXPECT_FLOAT_EQ(play.ccPan, -1.0f);
  cc(121, 0);
  EXPECT_EQ(play.bend, 0.0f);
  EXPECT_EQ(play.modWheel, 0.0f);
  EXPECT_EQ(play.pressure, 0.0f);
  EXPECT_EQ(play.expression, 1.0f);
  EXPECT_EQ(play.ccPan, 0.0f);
  EXPECT_FLOAT_EQ(play.volumeCc, 50.0f / 127.0f);
  EXPECT_TRUE(play.sustainDown);
}

TEST_F(NoteHandling, AllNotesOffReleasesAndAllSoundOffSilences) {
  set(kRowPoly, 1.0f);
  noteOn(60);
  noteOn(62);
  fakeSlot(0, kQ30One / 2);
  cc(123, 0);
  EXPECT_TRUE(engine->voices[0].active);
  EXPECT_FALSE(engine->voices[0].gate);
  EXPECT_EQ(engine->voices[0].sampleSlots[0].ampEnv.stage, kStageRelease);
  EXPECT_EQ(engine->play.monoCount, 0);
  cc(120, 0);
  EXPECT_EQ(activeCount(), 0);
}

TEST_F(NoteHandling, PressureBendAndVelocityZero) {
  send({{0, 0xD0, 127, 0}});
  EXPECT_FLOAT_EQ(engine->play.pressure, 1.0f);
  send({{0, 0xE0, 0x00, 0x00}});
  EXPECT_FLOAT_EQ(engine->play.bend, -1.0f);
  send({{0, 0xA0, 60, 100}, {0, 0xF8, 0, 0}});  // ignored
  noteOn(60);
  send({{0, 0x90, 60, 0}});  // note-on with velocity 0 is a note-off
  EXPECT_EQ(heldVoice(60), -1);
}

TEST_F(NoteHandling, StartDrawsFromTheEngineGeneratorInOrder) {
  set(kRowDrift, 1.0f);
  uint32_t expected = engine->rng;
  noteOn(60);
  const Voice& voice = engine->voices[0];
  EXPECT_FLOAT_EQ(voice.driftCents, static_cast<float>((2.0 * nextUniform(expected) - 1.0) * 9.0));
  // The update at start has already moved LFO2 on by one tick.
  const uint32_t lfo2Start = static_cast<uint32_t>(nextUniform(expected) * 4294967296.0);
  EXPECT_EQ(voice.lfo2Phase, lfo2Start + phaseIncrement(engine->plain[kRowLfo2Rate] / 88200.0 * 16.0));
  EXPECT_FLOAT_EQ(voice.lfo1Held, static_cast<float>(2.0 * nextUniform(expected) - 1.0));
  const float held = static_cast<float>(2.0 * nextUniform(expected) - 1.0);
  EXPECT_FLOAT_EQ(voice.lfo2Held, held);
  EXPECT_FLOAT_EQ(voice.lfo2Prev, held);
}

TEST_F(NoteHandling, LayersAdmitTheTransposedNoteAndTheVelocity) {
  struct Case {
    const char* what;
    float on, klo, khi, xp, vlo, vhi;
    int note, velocity;
    bool sounds;
  };
  const Case cases[] = {
      {"full ranges", 1, 0, 127, 0, 1, 127, 60, 100, true},
      {"layer off", 0, 0, 127, 0, 1, 127, 60, 100, false},
      {"single key", 1, 60, 60, 0, 1, 127, 60, 100, true},
      {"next key", 1, 60, 60, 0, 1, 127, 61, 100, false},
      {"range applies after transpose", 1, 72, 72, 12, 1, 127, 60, 100, true},
      {"untransposed key outside", 1, 60, 60, 12, 1, 127, 60, 100, false},
      {"velocity at low end", 1, 0, 127, 0, 64, 100, 60, 64, true},
      {"velocity below", 1, 0, 127, 0, 64, 100, 60, 63, false},
      {"velocity at high end", 1, 0, 127, 0, 64, 100, 60, 100, true},
      {"velocity above", 1, 0, 127, 0, 64, 100, 60, 101, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    set(layerRow(2, kLayerSrc), 2.0f);  // layer 3 as a synthesis layer
    set(layerRow(2, kLayerOn), c.on);
    set(layerRow(2, kLayerKlo), c.klo);
    set(layerRow(2, kLayerKhi), c.khi);
    set(layerRow(2, kLayerXp), c.xp);
    set(layerRow(2, kLayerVlo), c.vlo);
    set(layerRow(2, kLayerVhi), c.vhi);
    noteOn(c.note, c.velocity);
    const Voice& voice = engine->voices[0];
    EXPECT_TRUE(voice.active);
    EXPECT_EQ(voice.synthSlots[2].active, c.sounds);
    EXPECT_FALSE(voice.sampleSlots[2].active);
  }
}

TEST_F(NoteHandling, VelocityGainAndLayerDelayOfAStartedSlot) {
  struct Case {
    float curve, vs;
    int velocity;
    q15 gain;
  };
  // ((1 − vs) + vs · curve(velocity / 127)) · 32767, truncated.
  const Case cases[] = {
      {1, 0.6f, 127, 32767},  // Normal at full velocity
      {1, 0.0f, 1, 32767},    // no sensitivity
      {3, 1.0f, 10, 27851},   // Fixed: 0.85 for every velocity
      {2, 1.0f, 64, 6326},    // Hard: (64/127)^2.4
      {0, 0.5f, 100, 29754},  // Soft: 0.5 + 0.5 · (100/127)^0.85
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "curve " << c.curve << " vs " << c.vs << " velocity " << c.velocity);
    SetUp();
    set(layerRow(0, kLayerOn), 1.0f);
    set(layerRow(0, kLayerSrc), 2.0f);
    set(kRowVCurve, c.curve);
    set(layerRow(0, kLayerVs), c.vs);
    noteOn(60, c.velocity);
    const SynthSlot& slot = engine->voices[0].synthSlots[0];
    ASSERT_TRUE(slot.active);
    EXPECT_NEAR(slot.velocityGain, c.gain, 1);  // the rows are stored as normalized floats
    EXPECT_EQ(slot.delayCounter, 0);            // 1 ms: below the 1.5 ms threshold
  }
  set(layerRow(0, kLayerDly), 0.1f);
  noteOn(62);
  EXPECT_NEAR(engine->voices[1].synthSlots[0].delayCounter, 8820, 1);  // 0.1 s at 88.2 kHz
}

TEST_F(NoteHandling, OutOfRangeBytesPlayNothingAndBreakNothing) {
  set(layerRow(0, kLayerOn), 1.0f);
  set(layerRow(0, kLayerSrc), 2.0f);
  send({{0, 0x90, 200, 255}, {0, 0xE0, 0xFF, 0xFF}, {0, 0xB0, 64, 255}, {0, 0xB0, 200, 1}});
  EXPECT_TRUE(engine->voices[0].active);  // the voice starts, but no layer admits the key
  EXPECT_FALSE(engine->voices[0].synthSlots[0].active);
  render(64);
  EXPECT_EQ(activeCount(), 0);
  send({{0, 0x80, 200, 0}});
}

TEST_F(NoteHandling, AVoiceWithNoSoundingLayerEndsAfterOneTick) {
  // Layer 1 on, but its key range excludes the note.
  set(layerRow(0, kLayerOn), 1.0f);
  set(layerRow(0, kLayerKlo), 70.0f);
  // 64 host frames = 128 internal samples; the note starts in the last tick (120…127).
  render(64, {{60, 0x90, 60, 100}});
  EXPECT_EQ(engine->activeVoices.load(), 1);
  EXPECT_EQ(activeCount(), 0);
  render(64);
  EXPECT_EQ(engine->activeVoices.load(), 0);
}

}  // namespace
}  // namespace velkor
