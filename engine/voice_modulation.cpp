// Per control tick: a voice's two LFOs, glide, the modulation sums, the vector gains and the
// layer filter coefficients, handed to its active slots; per tick of samples: the slots'
// rendering and the voice's end. Per block: the envelope coefficients of every layer.
#include <algorithm>
#include <array>
#include <cmath>

#include "engine/modulation.h"
#include "engine/sample_slot_group.h"
#include "engine/qz_engine.h"
#include "params/param_rows.h"

namespace velkor {

namespace {

constexpr double kCutoffReference = 8.1758;  // Hz at cutoff index 0

// velocity / 127.0 for every MIDI velocity, made by the same division: a table read keeps the
// division off each tick's cutoff chain.
const std::array<double, 128> kVelocityFraction = [] {
  std::array<double, 128> fractions{};
  for (int v = 0; v < 128; ++v) fractions[static_cast<size_t>(v)] = v / 127.0;
  return fractions;
}();

// The cutoff index of one layer filter: the cutoff in semitones above 8.1758 Hz from the
// block's base, the second envelope, key, velocity and the voice's filter modulation.
int layerCutoffIndex(double baseSemitones, const float* plain, int envRow, int keyRow, int velRow, q30 envLevel,
                     int note, int velocity, double filterMod) {
  const double fraction =
      static_cast<unsigned>(velocity) < 128 ? kVelocityFraction[static_cast<size_t>(velocity)] : velocity / 127.0;
  const double semitones = envLevel * (1.0 / kQ30One) * plain[envRow] + baseSemitones +
                           (note - 60) * static_cast<double>(plain[keyRow]) +
                           (fraction - 0.5) * plain[velRow] * 2.0 + filterMod;
  return cutoffIndex(semitones);
}

SvfCoefficients layerFilter(const double* cutoffTable, double baseSemitones, const float* plain, int envRow,
                            int keyRow, int velRow, int resRow, int type, q30 envLevel, int note, int velocity,
                            double filterMod) {
  const int index = layerCutoffIndex(baseSemitones, plain, envRow, keyRow, velRow, envLevel, note, velocity, filterMod);
  return svfCoefficientsForType(cutoffTable[index], plain[resRow], type);
}

}  // namespace

SlotContext QzEngine::slotContext(const Voice& voice, int layer, bool synth) {
  SlotContext ctx;
  ctx.plain = plain.data();
  ctx.layer = layer;
  ctx.note = voice.note;
  ctx.velocity = voice.velocity;
  ctx.internalRate = internalRate;
  ctx.hostRate = hostRate;
  ctx.noteZeroStep = noteZeroStep;
  ctx.mipLimit = mipLimit;
  ctx.rng = &rng;
  if (voice.expressive) ctx.pitchOffsetCents = voice.tuningCents + voice.expressionCents;
  const LayerEnvelopeCoefficients& env = play.envelopes[layer];
  ctx.ampCoefficients = voice.fading ? &voiceFade_ : synth ? &env.synthAmp : &env.sampleAmp;
  ctx.modCoefficients = synth ? &env.synthMod : &env.sampleFilter;
  return ctx;
}

void QzEngine::updateEnvelopeCoefficients() {
  const double fs = internalRate;
  play.vectorGainsValid = false;
  for (int layer = 0; layer < kLayerCount; ++layer) {
    auto row = [&](int offset) { return static_cast<double>(plain[layerRow(layer, offset)]); };
    auto synth = [&](int offset) { return static_cast<double>(plain[synthRow(layer, offset)]); };
    LayerEnvelopeCoefficients& env = play.envelopes[layer];
    env.sampleAmp = envelopeCoefficients(row(kLayerAa), row(kLayerAd), row(kLayerAs), row(kLayerAr), fs, true);
    env.sampleFilter = envelopeCoefficients(row(kLayerFa), row(kLayerFd), row(kLayerFs), row(kLayerFr), fs, false);
    env.synthAmp = envelopeCoefficients(synth(kSynthAa), synth(kSynthAd), synth(kSynthAs), synth(kSynthAr), fs, true);
    env.synthMod = envelopeCoefficients(synth(kSynthFa), synth(kSynthFd), synth(kSynthFs), synth(kSynthFr), fs, false);
    play.sampleCutoffSemitones[layer] = 12.0 * std::log2(row(kLayerCut) / kCutoffReference);
    play.synthCutoffSemitones[layer] = 12.0 * std::log2(synth(kSynthCut) / kCutoffReference);
  }
  voiceFade_ = envelopeCoefficients(0.0, 0.0, 0.0, kVoiceFadeSeconds, fs, true);
}

TickModulation QzEngine::prepareTick() {
  const float* P = plain.data();
  // The steps change only with the LFO rates or the rate.
  if (!(P[kRowLfo1Rate] == stepsLfo1Rate_ && P[kRowLfo2Rate] == stepsLfo2Rate_ && internalRate == stepsRate_)) {
    steps_ = modulationSteps(P, internalRate);
    stepsLfo1Rate_ = P[kRowLfo1Rate];
    stepsLfo2Rate_ = P[kRowLfo2Rate];
    stepsRate_ = internalRate;
    controlsChanged_ = true;  // the cutoff table follows the rate
  }
  if (P[kRowVecOn] >= 0.5f && (!play.vectorGainsValid || play.vectorGainsPhase != play.vectorPhase)) {
    vectorGains(play.vectorPhase, P[kRowVecX], P[kRowVecY], P[kRowVecLd], play.vectorGains);
    play.vectorGainsPhase = play.vectorPhase;
    play.vectorGainsValid = true;
    controlsChanged_ = true;
  }
  TickModulation tick = tickModulation(P, play, steps_);
  if (controlsChanged_ || !sameSums(tick, lastTick_)) {
    ++modulationGeneration_;
    lastTick_ = tick;
    controlsChanged_ = false;
  }
  tick.generation = modulationGeneration_;
  tick.lfoFree = tick.lfo1PitchDepth == 0.0f && tick.lfo1Filter == 0.0f && tick.lfo2Filter == 0.0f &&
                 tick.lfo1AmpHalf == 0.0 && tick.lfo2AmpHalf == 0.0 && tick.lfo2Pan == 0.0f;
  return tick;
}

void QzEngine::updateVoice(int v, bool allLayers) { updateVoice(v, prepareTick(), allLayers); }

void QzEngine::updateSampleFilter(Voice& voice, int layer, int type, float res, double filterMod) {
  SampleSlot& slot = voice.sampleSlots[layer];
  const float* P = plain.data();
  const int index = layerCutoffIndex(play.sampleCutoffSemitones[layer], P, layerRow(layer, kLayerFenv),
                                     layerRow(layer, kLayerFkey), layerRow(layer, kLayerFvel), slot.filterEnv.level,
                                     voice.note, voice.velocity, filterMod);
  slot.filterIndexLevel = slot.filterEnv.level;
  // The coefficients depend on nothing else: an unchanged index keeps them.
  if (index != slot.filterIndex || type != slot.filterType || !(res == slot.filterRes)) {
    slot.filter = svfCoefficientsForType(cutoffTable[static_cast<size_t>(index)], res, type);
    slot.filterIndex = index;
    slot.filterType = type;
    slot.filterRes = res;
  }
}

namespace {

// With the shared inputs as at the voice's last full update, no glide and no LFO depth, the
// sums come out the same bits, so the slots' steps and gains can stay as they are. A change of
// the voice's own expression clears its generation; its own pressure can give LFO1 a pitch
// depth the shared sums lack.
bool steadySums(const Voice& voice, const TickModulation& tick) {
  return tick.lfoFree && voice.modGeneration == tick.generation && voice.glideCents == 0.0f &&
         !(voice.expressive && voice.notePressure >= 0.0f && tick.pressurePitchDepth != 0.0f);
}

}  // namespace

// Inline: the grouped tick takes it for nearly every voice.
inline bool QzEngine::updateSteadyVoice(Voice& voice, const TickModulation& tick) {
  // Only sample slots: the synthesis slots read the LFOs themselves.
  for (unsigned rest = voice.activeLayers; rest != 0; rest &= rest - 1) {
    if (voice.synthSlots[__builtin_ctz(rest)].active) return false;
  }
  advanceLfoPhases(voice, tick.steps, rng);
  const float* P = plain.data();
  const unsigned layers = voice.activeLayers;
  voice.activeLayers = 0;
  for (unsigned rest = layers; rest != 0; rest &= rest - 1) {
    const int layer = __builtin_ctz(rest);
    SampleSlot& sampleSlot = voice.sampleSlots[layer];
    if (!sampleSlot.active) continue;
    voice.activeLayers = static_cast<uint8_t>(voice.activeLayers | 1u << layer);
    // The filter type and resonance are as the last full update left them; only the second
    // envelope moves the cutoff, and only when its amount is not zero and its level moved.
    if (sampleSlot.filterType > kFilterTypeOff && P[layerRow(layer, kLayerFenv)] != 0.0f &&
        sampleSlot.filterEnv.level != sampleSlot.filterIndexLevel) {
      updateSampleFilter(voice, layer, sampleSlot.filterType, sampleSlot.filterRes, voice.steadyFilterMod);
    }
  }
  return true;
}

void QzEngine::updateVoice(int v, const TickModulation& tick, bool allLayers) {
  Voice& voice = voices[v];
  if (allLayers || !(steadySums(voice, tick) && updateSteadyVoice(voice, tick))) {
    updateVoiceFully(voice, tick, allLayers);
  }
}

void QzEngine::updateVoiceFully(Voice& voice, const TickModulation& tick, bool allLayers) {
  const float* P = plain.data();
  VoiceModulation vm = advanceVoiceModulation(voice, tick, rng);
  voice.modGeneration = tick.generation;
  voice.steadyFilterMod = vm.filterSemitones;
  LayerModulation& mod = vm;
  const double filterMod = vm.filterSemitones;
  const bool vectorOn = P[kRowVecOn] >= 0.5f;

  // Slots start only in startVoice, which then updates every layer; afterwards they can only
  // end, so a tick needs to visit only the layers active at the last update.
  const unsigned layers = voice.activeLayers;
  voice.activeLayers = 0;
  for (unsigned rest = allLayers ? (1u << kLayerCount) - 1 : layers; rest != 0; rest &= rest - 1) {
    const int layer = __builtin_ctz(rest);
    SampleSlot& sampleSlot = voice.sampleSlots[layer];
    SynthSlot& synthSlot = voice.synthSlots[layer];
    if (!sampleSlot.active && !synthSlot.active) continue;
    voice.activeLayers = static_cast<uint8_t>(voice.activeLayers | 1u << layer);
    mod.vectorGain = vectorOn && layer < 4 ? play.vectorGains[layer] : 1.0;

    if (sampleSlot.active) {
      const int type = static_cast<int>(P[layerRow(layer, kLayerFt)]);
      if (type > kFilterTypeOff) {
        updateSampleFilter(voice, layer, type, P[layerRow(layer, kLayerRes)], filterMod);
      } else {
        sampleSlot.filter.enabled = false;
        sampleSlot.filterType = kFilterTypeOff;
      }
      tickSampleSlot(sampleSlot, slotContext(voice, layer, false), mod);
    }
    if (synthSlot.active) {
      const int type = static_cast<int>(P[synthRow(layer, kSynthFt)]);
      if (type > kFilterTypeOff) {
        synthSlot.filter = layerFilter(cutoffTable.data(), play.synthCutoffSemitones[layer], P,
                                       synthRow(layer, kSynthFenv), synthRow(layer, kSynthFkey),
                                       synthRow(layer, kSynthFvel), synthRow(layer, kSynthRes), type,
                                       synthSlot.modEnv.level, voice.note, voice.velocity, filterMod);
      } else {
        synthSlot.filter.enabled = false;
      }
      tickSynthSlot(synthSlot, slotContext(voice, layer, true), mod);
    }
  }
}

void QzEngine::renderVoice(int v, int32_t* busL, int32_t* busR, int frames) {
  Voice& voice = voices[v];
  for (int layer = 0; layer < kLayerCount; ++layer) {
    if (voice.sampleSlots[layer].active)
      renderSampleSlot(voice.sampleSlots[layer], slotContext(voice, layer, false), busL, busR, frames);
    if (voice.synthSlots[layer].active)
      renderSynthSlot(voice.synthSlots[layer], slotContext(voice, layer, true), busL, busR, frames);
  }
  // The voice ends at the end of the tick in which its last slot ended.
  if (!anySlotActive(voice)) voice.active = false;
}

int QzEngine::updateAndRenderVoicesGrouped(int32_t* busL, int32_t* busR, int frames, int voiceCount,
                                           VoiceRenderPath path) {
  // Rendering never reads another voice or the generator, so all voices can be updated (in the
  // same order) before any of them renders. One pass over the pool finds them: the voices are
  // far apart in memory.
  std::array<int16_t, kVoiceCount> active;
  int activeCount = 0;
  const TickModulation tick = prepareTick();
  for (int v = 0; v < voiceCount; ++v) {
    if (!voices[v].active) continue;
    active[static_cast<size_t>(activeCount++)] = static_cast<int16_t>(v);
    Voice& voice = voices[v];
    if (!(steadySums(voice, tick) && updateSteadyVoice(voice, tick))) updateVoiceFully(voice, tick, false);
  }
  SampleSlotGroup& group = *sampleGroup_;
  group.begin(frames);
  // Only the layers that updateVoice found active can sound: nothing starts a slot in between.
  for (int i = 0; i < activeCount; ++i) {
    Voice& voice = voices[active[static_cast<size_t>(i)]];
    for (unsigned layers = voice.activeLayers; layers != 0; layers &= layers - 1) {
      const int layer = __builtin_ctz(layers);
      SampleSlot& sampleSlot = voice.sampleSlots[layer];
      const LayerEnvelopeCoefficients& env = play.envelopes[layer];
      if (sampleSlot.active && !group.add(sampleSlot, voice.fading ? voiceFade_ : env.sampleAmp, env.sampleFilter))
        renderSampleSlot(sampleSlot, slotContext(voice, layer, false), busL, busR, frames);
      if (voice.synthSlots[layer].active)
        renderSynthSlot(voice.synthSlots[layer], slotContext(voice, layer, true), busL, busR, frames);
    }
  }
  group.render(busL, busR, path);
  // The voice ends at the end of the tick in which its last slot ended.
  for (int i = 0; i < activeCount; ++i) {
    Voice& voice = voices[active[static_cast<size_t>(i)]];
    if (!anySlotActive(voice, voice.activeLayers)) voice.active = false;
  }
  return activeCount;
}

}  // namespace velkor
