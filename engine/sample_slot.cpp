// Sample-layer playback: choosing the sample and the copy at note start, the per-tick steps
// and gains, and the per-sample interpolation, filter, envelope and mixing.
#include "engine/sample_slot.h"

#include <algorithm>
#include <cmath>

#include "engine/conversions.h"
#include "engine/interp_kernel.h"
#include "library/wav_sample.h"
#include "params/param_rows.h"
#include "synthdata/lookup_tables.h"

namespace velkor {

namespace {

constexpr int kSourceWavRow = 1;          // Source row value "WAV"
constexpr double kWavXfadeSeconds = 0.12; // a WAV loop fades over up to 0.12 s of material
constexpr uint32_t kWavMinLoop = 64;      // a WAV loop is at least 64 frames
constexpr double kDoubleDetuneCents = 14.0;
constexpr float kDoubleThreshold = 0.001f;  // compared in the row's own precision
constexpr double kDoubleGain = 0.75;      // each of the two Double taps
constexpr int kRenderChunk = 16;          // envelope levels are computed this many samples ahead

float layerValue(const SlotContext& ctx, int offset) { return ctx.plain[layerRow(ctx.layer, offset)]; }

// The 16-tap sum is a 16-bit sample times Q14: shifting by 6 puts full scale at 2^23.
constexpr int kKernelShift = 6;

// (int)(tableGain · g), kept inside 32 bits.
q15 scaledGain(q15 tableGain, double g) {
  const double v = tableGain * g;
  if (!(v > -2147483648.0)) return 0;
  return v < 2147483647.0 ? static_cast<q15>(v) : INT32_MAX;
}

// Sample j (start ≤ j < end) of a tap as the loop hears it: inside the crossfade zone, an
// equal-power fade from the loop's end into the material one loop length earlier, truncated.
int32_t fadedSample(const SampleTap& tap, int64_t j) {
  int32_t x = tap.data[j];
  const int64_t xfadeStart = tap.xfadeStart;
  if (xfadeStart != 0 && j >= xfadeStart) {
    const double t = (static_cast<double>(j - xfadeStart) + 0.5) * tap.xfadeInverse;
    const double from = std::sqrt(std::max(0.0, 1.0 - t));
    const double into = std::sqrt(std::max(0.0, t));
    x = static_cast<int32_t>(x * from + tap.data[j - (int64_t{tap.end} - tap.loopStart)] * into);
  }
  return x;
}

// The crossfaded values of a stretch of the sample, reused by the overlapping kernel windows
// of one render call so that each value's square roots are taken once, not once per tap.
struct FadeCache {
  static constexpr int kSize = 64;
  int64_t base = -1;
  int64_t count = 0;
  int32_t values[kSize];

  // The 16 window values for integer position i (the window lies inside [start, end)).
  const int32_t* window(const SampleTap& tap, int64_t i) {
    if (i - 7 < base || i + 9 > base + count) {
      base = i - 7;
      count = std::min<int64_t>(kSize, int64_t{tap.end} - base);
      for (int64_t n = 0; n < count; ++n) values[n] = fadedSample(tap, base + n);
    }
    return values + (i - 7 - base);
  }
};

// Plays one tap for count (≤ kRenderChunk) samples through its filter and the amplitude
// envelope (amp holds each sample's Q30 level) and adds it to the buses; stops at the end of
// a one-shot.
// Instantiated per filter shape (Mode < 0: no filter) so that the per-sample filter code has
// no branches on its mode.
template <int Mode, bool TwoStage>
void renderTap(SampleTap& tap, SvfState (&state)[2], const SvfCoefficients& filter, q15 gainL, q15 gainR,
               const int32_t* amp, int count, int32_t* busL, int32_t* busR) {
  // Locals, so that the bus stores cannot force the filter and its state back to memory.
  SvfCoefficients coefficients = filter;
  coefficients.mode = Mode;
  coefficients.enabled = Mode >= 0;
  coefficients.twoStage = TwoStage;
  SvfState stages[2] = {state[0], state[1]};
  const int16_t* data = tap.data;
  const uint64_t s = tap.start;
  const uint64_t e = tap.end;
  const uint64_t fastLimit = tap.xfadeStart != 0 ? tap.xfadeStart : tap.end;
  const uint64_t step = tap.step;
  const uint64_t loopLength = (e - tap.loopStart) << 32;
  const uint64_t loopStartFixed = uint64_t{tap.loopStart} << 32;
  const bool looping = tap.looping;
  uint64_t position = tap.position;

  // Interpolation: runs of samples that lie wholly inside the sample go straight through the
  // kernel; the samples near the start, the loop end or in the crossfade take the boundary path.
  int32_t y[kRenderChunk];
  FadeCache fade;
  int produced = 0;
  bool done = false;
  while (produced < count && !done) {
    const uint64_t i = position >> 32;
    if (i >= s + 7 && i + 16 < fastLimit) {
      const uint64_t limit = (fastLimit - 16) << 32;  // the kernel reads positions below this
      const uint64_t run = step == 0 ? static_cast<uint64_t>(count) : (limit - 1 - position) / step + 1;
      const int m = static_cast<int>(std::min<uint64_t>(run, static_cast<uint64_t>(count - produced)));
      for (int k = 0; k < m; ++k) {
        const int16_t* taps = interpTaps[(position >> 23) & (kInterpPhases - 1)];
        y[produced + k] = interpolate16(data + ((position >> 32) - 7), taps) >> kKernelShift;
        position += step;
      }
      produced += m;
    } else if (tap.xfadeStart != 0 && i >= s + 7 && i + 9 <= e) {
      // In the crossfade zone, with the whole window inside the sample: the boundary path's
      // sum over the cached faded values.
      const int32_t* w = fade.window(tap, static_cast<int64_t>(i));
      const int16_t* taps = interpTaps[(position >> 23) & (kInterpPhases - 1)];
      uint32_t acc = 0;
      for (int k = 0; k < kInterpKernelTaps; ++k) acc += static_cast<uint32_t>(w[k] * taps[k]);
      y[produced++] = static_cast<int32_t>(acc) >> kKernelShift;
      position += step;
    } else {
      y[produced++] = readTapBoundary(tap, position) >> kKernelShift;
      position += step;
    }
    if ((position >> 32) >= e) {
      if (looping) {
        position = loopStartFixed + (position - loopStartFixed) % loopLength;
      } else {
        done = true;
      }
    }
  }

  // Filter, amplitude envelope, gains and mixing.
  for (int n = 0; n < produced; ++n) {
    const int32_t x = applyAmplitude(svfFilter(y[n], stages, coefficients), amp[n]);
    const auto left = static_cast<int32_t>((static_cast<int64_t>(gainL) * x) >> 15);
    const auto right = static_cast<int32_t>((static_cast<int64_t>(gainR) * x) >> 15);
    // The buses wrap like the hardware adders they model rather than overflowing.
    busL[n] = static_cast<int32_t>(static_cast<uint32_t>(busL[n]) + static_cast<uint32_t>(left));
    busR[n] = static_cast<int32_t>(static_cast<uint32_t>(busR[n]) + static_cast<uint32_t>(right));
  }
  if (done) tap.done = true;
  tap.position = position;
  state[0] = stages[0];
  state[1] = stages[1];
}

using RenderTapFunction = void (*)(SampleTap&, SvfState (&)[2], const SvfCoefficients&, q15, q15, const int32_t*, int,
                                   int32_t*, int32_t*);

RenderTapFunction renderTapFor(const SvfCoefficients& filter) {
  if (!filter.enabled) return renderTap<-1, false>;
  switch (filter.mode) {
    case kFilterLowPass: return filter.twoStage ? renderTap<kFilterLowPass, true> : renderTap<kFilterLowPass, false>;
    case kFilterBandPass: return filter.twoStage ? renderTap<kFilterBandPass, true> : renderTap<kFilterBandPass, false>;
    case kFilterHighPass: return filter.twoStage ? renderTap<kFilterHighPass, true> : renderTap<kFilterHighPass, false>;
    default: return filter.twoStage ? renderTap<kFilterNotch, true> : renderTap<kFilterNotch, false>;
  }
}

}  // namespace

int32_t chooseCopyLevel(double worst, int64_t loopLength, int64_t length) {
  if (worst <= 1.0 || loopLength < 32 || length < 32) return 0;
  if (worst * 0.5 <= 1.0 || loopLength < 64 || length < 64) return 1;
  return 2;
}

int32_t readTapBoundary(const SampleTap& tap, uint64_t position) {
  const int64_t i = static_cast<int64_t>(position >> 32);
  const int16_t* taps = interpTaps[(position >> 23) & (kInterpPhases - 1)];
  const int64_t s = tap.start;
  const int64_t ls = tap.loopStart;
  const int64_t e = tap.end;
  uint32_t acc = 0;  // wraps like the kernel's sum
  for (int k = 0; k < kInterpKernelTaps; ++k) {
    int64_t j = i - 7 + k;
    if (j < s) continue;
    if (j >= e) {
      if (!tap.looping) continue;
      j = ls + (j - ls) % (e - ls);
    }
    acc += static_cast<uint32_t>(fadedSample(tap, j) * taps[k]);
  }
  return static_cast<int32_t>(acc);
}

void startSampleSlot(SampleSlot& slot, const SlotContext& ctx, const SlotStart& start) {
  slot.active = false;
  const int xp = static_cast<int>(layerValue(ctx, kLayerXp));
  SampleHeader header;
  double rate = 0.0;
  const int16_t* copies[kRomLevels] = {};

  if (start.source == kSourceWavRow) {
    const WavSample* wav = start.wav;
    if (wav == nullptr || wav->frameCount <= 0) return;
    const auto length = static_cast<uint32_t>(wav->frameCount);
    const bool loop = layerValue(ctx, kLayerLoop) >= 0.5f;
    // The loop rows are fractions of the length, applied in their own (single) precision.
    const auto lengthF = static_cast<float>(length);
    uint32_t loopEnd = std::min(length, static_cast<uint32_t>(layerValue(ctx, kLayerLpe) * lengthF));
    uint32_t loopStart = static_cast<uint32_t>(layerValue(ctx, kLayerLps) * lengthF);
    if (loopStart + kWavMinLoop > loopEnd) loopStart = std::max(loopEnd, kWavMinLoop) - kWavMinLoop;
    if (!loop) loopStart = loopEnd = length;
    header.bank = 0;
    header.loops = loop ? 1 : 0;
    header.rootCents = static_cast<int16_t>(layerValue(ctx, kLayerRoot) * 100.0f);
    header.start = 0;
    header.loopStart = loopStart;
    header.end = loopEnd;
    rate = wav->sampleRate;
    for (int level = 0; level < kRomLevels; ++level) copies[level] = wav->copies[static_cast<size_t>(level)].data();
  } else {
    const SoundRom& rom = SoundRom::instance();
    if (!rom.isLoaded() || rom.keymaps().empty() || rom.sampleHeaders().empty()) return;
    const auto& keymaps = rom.keymaps();
    const int km = static_cast<int>(layerValue(ctx, kLayerKm));
    const Keymap& keymap = km >= 0 && km < static_cast<int>(keymaps.size()) ? keymaps[static_cast<size_t>(km)] : keymaps[0];
    const int lookupKey = std::clamp(xp + ctx.note + static_cast<int>(layerValue(ctx, kLayerTs)), 0, 127);
    const auto zone = static_cast<size_t>(SoundRom::zoneMap(keymap, ctx.velocity));
    if (zone >= keymap.zones.size()) return;
    const auto index = static_cast<size_t>(keymap.zones[zone][static_cast<size_t>(lookupKey)]);
    if (index >= rom.sampleHeaders().size()) return;
    header = rom.sampleHeaders()[index];
    rate = rom.bankRate(header.bank);
    for (int level = 0; level < kRomLevels; ++level) copies[level] = rom.bankSamples(level, header.bank).data();
  }
  if (!(uint64_t{header.start} + 2 < header.end)) return;

  // The fastest the note can be read: full bend up plus 150 cents of margin, and the voice's
  // tuning and per-note pitch at its start.
  const double bendUp = ctx.plain[kRowBup];
  const double fine = layerValue(ctx, kLayerFine);
  const double worst = rate / ctx.internalRate *
                       std::exp2((bendUp * 100.0 + (xp + ctx.note) * 100.0 + fine - header.rootCents + 150.0 +
                                 ctx.pitchOffsetCents) / 1200.0);
  const int32_t level = chooseCopyLevel(worst, int64_t{header.end} - header.loopStart, int64_t{header.end} - header.start);
  if (copies[level] == nullptr) return;
  slot.level = level;
  slot.header = header;
  slot.baseStep = static_cast<uint64_t>(rate / (1 << level) / ctx.internalRate * 4294967296.0);

  const uint32_t s = header.start >> level;
  const uint32_t ls = header.loopStart >> level;
  const uint32_t e = header.end >> level;
  // Start Offset 100 % starts 90 % of the way to the loop start, or 45 % into a sample whose
  // loop starts at its beginning.
  const uint64_t span = s < ls ? ls - s : (e - s) >> 1;
  const uint64_t p0 = s + static_cast<uint64_t>(static_cast<double>(span) * 0.9 * layerValue(ctx, kLayerSt));

  SampleTap tap;
  tap.data = copies[level];
  tap.start = s;
  tap.loopStart = ls;
  tap.end = e;
  tap.position = p0 << 32;
  tap.done = false;
  tap.looping = header.loops != 0 && e > ls;
  if (tap.looping && start.source == kSourceWavRow && s < ls) {
    const auto xf = std::min({static_cast<uint32_t>(rate * kWavXfadeSeconds / (1 << level)), ls - s, (e - ls) >> 1});
    if (xf >= 8) {
      tap.xfadeStart = e - xf;
      tap.xfadeInverse = 1.0f / static_cast<float>(xf);
    }
  }
  slot.taps[0] = tap;
  slot.taps[1] = tap;
  for (auto& tapState : slot.filterState) {
    for (auto& stage : tapState) stage = SvfState{};
  }
  startEnvelope(slot.ampEnv);
  startEnvelope(slot.filterEnv);
  slot.delayCounter = start.delaySamples;
  slot.velocityGain = start.velocityGain;
  slot.gainL[0] = slot.gainR[0] = slot.gainL[1] = slot.gainR[1] = 0;
  // New steps, gains and filter at the first tick (the copy, and the rate, may have changed).
  slot.tickCents = slot.tickGain = slot.tickPan = slot.tickDouble = kNoTick;
  slot.filterIndex = slot.filterType = -1;
  slot.active = true;
}

void tickSampleSlot(SampleSlot& slot, const SlotContext& ctx, const LayerModulation& mod) {
  const double cents = (ctx.note + layerValue(ctx, kLayerXp)) * 100.0 + layerValue(ctx, kLayerFine) -
                       slot.header.rootCents + mod.pitchCents;
  const float d = ctx.plain[kRowDouble];
  const double lev = layerValue(ctx, kLayerLev);
  double g = slot.velocityGain / 32767.0 * lev * lev * mod.levelMod * mod.vectorGain * mod.ampMod;
  const double h = std::clamp(layerValue(ctx, kLayerPan) + mod.panMod, -1.0, 1.0);
  // Most ticks change nothing: the steps and gains stay as the same inputs made them.
  const bool sameDouble = d == slot.tickDouble;
  if (!(sameDouble && cents == slot.tickCents)) {
    slot.taps[0].step = centsToStep(cents - kDoubleDetuneCents * d, slot.baseStep);
    slot.taps[1].step = centsToStep(cents + kDoubleDetuneCents * d, slot.baseStep);
    slot.tickCents = cents;
  }
  if (sameDouble && g == slot.tickGain && h == slot.tickPan) return;
  slot.tickDouble = d;
  slot.tickGain = g;
  slot.tickPan = h;

  if (d > kDoubleThreshold) {
    const double spread = std::min(1.5 * d, 1.0);
    g *= kDoubleGain;
    const PanGains p0 = panGains(h - spread);
    const PanGains p1 = panGains(std::min(h + spread, 1.0));
    slot.gainL[0] = scaledGain(p0.left, g);
    slot.gainR[0] = scaledGain(p0.right, g);
    slot.gainL[1] = scaledGain(p1.left, g);
    slot.gainR[1] = scaledGain(p1.right, g);
  } else {
    const PanGains p = panGains(h);
    slot.gainL[0] = scaledGain(p.left, g);
    slot.gainR[0] = scaledGain(p.right, g);
    slot.gainL[1] = slot.gainR[1] = 0;
  }
}

void renderSampleSlot(SampleSlot& slot, const SlotContext& ctx, int32_t* busL, int32_t* busR, int frames) {
  if (!slot.active) return;
  int n = 0;
  if (slot.delayCounter > 0) {
    // The layer delay: nothing sounds and the envelopes wait.
    const int wait = std::min(slot.delayCounter, frames);
    slot.delayCounter -= wait;
    n = wait;
  }
  const bool doubled = slot.gainL[1] != 0 || slot.gainR[1] != 0;
  const EnvelopeCoefficients ampCoefficients = *ctx.ampCoefficients;
  const EnvelopeCoefficients filterCoefficients = *ctx.modCoefficients;
  Envelope ampEnv = slot.ampEnv;
  Envelope filterEnv = slot.filterEnv;
  const RenderTapFunction render = renderTapFor(slot.filter);
  while (n < frames) {
    const int count = std::min(kRenderChunk, frames - n);
    int32_t amp[kRenderChunk];
    for (int k = 0; k < count; ++k) {
      advance(ampEnv, ampCoefficients);
      advance(filterEnv, filterCoefficients);
      amp[k] = ampEnv.level;
    }
    for (int t = 0; t < (doubled ? 2 : 1); ++t) {
      if (slot.taps[t].done) continue;
      render(slot.taps[t], slot.filterState[t], slot.filter, slot.gainL[t], slot.gainR[t], amp, count,
                busL + n, busR + n);
    }
    n += count;
  }
  slot.ampEnv = ampEnv;
  slot.filterEnv = filterEnv;
  const bool playing = !slot.taps[0].done || (doubled && !slot.taps[1].done);
  slot.active = slot.delayCounter > 0 || (slot.ampEnv.stage != kStageFinished && playing);
}

}  // namespace velkor
