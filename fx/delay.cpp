// Delay: per block the time (sync, limits), gains and damping; every 16 samples the 80 ms
// time glide and the tape wow; per sample the taps, the damped feedback and the writes.
#include "fx/delay.h"

#include <algorithm>
#include <cmath>

#include "fx/effect_chain.h"
#include "dsp/fixed_point.h"
#include "fx/lfo.h"
#include "fx/soft_clip.h"
#include "synthdata/lookup_tables.h"

namespace velkor {

namespace {
// Glide and wow are updated once per group of this many samples, and both tap times stay fixed
// within a group.
constexpr int kGroup = 16;
constexpr double kLineSeconds = 2.2;
// The per-group factor is kGroup / (kGlideSeconds · fs). At 48 kHz that is 16/3840 ≈ 0.0042, a
// one-pole glide with a time constant of about 80 ms.
constexpr double kGlideSeconds = 0.08;
constexpr double kTapeWowHz = 0.45;
constexpr double kTapeWowSeconds = 0.0012;
constexpr double kRightStretch = 1.012;  // the stereo delay's right side runs 1.2 % longer
}  // namespace

// A sync of 0, a sync index past the table, or a tempo at or below 20 BPM keeps the free time. At
// 120 BPM, a 0.5-beat entry gives 0.25 s. The result is clamped to 5 ms … 2 s.
double delayTimeSeconds(float freeTime, int sync, double tempoBpm) {
  double time = freeTime;
  if (sync > 0 && sync < static_cast<int>(delaySyncBeats.size()) && tempoBpm > 20.0) {
    time = 60.0 / tempoBpm * delaySyncBeats[static_cast<size_t>(sync)];
  }
  if (!(time >= 0.005)) return 0.005;  // also catches NaN
  return std::min(time, 2.0);
}

void Delay::prepare(double sampleRate) {
  buildLookupTables();  // the LFOs read the shared sine table
  sampleRate_ = sampleRate;
  lineL_.allocate(static_cast<int64_t>(kLineSeconds * sampleRate));
  lineR_.allocate(static_cast<int64_t>(kLineSeconds * sampleRate));
  reset();
}

void Delay::reset() {
  lineL_.clear();
  lineR_.clear();
  // A negative value marks that no time is held yet, so the next process starts at the target time
  // instead of gliding up from zero.
  smoothed_ = -1.0f;
  dampedL_ = dampedR_ = 0;
  tapePhase_ = 0;
}

void Delay::process(int32_t* left, int32_t* right, int count, const EffectParams& p,
                    double tempoBpm) {
  const int typeValue = effectTypeOf(p.delayType);
  // Type values outside 1…4 leave the buffers untouched and the line unwritten.
  if (typeValue < 1 || typeValue > 4) return;
  const auto type = static_cast<DelayType>(typeValue);
  const double fs = sampleRate_;
  const float time = static_cast<float>(delayTimeSeconds(p.delayTime, effectTypeOf(p.delaySync),
                                                         tempoBpm));
  if (smoothed_ < 0.0f) smoothed_ = time;
  const int64_t feedback = gainToQ15(p.delayFeedback);
  const int64_t mix = gainToQ15(p.delayMix);
  const double undamped = 1.0 - static_cast<double>(p.delayDamp);
  // Maps the damping to a one-pole coefficient in Q15. Damp 0 gives 1.0 (no filtering), damp 1
  // gives 0.05, and damp 0.5 gives 0.2875.
  const int64_t k = gainToQ15(0.95 * undamped * undamped + 0.05);
  const float glide = static_cast<float>(kGroup / (kGlideSeconds * fs));
  const uint32_t tapeIncrement = phaseIncrement(kTapeWowHz, fs);
  // Delays are counted in 1/65536 of a sample. At 48 kHz, 0.25 s is 12000 samples, or 786432000.
  const double toFixed = fs * 65536.0;
  int64_t dampedL = dampedL_, dampedR = dampedR_;

  for (int start = 0; start < count; start += kGroup) {
    const int length = std::min(kGroup, count - start);
    // When the glide factor reaches 1 (very low rates), the time jumps to the target instead of
    // overshooting it.
    if (glide >= 1.0f) {
      smoothed_ = time;
    } else {
      smoothed_ += (time - smoothed_) * glide;
    }
    int64_t delayL = std::llround(smoothed_ * toFixed);
    int64_t delayR = delayL;
    if (type == DelayType::kStereo) {
      delayR = std::llround(smoothed_ * kRightStretch * toFixed);
    } else if (type == DelayType::kTapeEcho) {
      // sineLookup / 32768 lies within ±1, so wow moves the time by up to ±1.2 ms. The phase
      // advances by the whole group's length, so the wow rate does not depend on the group size.
      const double wow = kTapeWowSeconds * sineLookup(tapePhase_) / 32768.0;
      delayL = delayR = std::llround((smoothed_ + wow) * toFixed);
      tapePhase_ += tapeIncrement * static_cast<uint32_t>(length);
    }

    for (int n = start; n < start + length; ++n) {
      const int64_t inL = left[n], inR = right[n];
      int64_t outL = lineL_.readFrac(delayL);
      int64_t outR = lineR_.readFrac(delayR);
      // Only the feedback path uses the damped values; the wet output below uses the raw tap. The
      // first echo is therefore undamped, and each further pass through the line is filtered
      // again.
      dampedL += (k * (outL - dampedL)) >> 15;
      dampedR += (k * (outR - dampedR)) >> 15;
      switch (type) {
        case DelayType::kPingPong:
          // The mono sum enters only the left line. Each line is fed by the other's damped output,
          // so repeats alternate between the sides.
          lineL_.write(saturate32(((inL + inR) >> 1) + ((feedback * dampedR) >> 15)));
          lineR_.write(saturate32((feedback * dampedL) >> 15));
          break;
        case DelayType::kTapeEcho:
          // The feedback is soft-clipped here, so loud repeats saturate instead of hitting the
          // 32-bit limit.
          lineL_.write(saturate32(inL + ((feedback * softClip(dampedL)) >> 15)));
          lineR_.write(saturate32(inR + ((feedback * softClip(dampedR)) >> 15)));
          break;
        default:
          lineL_.write(saturate32(inL + ((feedback * dampedL) >> 15)));
          lineR_.write(saturate32(inR + ((feedback * dampedR) >> 15)));
          break;
      }
      if (type == DelayType::kMultiTap) {
        // Adds taps at one third and two thirds of the left time, read from the opposite lines
        // after this sample's writes. Each pair is scaled by 2/3.
        outL = ((lineR_.readFrac(delayL / 3) + outL) * 2) / 3;
        outR = ((lineL_.readFrac(2 * delayL / 3) + outR) * 2) / 3;
      }
      // The wet signal is added on top of the full dry input; mix scales only the wet part.
      left[n] = saturate32(inL + ((mix * outL) >> 15));
      right[n] = saturate32(inR + ((mix * outR) >> 15));
    }
  }
  // The filter states are carried to the next block, limited to 32 bits.
  dampedL_ = saturate32(dampedL);
  dampedR_ = saturate32(dampedR);
}

}  // namespace velkor
