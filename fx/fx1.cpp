// FX1: per-block set-up shared by all types, then one loop per effect type.
#include "fx/fx1.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "fx/effect_chain.h"
#include "fx/lfo.h"
#include "fx/soft_clip.h"
#include "synthdata/lookup_tables.h"

namespace velkor {

namespace {

// Block-rate work is done once per 16-sample group. A block that does not divide evenly ends with
// a shorter group.
constexpr int kGroup = 16;           // coefficient and speed updates every 16 samples
constexpr uint32_t kQuarterCycle = 1u << 30;
constexpr uint32_t kThirdCycle = 1431655765u;          // 2^32 / 3: +120°
constexpr uint32_t kMinusThirdCycle = 2863311530u;     // −1431655766 as a 32-bit offset: −120°
constexpr uint32_t kPhaserRightOffset = 3u << 28;      // 67.5°
constexpr int32_t kOverdriveDcShift = 0x20000;         // 1/64 full scale taken off after the clipper

// Rounds to the nearest 16.16 delay. For example, 7 ms at 48 kHz is 336 samples, or 336 × 65536.
int64_t toFixed16(double samples) { return std::llround(samples * 65536.0); }

}  // namespace

void Fx1::prepare(double sampleRate) {
  buildLookupTables();  // the LFOs read the shared sine table
  sampleRate_ = sampleRate;
  // At 48 kHz the two lines want 2880 samples and get 4096; the horn line wants 960 and gets 1024.
  lineA_.allocate(static_cast<int64_t>(0.06 * sampleRate));
  lineB_.allocate(static_cast<int64_t>(0.06 * sampleRate));
  hornLine_.allocate(static_cast<int64_t>(0.02 * sampleRate));
  rotaryLowPass_.setCoefficients(BiquadCoefficients::lowPass(800.0, 0.707, sampleRate));
  rotaryHighPass_.setCoefficients(BiquadCoefficients::highPass(800.0, 0.707, sampleRate));
  // The overdrive's DC blocker: a corner near 4 Hz, fs / (2π · 2^shift).
  dcBlockShift_ = std::clamp(
      static_cast<int>(std::lround(std::log2(sampleRate / (2.0 * std::numbers::pi * 4.0)))), 4, 20);
  // A negative frequency forces the exciter's high-pass to be designed on its first block.
  exciterFreq_ = -1.0;
  lastType_ = -1;
  reset();
}

void Fx1::reset() { clearStates(); }

void Fx1::clearStates() {
  lineA_.clear();
  lineB_.clear();
  hornLine_.clear();
  phase_ = phase2_ = 0;
  wetL_ = wetR_ = 0;
  phaser_ = {};
  rotaryLowPass_.clear();
  rotaryHighPass_.clear();
  rotarySpeed_ = 0.0;
  hornPhase_ = drumPhase_ = 0;
  for (OverdriveChannel& ch : overdrive_) {
    ch.decimator.reset();
    ch.previousDriven = 0;
    ch.tone = 0;
    ch.dcQ39 = 0;
  }
  exciterL_.clear();
  exciterR_.clear();
}

void Fx1::process(int32_t* left, int32_t* right, int count, const EffectParams& p) {
  const int typeValue = effectTypeOf(p.fx1Type);
  // Types outside 1…10 return at once and leave the buffers as they came.
  if (typeValue < 1 || typeValue > 10) return;
  if (typeValue != lastType_) {
    // Every effect's state is cleared when the type changes, so a line or filter filled by one
    // effect never feeds the next.
    clearStates();
    lastType_ = typeValue;
  }
  mix_ = gainToQ15(p.fx1Mix);
  dry_ = kQ15One - mix_;
  // Rate 0…1 maps to 0.05…8 Hz, since 0.05 × 160 = 8.
  const double lfoHz = 0.05 * std::pow(160.0, static_cast<double>(p.fx1Rate));
  lfoIncrement_ = phaseIncrement(lfoHz, sampleRate_);

  const auto type = static_cast<Fx1Type>(typeValue);
  switch (type) {
    case Fx1Type::kChorus:
    case Fx1Type::kEnsemble:
    case Fx1Type::kFlanger:
      processModulatedDelay(left, right, count, p, type);
      break;
    case Fx1Type::kPhaser:
      processPhaser(left, right, count, p);
      break;
    case Fx1Type::kRotary:
      processRotary(left, right, count, p);
      break;
    case Fx1Type::kTremolo:
      processTremolo(left, right, count, p, false);
      break;
    case Fx1Type::kAutoPan:
      processTremolo(left, right, count, p, true);
      break;
    case Fx1Type::kOverdrive:
      processOverdrive(left, right, count, p);
      break;
    case Fx1Type::kExciter:
      processExciter(left, right, count, p);
      break;
    case Fx1Type::kWidener:
      processWidener(left, right, count, p);
      break;
    case Fx1Type::kOff:
      break;
  }
}

void Fx1::processModulatedDelay(int32_t* left, int32_t* right, int count, const EffectParams& p,
                                Fx1Type type) {
  double baseSeconds = 0.007, spanSeconds = 0.005, feedbackScale = 0.35;
  if (type == Fx1Type::kEnsemble) {
    baseSeconds = 0.009;
    spanSeconds = 0.0035;
  } else if (type == Fx1Type::kFlanger) {
    baseSeconds = 0.0012;
    spanSeconds = 0.004;
    feedbackScale = 0.92;
  }
  const double fs = sampleRate_;
  const int64_t base = toFixed16(baseSeconds * fs);
  // Sweep is half the span. delayFor maps s through s + 32768 onto base…base + 2·sweep. A chorus
  // at depth 1 and 48 kHz sweeps 336…576 samples.
  const int64_t sweep = toFixed16(static_cast<double>(p.fx1Depth) * spanSeconds * fs / 2.0);
  const q15 feedback = gainToQ15(static_cast<double>(p.fx1Color) * feedbackScale);
  const auto delayFor = [base, sweep](int64_t s) { return base + ((sweep * (s + 32768)) >> 15); };
  const int64_t mix = mix_, dry = dry_;
  const uint32_t inc = lfoIncrement_;
  const uint32_t inc2 = phaseIncrement(6.1, fs);  // the ensemble's fixed second LFO
  uint32_t phase = phase_, phase2 = phase2_;
  int64_t wetL = wetL_, wetR = wetR_;

  for (int n = 0; n < count; ++n) {
    const int64_t inL = left[n], inR = right[n];
    // The feedback rounds toward zero so that, with no input, the loop decays to exactly 0
    // instead of holding a one-step offset (a floor shift keeps −1 at −1).
    lineA_.write(saturate32(inL + (feedback * wetL) / kQ15One));
    lineB_.write(saturate32(inR + (feedback * wetR) / kQ15One));
    if (type == Fx1Type::kEnsemble) {
      // Ensemble builds four taps from three 120°-spaced phases of the knob LFO. Each tap adds a
      // fixed 6.1 Hz LFO at one eighth of the depth.
      const int64_t s10 = sineLookup(phase);
      const int64_t s1p = sineLookup(phase + kThirdCycle);
      const int64_t s1m = sineLookup(phase + kMinusThirdCycle);
      const int64_t s20 = sineLookup(phase2) >> 3;
      const int64_t s2p = sineLookup(phase2 + kThirdCycle) >> 3;
      const int64_t s2m = sineLookup(phase2 + kMinusThirdCycle) >> 3;
      const int64_t a = lineA_.readFrac(delayFor(s10 + s20));
      const int64_t b = lineB_.readFrac(delayFor(s1p + s2p));
      const int64_t c = lineA_.readFrac(delayFor(s1m + s2m));
      const int64_t d = lineB_.readFrac(delayFor(s2m - s10));
      // Each side sums two taps, takes away half of a third tap, and scales the result by 2/3.
      wetL = ((a + c - b / 2) * 2) / 3;
      wetR = ((d + b - c / 2) * 2) / 3;
      phase2 += inc2;
    } else {
      wetL = lineA_.readFrac(delayFor(sineLookup(phase)));
      // The right channel's LFO runs a quarter cycle ahead of the left.
      wetR = lineB_.readFrac(delayFor(sineLookup(phase + kQuarterCycle)));
    }
    phase += inc;
    left[n] = saturate32(((inL * dry) >> 15) + ((mix * wetL) >> 15));
    right[n] = saturate32(((inR * dry) >> 15) + ((mix * wetR) >> 15));
  }
  phase_ = phase;
  phase2_ = phase2;
  // The last wet values are saved, saturated to 32 bits, as the feedback input for the next block.
  wetL_ = saturate32(wetL);
  wetR_ = saturate32(wetR);
}

void Fx1::processPhaser(int32_t* left, int32_t* right, int count, const EffectParams& p) {
  const double fs = sampleRate_;
  const int64_t feedback = gainToQ15(static_cast<double>(p.fx1Color) * 0.85);
  const double octaves = static_cast<double>(p.fx1Depth) * 4.0 + 2.0;
  const double fMax = 0.45 * fs;
  const int64_t mix = mix_, dry = dry_;
  constexpr int64_t kLimit = int64_t{1} << 28;
  int32_t* io[2] = {left, right};

  for (int start = 0; start < count; start += kGroup) {
    const int length = std::min(kGroup, count - start);
    for (int c = 0; c < 2; ++c) {
      const int32_t s = sineLookup(phase_ + (c == 0 ? 0u : kPhaserRightOffset));
      // The corner sweeps from 180 Hz up to 180·2^octaves, where octaves runs 2…6, and is capped
      // at 0.45·fs. At depth 0.5 it covers 180…2880 Hz.
      const double fc = std::min(fMax, 180.0 * std::exp2(octaves * (s + 32768) / 65536.0));
      const double t = std::tan(std::numbers::pi * fc / fs);
      // The bilinear first-order all-pass coefficient (t − 1)/(t + 1), in Q30.
      phaser_[c].coefficient = roundHalfAway((t - 1.0) / (t + 1.0) * kQ30One);
    }
    // The shared LFO phase moves by the whole group at once, so its rate does not depend on the
    // group size.
    phase_ += lfoIncrement_ * static_cast<uint32_t>(length);

    for (int c = 0; c < 2; ++c) {
      PhaserChannel& ch = phaser_[c];
      const int64_t a = ch.coefficient;
      int32_t* x = io[c] + start;
      for (int n = 0; n < length; ++n) {
        const int64_t in = x[n];
        // Feedback and each stage's product round toward zero, so the loop falls
        // silent with no input rather than cycling a step or two.
        int64_t v = saturate32(in + (feedback * ch.last) / kQ15One);
        for (int k = 0; k < kPhaserStages; ++k) {
          // A first-order all-pass, y = x₁ + a(v − y₁). Each stage is clamped to ±2^28 so the
          // six-stage chain cannot run away.
          int64_t y = ch.x1[k] + a * (v - ch.y1[k]) / kQ30One;
          y = std::clamp(y, -kLimit, kLimit);
          ch.x1[k] = static_cast<int32_t>(v);
          ch.y1[k] = static_cast<int32_t>(y);
          v = y;
        }
        ch.last = static_cast<int32_t>(v);
        x[n] = saturate32(((in * dry) >> 15) + ((mix * v) >> 15));
      }
    }
  }
}

void Fx1::processRotary(int32_t* left, int32_t* right, int count, const EffectParams& p) {
  const double fs = sampleRate_;
  const double depth = p.fx1Depth;
  // The rate knob acts as a slow/fast switch at 0.5.
  const double target = p.fx1Rate >= 0.5f ? 1.0 : 0.0;
  const int64_t drive = kQ15One + gainToQ15(static_cast<double>(p.fx1Color) * 3.0);
  const int64_t hornBase = toFixed16(0.0012 * fs);           // 1.2 ms
  const int64_t hornSweep = toFixed16(0.0007 * depth * fs);  // up to 0.7 ms of Doppler
  const int64_t hornDepth = gainToQ15(depth * 0.35);
  const int64_t drumDepth = gainToQ15(depth * 0.2);
  const int64_t mix = mix_, dry = dry_;

  for (int start = 0; start < count; start += kGroup) {
    const int length = std::min(kGroup, count - start);
    // A one-pole glide toward the target speed with a 0.9 s time constant, stepped once per group.
    rotarySpeed_ += (target - rotarySpeed_) * kGroup / (0.9 * fs);
    // The horn turns at 0.8 Hz slow and 6.7 Hz fast; the drum at 0.65 Hz and 5.75 Hz.
    const uint32_t hornInc = phaseIncrement(rotarySpeed_ * 5.9 + 0.8, fs);
    const uint32_t drumInc = phaseIncrement(rotarySpeed_ * 5.1 + 0.65, fs);
    for (int n = start; n < start + length; ++n) {
      const int64_t inL = left[n], inR = right[n];
      // A mono sum, driven by 1…4 times by the colour knob and soft-clipped, feeds both rotors.
      const int32_t m = softClip((drive * ((inL >> 1) + (inR >> 1))) >> 15);
      // An 800 Hz crossover sends the lows to the drum and the highs through the horn's Doppler
      // line.
      const int64_t drum = rotaryLowPass_.process(m);
      hornLine_.write(rotaryHighPass_.process(m));
      const int64_t sH = sineLookup(hornPhase_);
      const int64_t cH = sineLookup(hornPhase_ + kQuarterCycle);
      const int64_t sD = sineLookup(drumPhase_);
      const int64_t h = hornLine_.readFrac(hornBase + ((hornSweep * (sH + 32768)) >> 16));
      // The horn level dips by up to 0.7·depth with the cosine of its rotation; the drum dips by
      // up to 0.4·depth with its sine.
      const int64_t hornLevel = kQ15One - ((hornDepth * (kQ15One - cH)) >> 15);
      const int64_t drumLevel = kQ15One - (((kQ15One - sD) * drumDepth) >> 15);
      const int64_t d = (drumLevel * drum) >> 15;
      const int64_t hm = (hornLevel * h) >> 15;
      const int64_t hDirect = h / 4;
      // Drum pan gains run 0.75…1.25 in opposite directions per side and are scaled by 3/4. Horn
      // pan gains run 0.5…1.5 and are halved. A quarter of the plain horn goes to both sides.
      const int64_t wetL = 3 * ((((sD >> 2) + 32768) * d) >> 15) / 4 + hDirect +
                           ((hm * ((sH >> 1) + 32768)) >> 15) / 2;
      const int64_t wetR = 3 * (((32768 - (sD >> 2)) * d) >> 15) / 4 + hDirect +
                           ((hm * (32768 - (sH >> 1))) >> 15) / 2;
      left[n] = saturate32(((mix * wetL) >> 15) + ((dry * inL) >> 15));
      right[n] = saturate32(((mix * wetR) >> 15) + ((dry * inR) >> 15));
      hornPhase_ += hornInc;
      drumPhase_ += drumInc;
    }
  }
}

void Fx1::processTremolo(int32_t* left, int32_t* right, int count, const EffectParams& p,
                         bool autoPan) {
  const int64_t depth = gainToQ15(p.fx1Depth);
  uint32_t phase = phase_;
  for (int n = 0; n < count; ++n) {
    const int64_t s = sineLookup(phase);
    phase += lfoIncrement_;
    // The gain falls from 1 to 1 − depth as the sine goes from +1 to −1. Auto Pan drives the left
    // with the opposite phase. The mix knob is not used here.
    const int64_t gainR = kQ15One - ((depth * ((kQ15One - s) >> 1)) >> 15);
    const int64_t gainL = autoPan ? kQ15One - ((depth * ((s + kQ15One) >> 1)) >> 15) : gainR;
    left[n] = saturate32((left[n] * gainL) >> 15);
    right[n] = saturate32((right[n] * gainR) >> 15);
  }
  phase_ = phase;
}

int32_t Fx1::overdriveSample(OverdriveChannel& ch, int32_t x, q15 gain, q15 tone, q15 level) {
  const int64_t driven = (int64_t{x} * gain) >> 15;
  const int64_t sum = ch.previousDriven + driven;
  ch.previousDriven = driven;
  // Two samples per input: the midpoint, then the current value (twice the rate).
  const int32_t mid = softClip((sum >> 4) + (sum >> 1)) - kOverdriveDcShift;
  const int32_t cur = softClip(driven + (driven >> 3)) - kOverdriveDcShift;
  const q23 pair[2] = {mid, cur};
  q23 filtered = 0;
  ch.decimator.process(pair, &filtered, 1);
  // A one-pole low-pass whose coefficient the tone knob sets between 0.08 and 0.98.
  ch.tone = saturate32(ch.tone + ((tone * (int64_t{filtered} - ch.tone)) >> 15));
  // The clipper's constant shift is taken out of the wet signal by a DC blocker (a few Hz),
  // so silence in gives silence out. Its state is the wet's running mean in Q39; the output
  // rounds, so a mean that stops short of the target by less than half a step gives exact 0.
  const int64_t wet = (int64_t{level} * ch.tone) >> 15;
  ch.dcQ39 += ((wet << 16) - ch.dcQ39) >> dcBlockShift_;
  const int64_t blocked = wet - ((ch.dcQ39 + (int64_t{1} << 15)) >> 16);
  return saturate32(((int64_t{mix_} * blocked) >> 15) + ((int64_t{dry_} * x) >> 15));
}

void Fx1::processOverdrive(int32_t* left, int32_t* right, int count, const EffectParams& p) {
  const double drive = p.fx1Rate, toneKnob = p.fx1Depth;
  // Drive 0…1 gives a gain of 1…15. At full drive the level falls to 0.9/2.5 = 0.36 to hold
  // loudness.
  const q15 gain = gainToQ15(14.0 * drive + 1.0);
  const q15 tone = gainToQ15(0.9 * toneKnob * toneKnob + 0.08);
  const q15 level = gainToQ15(0.9 / (1.5 * drive + 1.0));
  for (int n = 0; n < count; ++n) {
    left[n] = overdriveSample(overdrive_[0], left[n], gain, tone, level);
    right[n] = overdriveSample(overdrive_[1], right[n], gain, tone, level);
  }
}

void Fx1::processExciter(int32_t* left, int32_t* right, int count, const EffectParams& p) {
  // The corner runs from 1.5 kHz to 7.5 kHz and is capped below Nyquist. The filters are
  // redesigned only when it moves.
  const double freq = static_cast<double>(p.fx1Depth) * 6000.0 + 1500.0;
  if (freq != exciterFreq_) {
    const BiquadCoefficients c =
        BiquadCoefficients::highPass(std::min(freq, 0.49 * sampleRate_), 0.707, sampleRate_);
    exciterL_.setCoefficients(c);
    exciterR_.setCoefficients(c);
    exciterFreq_ = freq;
  }
  const int64_t amount = gainToQ15(static_cast<double>(p.fx1Rate) * 1.5);
  for (int n = 0; n < count; ++n) {
    // A high-pass result at the 32-bit limit clips to full scale through softClip.
    const int64_t eL = softClip(3 * int64_t{exciterL_.process(left[n])});
    const int64_t eR = softClip(3 * int64_t{exciterR_.process(right[n])});
    // Up to 1.5 times the clipped high band is added to the dry; the mix knob does not enter.
    left[n] = saturate32(left[n] + ((amount * eL) >> 15));
    right[n] = saturate32(right[n] + ((amount * eR) >> 15));
  }
}

void Fx1::processWidener(int32_t* left, int32_t* right, int count, const EffectParams& p) {
  const int64_t boost = gainToQ15(static_cast<double>(p.fx1Rate) * 1.5);
  const uint32_t haas =
      static_cast<uint32_t>(std::clamp((0.018 * p.fx1Depth + 0.001) * sampleRate_, 0.0,
                                       static_cast<double>(lineA_.size() - 1)));
  const int64_t mix = mix_;
  for (int n = 0; n < count; ++n) {
    const int64_t l = left[n], r = right[n];
    const int64_t mid = (l + r) >> 1;
    const int64_t side = (l - r) >> 1;
    lineA_.write(static_cast<int32_t>(mid));
    // The side gains up to 1.5 extra, and a quarter of the delayed mid is mixed into it. With
    // boost and mix at 0, l and r return up to the halving's rounding.
    const int64_t f =
        side + ((boost * side) >> 15) + ((mix * (lineA_.read(haas) >> 2)) >> 15);
    left[n] = saturate32(mid + f);
    right[n] = saturate32(mid - f);
  }
}

}  // namespace velkor
