// Synthesis-layer playback: phases and noise seed at note start; steps, gains, table levels,
// morph and FM depths once per tick; per sample the unison copies, sub and noise, drive,
// stereo filter and amplitude envelope.
#include "engine/synth_slot.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/conversions.h"
#include "engine/fm_algorithms.h"
#include "engine/synth_drive.h"
#include "engine/synth_oscillators.h"
#include "params/param_rows.h"
#include "synthdata/wave_table_set.h"

namespace velkor {

namespace {

constexpr int kChunk = 16;                // one control tick at most
constexpr double kFmDepthUnit = 20861.0;  // 2^32 / 2π / 32767: a depth of 1 radian at full scale
constexpr double kFmBandLimit = 0.235;    // highest sideband, as a fraction of the host rate

constexpr double kOperatorRatios[32] = {0.5, 1,  1.5, 2,  2.5, 3,  3.5,   4,     4.5,  5,    5.5,
                                        6,   7,  8,   9,  10,  11, 12,    13,    14,   15,   16,
                                        1.414, 2.828, 3.14, 4.24, 5.19, 6.28, 7.07, 8.5, 9.42, 11.4};

// 1200 · log2(ratio) for every ratio row, computed once.
const std::array<double, 32>& operatorRatioCents() {
  static const std::array<double, 32> cents = [] {
    std::array<double, 32> c{};
    for (size_t i = 0; i < c.size(); ++i) c[i] = 1200.0 * std::log2(kOperatorRatios[i]);
    return c;
  }();
  return cents;
}

float synthValue(const SlotContext& ctx, int offset) { return ctx.plain[synthRow(ctx.layer, offset)]; }
float layerValue(const SlotContext& ctx, int offset) { return ctx.plain[layerRow(ctx.layer, offset)]; }
// List and integer rows hold whole values; rounding guards against a stray fraction.
int rounded(float v) { return static_cast<int>(v >= 0.0f ? v + 0.5f : v - 0.5f); }
int synthInt(const SlotContext& ctx, int offset) { return rounded(synthValue(ctx, offset)); }

// (int)(value) for a gain product, kept inside 32 bits.
int32_t truncated(double v) {
  if (!(v > -2147483648.0)) return v != v ? 0 : INT32_MIN;
  return v < 2147483647.0 ? static_cast<int32_t>(v) : INT32_MAX;
}

// Adds to a bus with wrapping, as the sample layer does.
inline void addToBus(int32_t& bus, int32_t v) {
  bus = static_cast<int32_t>(static_cast<uint32_t>(bus) + static_cast<uint32_t>(v));
}

// (gain · (v << 8)) >> 15 with a 64-bit product.
inline int32_t gainToBus(q15 gain, int32_t v) {
  return static_cast<int32_t>((static_cast<int64_t>(gain) * (v * 256)) >> 15);
}

void mixCopy(const int32_t* v, q15 gl, q15 gr, int32_t* accL, int32_t* accR, int count) {
  for (int i = 0; i < count; ++i) {
    accL[i] += gainToBus(gl, v[i]);
    accR[i] += gainToBus(gr, v[i]);
  }
}

// Saw, Square, Pulse, Triangle and SuperSaw read the band-limited tables.
bool readsTables(int32_t wave) { return wave != kOscSine && wave != kOscNoise; }

// One Analog copy whose two oscillators both read tables, in one pass: reads, osc mix and
// the copy's pan gains.
template <bool Pulse1, bool Pulse2>
void renderAnalogCopy(SynthSlot& slot, int u, int32_t* accL, int32_t* accR, int count) {
  const int16_t* t1 = slot.osc1Table[u];
  const int16_t* t2 = slot.osc2Table[u];
  uint32_t p1 = slot.osc1Phase[u], p2 = slot.osc2Phase[u];
  const uint32_t s1 = slot.osc1Step[u], s2 = slot.osc2Step[u], w = slot.pulseOffset;
  const int32_t mix1 = 32767 - slot.mixQ, mix2 = slot.mixQ;
  const q15 gl = slot.gainL[u], gr = slot.gainR[u];
  for (int i = 0; i < count; ++i) {
    const int32_t o1 = Pulse1 ? (readTable(t1, p1) - readTable(t1, p1 + w)) >> 1 : readTable(t1, p1);
    const int32_t o2 = Pulse2 ? (readTable(t2, p2) - readTable(t2, p2 + w)) >> 1 : readTable(t2, p2);
    const int32_t v = ((o1 * mix1) >> 15) + ((o2 * mix2) >> 15);
    accL[i] += gainToBus(gl, v);
    accR[i] += gainToBus(gr, v);
    p1 += s1;
    p2 += s2;
  }
  slot.osc1Phase[u] = p1;
  slot.osc2Phase[u] = p2;
}

// Sums the unison copies of one chunk into accL/accR. noise holds this chunk's draws for the
// noise oscillators and the noise source, drawsPerSample per sample, in the order copy 0 osc1,
// copy 0 osc2, copy 1 osc1, …, then the noise source.
void renderCopies(SynthSlot& slot, int32_t* accL, int32_t* accR, int count, const int32_t* noise,
                  int drawsPerSample) {
  const int n = slot.unisonCount;
  int32_t v[kChunk];
  switch (slot.type) {
    case kSynthWave: {
      const int16_t* a = slot.tableA;
      const int16_t* b = slot.tableB;
      const int32_t morph = slot.morph;
      for (int u = 0; u < n; ++u) {
        uint32_t p = slot.osc1Phase[u];
        const uint32_t s = slot.osc1Step[u];
        for (int i = 0; i < count; ++i, p += s) {
          const int32_t va = readTable(a, p);
          v[i] = va + (((readTable(b, p) - va) * morph) >> 15);
        }
        slot.osc1Phase[u] = p;
        mixCopy(v, slot.gainL[u], slot.gainR[u], accL, accR, count);
      }
      break;
    }
    case kSynthFm: {
      const FmDepths depths{{0, slot.fmIndex2, slot.fmIndex3, slot.fmIndex4},
                            slot.feedbackIndex,
                            {0, slot.fmLevel2, slot.fmLevel3, slot.fmLevel4}};
      for (int u = 0; u < n; ++u) {
        renderFmCopy(slot.algorithm, FmCopy{slot.opPhase[u], slot.opStep[u], slot.op4History[u]}, depths, v, count);
        mixCopy(v, slot.gainL[u], slot.gainR[u], accL, accR, count);
      }
      break;
    }
    default: {
      const bool tables1 = readsTables(slot.osc1Wave), tables2 = readsTables(slot.osc2Wave);
      if (tables1 && tables2) {
        const bool pulse1 = slot.osc1Wave == kOscPulse, pulse2 = slot.osc2Wave == kOscPulse;
        for (int u = 0; u < n; ++u) {
          if (pulse1)
            pulse2 ? renderAnalogCopy<true, true>(slot, u, accL, accR, count)
                   : renderAnalogCopy<true, false>(slot, u, accL, accR, count);
          else
            pulse2 ? renderAnalogCopy<false, true>(slot, u, accL, accR, count)
                   : renderAnalogCopy<false, false>(slot, u, accL, accR, count);
        }
        break;
      }
      const int n1 = slot.osc1Wave == kOscNoise ? 1 : 0;
      const int n2 = slot.osc2Wave == kOscNoise ? 1 : 0;
      const int32_t mix1 = 32767 - slot.mixQ, mix2 = slot.mixQ;
      int32_t o2[kChunk];
      for (int u = 0; u < n; ++u) {
        const int32_t* copyNoise = noise + u * (n1 + n2);
        renderOscillator({slot.osc1Wave, slot.osc1Table[u], slot.pulseOffset}, slot.osc1Phase[u], slot.osc1Step[u],
                         v, count, copyNoise, drawsPerSample);
        renderOscillator({slot.osc2Wave, slot.osc2Table[u], slot.pulseOffset}, slot.osc2Phase[u], slot.osc2Step[u],
                         o2, count, copyNoise + n1, drawsPerSample);
        for (int i = 0; i < count; ++i) v[i] = ((v[i] * mix1) >> 15) + ((o2[i] * mix2) >> 15);
        mixCopy(v, slot.gainL[u], slot.gainR[u], accL, accR, count);
      }
      break;
    }
  }
}

// Analog only: the sub oscillator (square, one octave below copy 0's osc1) and the noise
// source, at the average of copy 0's two gains, on both channels.
void renderSubAndNoise(SynthSlot& slot, int32_t* accL, int32_t* accR, int count, const int32_t* noise,
                       int drawsPerSample) {
  const int32_t subQ = slot.subQ, noiseQ = slot.noiseQ;
  const int32_t centreGain = (slot.gainL[0] + slot.gainR[0]) >> 1;
  const int16_t* t = slot.subTable;
  uint32_t p = slot.subPhase;
  const uint32_t s = slot.subStep;
  for (int i = 0; i < count; ++i, p += s) {
    int64_t extra = (static_cast<int64_t>(subQ) * (readTable(t, p) * 256)) >> 15;
    if (noiseQ != 0) extra += (static_cast<int64_t>(noiseQ) * (noise[i * drawsPerSample] * 256)) >> 15;
    const auto e = static_cast<int32_t>((extra * centreGain) >> 15);
    accL[i] += e;
    accR[i] += e;
  }
  slot.subPhase = p;
}

}  // namespace

void startSynthSlot(SynthSlot& slot, const SlotContext& ctx, const SlotStart& start) {
  slot.active = false;
  const WaveTableSet& set = WaveTableSet::instance();
  if (!set.isBuilt() || set.waveCount() == 0) return;  // nothing to read yet: the layer stays silent

  slot.type = std::clamp(synthInt(ctx, kSynthType), 0, 2);
  slot.osc1Wave = std::clamp(synthInt(ctx, kSynthO1w), 0, 6);
  slot.osc2Wave = std::clamp(synthInt(ctx, kSynthO2w), 0, 6);
  const bool superSaw = slot.type == kSynthAnalog && slot.osc1Wave == kOscSuperSaw;
  slot.unisonCount = superSaw ? kMaxUnison : std::clamp(synthInt(ctx, kSynthUni), 1, kMaxUnison);

  // All seven copies draw, whatever the unison count, so the generator advances alike.
  for (int u = 0; u < kMaxUnison; ++u) {
    slot.osc1Phase[u] = static_cast<uint32_t>(nextUniform(*ctx.rng) * 4294967296.0);
    slot.osc2Phase[u] = static_cast<uint32_t>(nextUniform(*ctx.rng) * 4294967296.0);
    for (uint32_t& p : slot.opPhase[u]) p = 0;
    slot.op4History[u][0] = slot.op4History[u][1] = 0;
  }
  slot.subPhase = 0;
  for (auto& channel : slot.filterState)
    for (SvfState& stage : channel) stage = SvfState{};
  startEnvelope(slot.ampEnv);
  startEnvelope(slot.modEnv);
  // The same note on the same layer always plays the same noise.
  slot.noiseState = static_cast<uint32_t>(ctx.note) * 0x1EEFu ^ static_cast<uint32_t>(ctx.layer) * 0x19919u ^
                    0x9E3779B9u;
  slot.delayCounter = start.delaySamples;
  slot.velocityGain = start.velocityGain;

  // Until the first tick the oscillators read valid (silent-step) tables.
  const int16_t* saw = set.level(kWaveSaw, 0);
  for (int u = 0; u < kMaxUnison; ++u) {
    slot.osc1Table[u] = slot.osc2Table[u] = saw;
    slot.osc1Step[u] = slot.osc2Step[u] = 0;
    slot.gainL[u] = slot.gainR[u] = 0;
  }
  slot.subTable = slot.tableA = slot.tableB = saw;
  slot.subStep = 0;
  slot.active = true;
}

void tickSynthSlot(SynthSlot& slot, const SlotContext& ctx, const LayerModulation& mod) {
  if (!slot.active) return;
  const WaveTableSet& set = WaveTableSet::instance();
  const int n = slot.unisonCount;
  slot.type = std::clamp(synthInt(ctx, kSynthType), 0, 2);
  const bool analog = slot.type == kSynthAnalog;
  slot.osc1Wave = std::clamp(synthInt(ctx, kSynthO1w), 0, 6);
  slot.osc2Wave = std::clamp(synthInt(ctx, kSynthO2w), 0, 6);
  const double pulseWidth = synthValue(ctx, kSynthO1pw);

  // Unison: copies spread evenly over ±spread cents and ±usp in the stereo field.
  const double detune = 45.0 * synthValue(ctx, kSynthUdet);
  const double spread =
      analog && slot.osc1Wave == kOscSuperSaw ? std::max(40.0 * pulseWidth + 6.0, detune) : detune;
  const double level = layerValue(ctx, kLayerLev);
  const double g = slot.velocityGain / 32767.0 * level * level * mod.levelMod * mod.vectorGain * mod.ampMod /
                   std::sqrt(static_cast<double>(n));
  const double basePitch =
      (ctx.note + rounded(layerValue(ctx, kLayerXp))) * 100.0 + layerValue(ctx, kLayerFine) + mod.pitchCents;
  const double osc2Offset = synthInt(ctx, kSynthO2s) * 100.0 + synthValue(ctx, kSynthO2d);
  const double pan = layerValue(ctx, kLayerPan) + mod.panMod;
  const double unisonSpread = synthValue(ctx, kSynthUsp);
  const std::array<double, 32>& ratioCents = operatorRatioCents();
  int ratioRow[4];
  for (int k = 0; k < 4; ++k) ratioRow[k] = std::clamp(synthInt(ctx, kSynthR1 + k), 0, 31);

  for (int u = 0; u < n; ++u) {
    const double offset = n == 1 ? 0.0 : 2.0 * u / (n - 1) - 1.0;
    const double pitch = offset * spread + basePitch;
    slot.osc1Step[u] = centsToPhaseStep(pitch, ctx.noteZeroStep);
    slot.osc2Step[u] = centsToPhaseStep(pitch + osc2Offset, ctx.noteZeroStep);
    const PanGains pg = panGains(std::clamp(offset * unisonSpread + pan, -1.0, 1.0));
    slot.gainL[u] = truncated(pg.left * g);
    slot.gainR[u] = truncated(pg.right * g);
    if (slot.type == kSynthFm) {
      for (int k = 0; k < 4; ++k)
        slot.opStep[u][k] = centsToPhaseStep(ratioCents[static_cast<size_t>(ratioRow[k])] + pitch, ctx.noteZeroStep);
    }
  }
  slot.subStep = slot.osc1Step[0] >> 1;
  const double e = slot.modEnv.level * (1.0 / 1073741824.0);

  switch (slot.type) {
    case kSynthAnalog: {
      auto tableFor = [&](int wave, uint32_t step) {
        const int w = wave == kOscSquare ? kWaveSquare : (wave == kOscTriangle ? kWaveTriangle : kWaveSaw);
        return set.level(w, mipLevelForStep(step, ctx.mipLimit));
      };
      for (int u = 0; u < n; ++u) {
        slot.osc1Table[u] = tableFor(slot.osc1Wave, slot.osc1Step[u]);
        slot.osc2Table[u] = tableFor(slot.osc2Wave, slot.osc2Step[u]);
      }
      slot.subTable = set.level(kWaveSquare, mipLevelForStep(slot.subStep, ctx.mipLimit));
      slot.pulseOffset = static_cast<uint32_t>((0.9 * pulseWidth + 0.05) * 4294967296.0);
      slot.mixQ = static_cast<int32_t>(synthValue(ctx, kSynthOmix) * 32767.0);
      slot.subQ = static_cast<int32_t>(synthValue(ctx, kSynthSub) * 32767.0);
      const double noise = synthValue(ctx, kSynthNoise);
      slot.noiseQ = static_cast<int32_t>(noise * noise * 20000.0);
      break;
    }
    case kSynthWave: {
      const int last = set.waveCount() - 1;
      const int a = std::clamp(synthInt(ctx, kSynthWa), 0, last);
      const int b = std::clamp(synthInt(ctx, kSynthWb), 0, last);
      const double m = synthValue(ctx, kSynthMorph) + synthValue(ctx, kSynthMenv) * e +
                       0.5 * synthValue(ctx, kSynthMlfo) * mod.lfo2;
      slot.morph = static_cast<q15>(std::clamp(m, 0.0, 1.0) * 32767.0);
      // The level follows the highest copy, so no detuned copy aliases.
      const int j = mipLevelForStep(std::max(slot.osc1Step[0], slot.osc1Step[n - 1]), ctx.mipLimit);
      slot.tableA = set.level(a, j);
      slot.tableB = set.level(b, j);
      break;
    }
    default: {
      slot.algorithm = std::clamp(synthInt(ctx, kSynthAlg), 1, 8);
      const double fmvel = synthValue(ctx, kSynthFmvel);
      const double velocityScale = ctx.velocity / 127.0 * fmvel + (1.0 - fmvel);
      int32_t* index[3] = {&slot.fmIndex2, &slot.fmIndex3, &slot.fmIndex4};
      q15* carrierLevel[3] = {&slot.fmLevel2, &slot.fmLevel3, &slot.fmLevel4};
      for (int m = 2; m <= 4; ++m) {
        const double row = synthValue(ctx, kSynthM2 + m - 2);
        // Cap the depth so the upper sidebands stay below 0.235 of the host rate.
        const double f = slot.opStep[0][m - 1] / 4294967296.0 * ctx.internalRate;
        const double cap = f > 1.0 ? kFmBandLimit * ctx.hostRate / f : kFmBandLimit * ctx.hostRate;
        const double limit = std::max(cap - 1.0, 0.3);
        const double depth = row * row * 9.0 * e * velocityScale;
        *index[m - 2] = static_cast<int32_t>(std::min(limit, depth) * kFmDepthUnit);
        *carrierLevel[m - 2] = static_cast<q15>(row * 32767.0);
      }
      const double fb = synthValue(ctx, kSynthFb);
      slot.feedbackIndex = static_cast<int32_t>(fb * fb * 1.6 * kFmDepthUnit);
      break;
    }
  }
  slot.drive = static_cast<q15>(6.0 * synthValue(ctx, kSynthDrv) * 32768.0);
}

void renderSynthSlot(SynthSlot& slot, const SlotContext& ctx, int32_t* busL, int32_t* busR, int frames) {
  if (!slot.active) return;
  int n = 0;
  if (slot.delayCounter > 0) {
    // The layer delay: nothing sounds, the phases and envelopes wait.
    const int wait = std::min(slot.delayCounter, frames);
    slot.delayCounter -= wait;
    n = wait;
  }
  const bool analog = slot.type == kSynthAnalog;
  const int noiseOscillators = analog ? (slot.osc1Wave == kOscNoise) + (slot.osc2Wave == kOscNoise) : 0;
  const int noiseSource = analog && slot.noiseQ != 0 ? 1 : 0;
  const int drawsPerSample = noiseOscillators * slot.unisonCount + noiseSource;
  while (n < frames) {
    const int count = std::min(kChunk, frames - n);
    int32_t noise[kChunk * (2 * kMaxUnison + 1)];
    uint32_t x = slot.noiseState;
    for (int i = 0; i < count * drawsPerSample; ++i) noise[i] = nextNoise(x);
    slot.noiseState = x;

    int32_t accL[kChunk] = {}, accR[kChunk] = {};
    renderCopies(slot, accL, accR, count, noise, drawsPerSample);
    if (analog) renderSubAndNoise(slot, accL, accR, count, noise + noiseOscillators * slot.unisonCount, drawsPerSample);

    // Envelopes, filter states and coefficients in locals: the buses are int32 too, so the
    // compiler could not otherwise keep them in registers across the stores.
    Envelope ampEnv = slot.ampEnv, modEnv = slot.modEnv;
    const EnvelopeCoefficients ampC = *ctx.ampCoefficients, modC = *ctx.modCoefficients;
    const SvfCoefficients filter = slot.filter;
    SvfState left[2] = {slot.filterState[0][0], slot.filterState[0][1]};
    SvfState right[2] = {slot.filterState[1][0], slot.filterState[1][1]};
    const q15 drive = slot.drive;
    int32_t* outL = busL + n;
    int32_t* outR = busR + n;
    for (int i = 0; i < count; ++i) {
      advance(ampEnv, ampC);
      advance(modEnv, modC);
      int32_t l = accL[i], r = accR[i];
      if (drive != 0) {
        l = driveSample(l, drive);
        r = driveSample(r, drive);
      }
      l = applyAmplitude(svfFilter(l, left, filter), ampEnv.level);
      r = applyAmplitude(svfFilter(r, right, filter), ampEnv.level);
      addToBus(outL[i], l);
      addToBus(outR[i], r);
    }
    slot.ampEnv = ampEnv;
    slot.modEnv = modEnv;
    slot.filterState[0][0] = left[0];
    slot.filterState[0][1] = left[1];
    slot.filterState[1][0] = right[0];
    slot.filterState[1][1] = right[1];
    n += count;
  }
  slot.active = slot.ampEnv.stage != kStageFinished || slot.delayCounter > 0;
}

}  // namespace velkor
