// MIDI dispatch, the controller state, the Poly/Mono/Legato note paths, voice finding and
// stealing, voice start (layer admission, velocity gain, random draws), the fade-out of a
// restarted or stolen note, and release.
#include <algorithm>
#include <cmath>

#include "engine/modulation.h"
#include "engine/qz_engine.h"
#include "params/param_rows.h"

namespace velkor {

namespace {

enum VoiceMode : int { kModePoly = 0, kModeMono = 1, kModeLegato = 2 };
enum LayerSource : int { kSourceRom = 0, kSourceWav = 1, kSourceSynth = 2 };

constexpr double kGlideThreshold = 0.004;       // seconds: shorter glide settings do not glide
constexpr double kLayerDelayThreshold = 0.0015;  // seconds: shorter layer delays start at once
constexpr double kDriftCents = 9.0;              // cents of random detune at full Analog Drift

// Controllers not listed are ignored. The play state written here is read by every voice at its
// next tick.
void applyController(QzEngine& engine, int controller, int value) {
  PlayState& play = engine.play;
  Voice* voices = engine.voices;
  switch (controller) {
    case 1:
      play.modWheel = value / 127.0f;
      // The atomic copy lets another thread read the value without a torn read.
      engine.heardModWheel.store(play.modWheel, std::memory_order_relaxed);
      break;
    case 2:
      // Controller 2 writes the same pressure as channel pressure, and whichever arrives last
      // wins.
      play.pressure = value / 127.0f;
      break;
    case 7:
      play.volumeCc = value / 127.0f;
      break;
    case 10:
      // Maps 0 to −1, 64 to 0 and 127 to 63/64 ≈ 0.984.
      play.ccPan = (value - 64) / 64.0f;
      break;
    case 11:
      play.expression = value / 127.0f;
      break;
    case 64:
      // Releases happen only when the pedal goes from down to up. Only voices the pedal was
      // holding are released.
      if (play.sustainDown && value < 64) {
        for (int v = 0; v < kVoiceCount; ++v) {
          if (!voices[v].active || !voices[v].sustained) continue;
          voices[v].sustained = false;
          engine.releaseVoice(v);
        }
      }
      // Values 64 and up count as down.
      play.sustainDown = value > 63;
      break;
    case 120:  // all sound off
      // Voices stop at once, with no release stage.
      for (Voice& voice : engine.voices) voice.active = false;
      break;
    case 121:  // reset controllers; volume and the pedal keep their values
      play.bend = 0.0f;
      play.modWheel = 0.0f;
      engine.heardBend.store(0.0f, std::memory_order_relaxed);
      engine.heardModWheel.store(0.0f, std::memory_order_relaxed);
      play.pressure = 0.0f;
      play.expression = 1.0f;
      play.ccPan = 0.0f;
      break;
    case 123:  // all notes off
      // Every active voice is released, pedal-held ones included. The mono stack and the
      // arpeggiator's held keys are cleared too, so no note returns.
      for (int v = 0; v < kVoiceCount; ++v) {
        if (voices[v].active) engine.releaseVoice(v);
      }
      play.clearMonoStack();
      engine.arpClearHeld();
      break;
    default:
      break;
  }
}

}  // namespace

void QzEngine::handleMidi(const MidiEvent& event) {
  if (event.expression != NoteExpression::kNone) {
    // For note-expression events, data1 is the channel and data2 the key. kAllKeys becomes −1,
    // which setNoteExpression takes as every gated or sustained voice of that channel.
    setNoteExpression(event.expression, event.data1, event.data2 == kAllKeys ? -1 : event.data2, event.value);
    return;
  }
  // MPE sees each message first. It claims configuration messages and, while on, the member
  // channels.
  if (handleMpeMidi(event)) return;
  const int type = event.status & 0xF0;
  const int channel = event.status & 0x0F;
  const int data1 = event.data1;
  const int data2 = event.data2;
  // With the arpeggiator on, keys go to it instead of straight to voices.
  const bool arpOn = plain[kRowArpOn] >= 0.5f;
  switch (type) {
    case 0x80:
      if (arpOn) arpKeyUp(channel, data1);
      else noteOff(channel, data1);
      break;
    case 0x90:
      // A note-on with velocity 0 is a note-off.
      if (data2 == 0) {
        if (arpOn) arpKeyUp(channel, data1);
        else noteOff(channel, data1);
      } else if (arpOn) {
        arpKeyDown(channel, data1, data2);
      } else {
        noteOn(channel, data1, data2);
      }
      break;
    case 0xB0: {
      // A learned controller moves its parameter instead; fixed duties are never learned.
      int row = 0;
      float value = 0.0f;
      if (midiLearn.controlChange(data1, data2, row, value)) {
        setParamNormalized(row, value);
        // Only a flag is set here, and the next tick acts on it.
        learnedMoved_ = true;  // heard from the next tick, as a fixed-duty controller is
      } else {
        applyController(*this, data1, data2);
      }
      break;
    }
    case 0xD0:
      play.pressure = data1 / 127.0f;
      break;
    case 0xE0:
      // The 14-bit bend is centred on 8192. Data 0/64 gives 0, 0/0 gives −1, and 127/127 gives
      // 8191/8192.
      play.bend = static_cast<float>(((data2 << 7 | data1) - 8192) / 8192.0);
      heardBend.store(play.bend, std::memory_order_relaxed);
      break;
    default:  // polyphonic pressure, program change (handled per block), system messages
      break;
  }
}

void QzEngine::noteOn(int channel, int key, int velocity) {
  // keyDown is set even for a key the tuning leaves unmapped.
  if (key >= 0 && key < 128) keyDown[key] = true;
  // A key the tuning leaves unmapped does not sound.
  if (tuning_ != nullptr && key >= 0 && key < 128 && !tuning_->mapped[static_cast<size_t>(key)]) return;
  const int note = key;
  const int mode = static_cast<int>(plain[kRowPoly]);
  if (mode == kModeMono || mode == kModeLegato) {
    play.pushOnMonoStack(note);
    // In Mono and Legato, the first gated voice takes the new note. Legato re-pitches it; Mono
    // restarts it, which fades out a copy.
    for (int v = 0; v < kVoiceCount; ++v) {
      if (!voices[v].active || !voices[v].gate) continue;
      startVoice(v, note, velocity, mode == kModeLegato);
      voices[v].channel = channel;
      return;
    }
    // With no gated voice, every active voice is released and a fresh one is allocated below.
    for (int v = 0; v < kVoiceCount; ++v) {
      if (voices[v].active) releaseVoice(v);
    }
  }
  const int v = findVoice();
  // findVoice gives −1 only when polyphony is 0.
  if (v < 0) return;
  voices[v].channel = channel;
  startVoice(v, note, velocity, false);
}

void QzEngine::noteOff(int channel, int key) {
  if (key >= 0 && key < 128) keyDown[key] = false;
  const int note = key;
  const int mode = static_cast<int>(plain[kRowPoly]);
  if (mode == kModeMono || mode == kModeLegato) {
    // The mono branch does not check the channel.
    play.removeFromMonoStack(note);
    for (int v = 0; v < kVoiceCount; ++v) {
      const Voice& voice = voices[v];
      if (!voice.active || !voice.gate || voice.note != note) continue;
      // The stack no longer holds the released key, so a non-zero count means another key is still
      // down. That key plays with the released note's velocity.
      if (play.monoCount > 0) {
        // Last-note priority: back to the most recently pressed key still held.
        startVoice(v, play.monoStack[play.monoCount - 1], voice.velocity, mode == kModeLegato);
        return;
      }
      // With no key left, control falls through to the normal release below.
      break;
    }
  }
  for (int v = 0; v < kVoiceCount; ++v) {
    Voice& voice = voices[v];
    if (!voice.active || !voice.gate || voice.note != note || voice.channel != channel) continue;
    // With the pedal down, the gate closes but the voice sounds on as sustained until controller
    // 64 drops below 64.
    if (play.sustainDown) {
      voice.gate = false;
      voice.sustained = true;
    } else {
      releaseVoice(v);
    }
  }
}

// There are three choices in order: a free voice, then the quietest voice whose gate is closed,
// then the oldest. Only the first polyphony voices are considered.
int QzEngine::findVoice() const {
  for (int v = 0; v < polyphony; ++v) {
    if (!voices[v].active) return v;
  }
  // The quietest voice whose key is up (released or held only by the pedal).
  int quietest = -1;
  q30 quietestLevel = 0;
  for (int v = 0; v < polyphony; ++v) {
    if (voices[v].gate) continue;
    const q30 level = loudestSlotLevel(voices[v]);
    // Strict less-than keeps the lowest index among equal levels.
    if (quietest < 0 || level < quietestLevel) {
      quietest = v;
      quietestLevel = level;
    }
  }
  if (quietest >= 0) return quietest;
  // Every key is held: the oldest start.
  int oldest = -1;
  for (int v = 0; v < polyphony; ++v) {
    // Ages come from the rising noteCounter, so the smallest age is the earliest start.
    if (oldest < 0 || voices[v].age < voices[oldest].age) oldest = v;
  }
  return oldest;
}

void QzEngine::startVoice(int v, int note, int velocity, bool legato) {
  Voice& voice = voices[v];
  // The previous last note is where the glide starts, whichever voice played it.
  const float previous = play.lastNote;
  play.lastNote = static_cast<float>(note);
  const double glide = plain[kRowGlide];

  // Legato needs an active voice. A free voice starts fresh even in Legato.
  if (legato && voice.active) {
    // Re-pitch only: envelopes, layers, phases and LFOs run on.
    voice.gate = true;
    // Moving from 60 to 64 adds (60 − 64)·100 = −400 cents. That offset decays to 0, so the pitch
    // rises into the new note.
    voice.glideCents += static_cast<float>((voice.note - note) * 100);
    if (voice.tuningCents != 0.0 || tuningOffsetCents(note) != 0.0) {
      // The glide starts from the old note's tuned pitch.
      const double offset = tuningOffsetCents(note);
      // Adding the old tuning offset and subtracting the new one keeps the sounding pitch
      // continuous at the switch.
      voice.glideCents += static_cast<float>(voice.tuningCents - offset);
      voice.tuningCents = offset;
      voice.expressive = hasExpression(voice);
      // A zero modGeneration makes the next tick take the full update.
      voice.modGeneration = 0;
    }
    voice.note = note;
    voice.age = ++noteCounter;
    return;
  }

  // The old sound goes to a free slot and releases there, while this slot restarts.
  if (voice.active) fadeOutCopy(v);
  voice.active = true;
  voice.fading = false;
  // voiceEnd_ only grows here. Loops such as setNoteExpression's stop at it.
  voiceEnd_ = std::max(voiceEnd_, v + 1);
  voice.note = note;
  voice.velocity = velocity;
  voice.gate = true;
  voice.sustained = false;
  voice.age = ++noteCounter;
  // Portamento runs in every mode, from the note last started.
  voice.glideCents = glide > kGlideThreshold ? static_cast<float>((previous - static_cast<float>(note)) * 100.0f) : 0.0f;
  if (voice.glideCents != 0.0f && tuning_ != nullptr && !tuning_->equalTempered) {
    // Under a tuning the glide runs between the two keys' tuned pitches.
    voice.glideCents += static_cast<float>(tuningOffsetCents(static_cast<int>(previous)) - tuningOffsetCents(note));
  }

  // At full Analog Drift the detune is uniform in ±9 cents, fixed for the note.
  voice.driftCents = static_cast<float>((2.0 * nextUniform(rng) - 1.0) * plain[kRowDrift] * kDriftCents);
  voice.lfo1Phase = 0;
  voice.lfo1Elapsed = 0.0f;
  // LFO2 starts at a random phase, while LFO1 starts at 0 under its fade.
  voice.lfo2Phase = static_cast<uint32_t>(nextUniform(rng) * 4294967296.0);
  voice.lfo1Held = static_cast<float>(2.0 * nextUniform(rng) - 1.0);
  voice.lfo2Held = voice.lfo2Prev = static_cast<float>(2.0 * nextUniform(rng) - 1.0);
  resetVoiceExpression(voice);
  voice.tuningCents = tuningOffsetCents(note);
  voice.expressive = hasExpression(voice);

  const double factor = velocityFactor(static_cast<int32_t>(plain[kRowVCurve]), velocity);
  for (int layer = 0; layer < kLayerCount; ++layer) {
    SampleSlot& sampleSlot = voice.sampleSlots[layer];
    SynthSlot& synthSlot = voice.synthSlots[layer];
    sampleSlot.active = false;
    synthSlot.active = false;

    const int transposed = note + static_cast<int>(plain[layerRow(layer, kLayerXp)]);
    if (plain[layerRow(layer, kLayerOn)] < 0.5f) continue;
    // The key range tests the transposed note, but the velocity range tests the raw velocity.
    if (transposed < plain[layerRow(layer, kLayerKlo)] || transposed > plain[layerRow(layer, kLayerKhi)]) continue;
    if (velocity < plain[layerRow(layer, kLayerVlo)] || velocity > plain[layerRow(layer, kLayerVhi)]) continue;

    SlotStart start;
    const double vs = plain[layerRow(layer, kLayerVs)];
    // vs 0 gives full gain regardless of velocity. vs 1 gives the curve alone. For example, vs 0.5
    // with factor 0.358 gives 0.679·32767 ≈ 22250.
    start.velocityGain = static_cast<q15>(((1.0 - vs) + vs * factor) * 32767.0);
    const double delay = plain[layerRow(layer, kLayerDly)];
    // Example: a 0.01 s delay at an internal rate of 48000 gives 480 samples.
    start.delaySamples = delay > kLayerDelayThreshold ? static_cast<int32_t>(delay * internalRate) : 0;
    start.source = static_cast<int32_t>(plain[layerRow(layer, kLayerSrc)]);

    switch (start.source) {
      case kSourceSynth:
        startSynthSlot(synthSlot, slotContext(voice, layer, true), start);
        break;
      case kSourceWav:
        // A wav layer with no handle stays inactive.
        start.wav = program().wavHandles[static_cast<size_t>(layer)];
        if (start.wav != nullptr) startSampleSlot(sampleSlot, slotContext(voice, layer, false), start);
        break;
      default:
        startSampleSlot(sampleSlot, slotContext(voice, layer, false), start);
        break;
    }
  }
  updateVoice(v, true);
}

void QzEngine::fadeOutCopy(int v) {
  int free = 0;
  while (free < kVoiceCount && (free == v || voices[free].active)) ++free;
  if (free == kVoiceCount) return;
  Voice& copy = voices[free];
  // The whole voice is copied, so the copy keeps its envelopes, phases and glide and carries on
  // from where the sound was.
  copy = voices[v];
  copy.fading = true;
  copy.sustained = false;
  voiceEnd_ = std::max(voiceEnd_, free + 1);
  releaseVoice(free);
  // A layer still waiting out its delay has not sounded: it does not start in the copy.
  for (int layer = 0; layer < kLayerCount; ++layer) {
    // Clearing these after the copy is released keeps a delayed layer from starting late in a note
    // that has already ended.
    if (copy.sampleSlots[layer].delayCounter > 0) copy.sampleSlots[layer].active = false;
    if (copy.synthSlots[layer].delayCounter > 0) copy.synthSlots[layer].active = false;
  }
}

void QzEngine::releaseVoice(int v) {
  Voice& voice = voices[v];
  // Only active slots have their envelopes released. Inactive ones stay as they are.
  voice.gate = false;
  for (int layer = 0; layer < kLayerCount; ++layer) {
    SampleSlot& sampleSlot = voice.sampleSlots[layer];
    if (sampleSlot.active) {
      releaseEnvelope(sampleSlot.ampEnv);
      releaseEnvelope(sampleSlot.filterEnv);
    }
    SynthSlot& synthSlot = voice.synthSlots[layer];
    if (synthSlot.active) {
      releaseEnvelope(synthSlot.ampEnv);
      releaseEnvelope(synthSlot.modEnv);
    }
  }
}

}  // namespace velkor
