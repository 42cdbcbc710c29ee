// A voice's LFOs, glide and modulation sums per tick; LFO shapes, velocity curves, vector
// gains and the cutoff index.
#include "engine/modulation.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "dsp/math_constants.h"
#include "engine/slot_context.h"
#include "params/param_rows.h"
#include "synthdata/lookup_tables.h"

namespace velkor {

// Shape rows are truncated to int. Every other field is a sum or product of rows and play-state
// values that each voice would otherwise compute for itself.
TickModulation tickModulation(const float* plain, const PlayState& play, const ModulationSteps& steps) {
  const float* P = plain;
  TickModulation tick;
  tick.steps = steps;
  tick.lfo1Shape = static_cast<int32_t>(P[kRowLfo1Shp]);
  tick.lfo2Shape = static_cast<int32_t>(P[kRowLfo2Shp]);
  // The 1 ms floor keeps the fade division in advanceVoiceModulation away from zero.
  tick.lfo1Delay = std::max(static_cast<double>(P[kRowLfo1Dly]), 0.001);
  const double glide = P[kRowGlide];
  // A glide of 0.5 s gives tau 0.2 s. With dt = 16/44100 ≈ 0.000363 s, each tick keeps
  // exp(−0.00181) ≈ 0.9982 of the glide cents. Glides at or under 2 ms use a 0.8 ms time constant.
  const double tau = glide > 0.002 ? 0.4 * glide : 0.0008;
  tick.glideDecay = std::exp(-steps.dt / tau);
  // The bend's direction picks the range row. For example, bend −0.5 with a down range of 12 gives
  // −600 cents.
  const double bendRange = play.bend < 0.0f ? P[kRowBdn] : P[kRowBup];
  tick.bendCents = play.bend * bendRange * 100.0;
  // The part without pressure is kept on its own so an expressive voice can add its own pressure
  // in place of the channel's.
  tick.lfo1PitchWithoutPressure = P[kRowLfo1Mw] * play.modWheel + P[kRowLfo1Pit];
  tick.lfo1PitchDepth = tick.lfo1PitchWithoutPressure + P[kRowAtPit] * play.pressure;
  tick.lfo1Filter = P[kRowLfo1Flt];
  tick.lfo2Filter = P[kRowLfo2Flt];
  tick.wheelFilter = P[kRowMwFlt] * play.modWheel;
  tick.pressureFilter = P[kRowAtFlt] * play.pressure;
  // The volume row is squared, so 0.5 gives a quarter of the level.
  tick.levelMod = static_cast<double>(play.expression) * P[kRowVol] * P[kRowVol] * play.volumeCc;
  tick.lfo1AmpHalf = P[kRowLfo1Amp] * 0.5;
  tick.lfo2AmpHalf = P[kRowLfo2Amp] * 0.5;
  // At pressure 0 the factor is 1 − depth, and at full pressure it is 1. For example, depth 0.5 at
  // pressure 0.4 gives 1 − 0.6·0.5 = 0.7.
  tick.pressureAmp = 1.0 - (1.0 - play.pressure) * P[kRowAtAmp];
  tick.lfo2Pan = P[kRowLfo2Pan];
  tick.ccPan = play.ccPan;
  tick.pressurePitchDepth = P[kRowAtPit];
  tick.pressureFilterDepth = P[kRowAtFlt];
  tick.pressureAmpDepth = P[kRowAtAmp];
  tick.wheelFilterDepth = P[kRowMwFlt];
  return tick;
}

bool sameSums(const TickModulation& a, const TickModulation& b) {
  // memcmp compares bits. Unlike ==, it tells 0.0 from −0.0 and finds a NaN field equal to the
  // same NaN.
  const auto same = [](auto x, auto y) { return std::memcmp(&x, &y, sizeof x) == 0; };
  return a.lfo1Shape == b.lfo1Shape && a.lfo2Shape == b.lfo2Shape && same(a.lfo1Delay, b.lfo1Delay) &&
         same(a.glideDecay, b.glideDecay) && same(a.bendCents, b.bendCents) &&
         same(a.lfo1PitchDepth, b.lfo1PitchDepth) && same(a.lfo1Filter, b.lfo1Filter) &&
         same(a.lfo2Filter, b.lfo2Filter) && same(a.wheelFilter, b.wheelFilter) &&
         same(a.pressureFilter, b.pressureFilter) && same(a.levelMod, b.levelMod) &&
         same(a.lfo1AmpHalf, b.lfo1AmpHalf) && same(a.lfo2AmpHalf, b.lfo2AmpHalf) &&
         same(a.pressureAmp, b.pressureAmp) && same(a.lfo2Pan, b.lfo2Pan) && same(a.ccPan, b.ccPan) &&
         same(a.lfo1PitchWithoutPressure, b.lfo1PitchWithoutPressure);
}

VoiceModulation advanceVoiceModulation(Voice& voice, const TickModulation& tick, uint32_t& rng) {
  // The phases advance first, so every value below reads this tick's new phase.
  advanceLfoPhases(voice, tick.steps, rng);

  // LFO1 fades in over the LFO1 Delay from the voice start. Once the delay has passed the
  // fade is 1 and the division can be left out.
  const double delay = tick.lfo1Delay;
  // Example: with delay 0.5 s and 0.2 s elapsed, the fade is 0.4.
  const double fade = voice.lfo1Elapsed >= delay ? 1.0 : std::min(1.0, voice.lfo1Elapsed / delay);
  // For LFO1, every shape from sample-and-hold up, Random included, reads the held value.
  const double lfo1 =
      (tick.lfo1Shape >= kLfoSampleHold ? voice.lfo1Held : lfoWave(tick.lfo1Shape, voice.lfo1Phase)) * fade;

  // LFO2: free-running from its random start; Random draws lines between held values.
  double lfo2;
  if (tick.lfo2Shape == kLfoSampleHold) {
    lfo2 = voice.lfo2Held;
  } else if (tick.lfo2Shape == kLfoRandom) {
    // Random moves linearly from the previous held value to the new one across the cycle. Halfway
    // through, going from −0.2 to 0.6, it gives 0.2.
    lfo2 = voice.lfo2Prev + voice.lfo2Phase / kTwoPow32 * (voice.lfo2Held - voice.lfo2Prev);
  } else {
    lfo2 = lfoWave(tick.lfo2Shape, voice.lfo2Phase);
  }

  if (voice.glideCents != 0.0f) {
    // Glide decays by the same factor each tick. Below half a cent it snaps to exactly 0, so the
    // check above stops further work.
    voice.glideCents = static_cast<float>(voice.glideCents * tick.glideDecay);
    if (std::fabs(voice.glideCents) < 0.5f) voice.glideCents = 0.0f;
  }

  VoiceModulation mod;
  mod.lfo1 = lfo1;
  mod.lfo2 = lfo2;
  mod.panMod = lfo2 * tick.lfo2Pan + tick.ccPan;
  if (!voice.expressive) {
    mod.pitchCents = voice.glideCents + tick.bendCents + tick.lfo1PitchDepth * lfo1 + voice.driftCents;
    mod.filterSemitones = tick.lfo1Filter * lfo1 + tick.lfo2Filter * lfo2 + tick.wheelFilter + tick.pressureFilter;
    mod.levelMod = tick.levelMod;
    // Each LFO scales gain between 1 (LFO at +1) and 1 − depth (LFO at −1). Depth 0.6 gives a
    // half-depth of 0.3, and at −1 the factor is 1 − 0.3·2 = 0.4.
    mod.ampMod = (1.0 - tick.lfo1AmpHalf * (1.0 - lfo1)) * (1.0 - tick.lfo2AmpHalf * (1.0 - lfo2)) * tick.pressureAmp;
    return mod;
  }
  // The voice's own pressure and timbre take the channel's pressure and mod wheel's place on
  // their routes; its pitch offset and gain come on top of everything else.
  float pitchDepth = tick.lfo1PitchDepth;
  float pressureFilter = tick.pressureFilter;
  double pressureAmp = tick.pressureAmp;
  // A negative notePressure means the voice has no pressure of its own, so the channel's routes
  // stay.
  if (voice.notePressure >= 0.0f) {
    const float pressure = voice.notePressure;
    pitchDepth = tick.lfo1PitchWithoutPressure + tick.pressurePitchDepth * pressure;
    pressureFilter = tick.pressureFilterDepth * pressure;
    pressureAmp = 1.0 - (1.0 - pressure) * tick.pressureAmpDepth;
  }
  // Likewise, a negative noteTimbre leaves the channel's mod wheel on the cutoff.
  const float wheelFilter = voice.noteTimbre >= 0.0f ? tick.wheelFilterDepth * voice.noteTimbre : tick.wheelFilter;
  mod.pitchCents = voice.glideCents + tick.bendCents + pitchDepth * lfo1 + voice.driftCents + voice.tuningCents +
                   voice.expressionCents;
  mod.filterSemitones = tick.lfo1Filter * lfo1 + tick.lfo2Filter * lfo2 + wheelFilter + pressureFilter;
  mod.levelMod = tick.levelMod * voice.expressionGain;
  mod.ampMod = (1.0 - tick.lfo1AmpHalf * (1.0 - lfo1)) * (1.0 - tick.lfo2AmpHalf * (1.0 - lfo2)) * pressureAmp;
  return mod;
}

// Curve 1, and any value not listed, uses x^1.5. For example, velocity 64 gives 0.504^1.5 ≈ 0.358.
// Fixed ignores velocity.
double velocityFactor(int32_t curve, int velocity) {
  const double x = velocity / 127.0;
  switch (curve) {
    case 0:
      return std::pow(x, 0.85);
    case 2:
      return std::pow(x, 2.4);
    case 3:
      return 0.85;
    default:
      return std::pow(x, 1.5);
  }
}

void vectorGains(uint32_t phase, double x, double y, double depth, double (&gains)[4]) {
  // The vector LFO moves the position around a circle of radius depth/2 about (x, y), clamped to
  // the unit square.
  const double theta = phase / kTwoPow32 * 2.0 * kPi;
  const double vx = std::clamp(x + 0.5 * depth * std::cos(theta), 0.0, 1.0);
  const double vy = std::clamp(y + 0.5 * depth * std::sin(theta), 0.0, 1.0);
  // 1.6 · sqrt(0.25) = 0.8 at the centre.
  gains[0] = 1.6 * std::sqrt((1.0 - vx) * vy);
  // The four squared gains always add up to 2.56, so the mix keeps equal power. At a corner, that
  // layer gets 1.6 and the others 0.
  gains[1] = 1.6 * std::sqrt(vx * vy);
  gains[2] = 1.6 * std::sqrt((1.0 - vx) * (1.0 - vy));
  gains[3] = 1.6 * std::sqrt(vx * (1.0 - vy));
}

}  // namespace velkor
