// Reverb: lengths and gains are computed per block when the type or size moves; the
// per-sample path is integer (16.16 reads on the two modulated lines).
#include "fx/fdn_reverb.h"

#include <algorithm>
#include <cmath>

#include "fx/effect_chain.h"
#include "fx/lfo.h"
#include "synthdata/lookup_tables.h"

namespace velkor {

namespace {

constexpr double kPredelaySeconds = 0.25;
constexpr double kEarlySeconds = 0.12;
constexpr double kLineSeconds = 0.36;
constexpr double kMaxLineSeconds = 0.34;  // leaves room for the modulated reads
constexpr double kDiffuserSeconds = 0.03;
constexpr double kLfoHz = 0.27;
constexpr int64_t kInvSqrt8Q30 = 379625061;  // 1/√8 in Q30, keeps the Hadamard mix lossless
// Every line write is clamped to ±2^28, which is 32 times Q23 full scale; this leaves headroom for
// the eight-term Hadamard sums.
constexpr int64_t kLineLimit = int64_t{1} << 28;
constexpr uint32_t kLine5Offset = 3u << 29;  // 135° between the two modulated lines

// Decay time and length scale are each a straight line in the size knob: base + perSize × size.
struct TypeShape {
  double decayBase, decayPerSize, scaleBase, scalePerSize;
};
// Index = type − 1: Room, Hall, Plate, Chamber, Cathedral.
constexpr std::array<TypeShape, 5> kTypeShapes = {{
    {0.35, 1.2, 0.45, 0.4},
    {1.2, 4.5, 1.0, 0.9},
    {0.9, 3.6, 0.7, 0.4},
    {0.7, 2.0, 0.7, 0.5},
    {3.5, 9.0, 1.7, 1.5},
}};

// Types outside 1…5 are clamped to Room or Cathedral, so the table index can never leave 0…4.
const TypeShape& shapeOf(int type) { return kTypeShapes[static_cast<size_t>(std::clamp(type, 1, 5) - 1)]; }

// In-place 8-point Hadamard transform (Sylvester order) with 32-bit wrapping sums.
void hadamard8(std::array<uint32_t, 8>& v) {
  // Three butterfly passes with spans 1, 2 and 4. Each output is a ± sum of all eight inputs, so
  // the transform is unnormalised. Wrapping unsigned arithmetic avoids signed overflow, and the
  // caller casts back to int32 and scales by 1/√8.
  for (int span = 1; span < 8; span <<= 1) {
    for (int i = 0; i < 8; i += 2 * span) {
      for (int j = i; j < i + span; ++j) {
        const uint32_t a = v[j], b = v[j + span];
        v[j] = a + b;
        v[j + span] = a - b;
      }
    }
  }
}

}  // namespace

// Hall at size 0.5: 4.5 × 0.5 + 1.2 = 3.45 s.
double reverbDecaySeconds(int type, double size) {
  const TypeShape& s = shapeOf(type);
  return s.decayPerSize * size + s.decayBase;
}

// Cathedral at size 1: 1.5 × 1 + 1.7 = 3.2, so each line is 3.2 times its base length before the
// 0.34 s cap in computeLines.
double reverbLengthScale(int type, double size) {
  const TypeShape& s = shapeOf(type);
  return s.scalePerSize * size + s.scaleBase;
}

void FdnReverb::prepare(double sampleRate) {
  buildLookupTables();  // the LFOs read the shared sine table
  sampleRate_ = sampleRate;
  // At 48 kHz, 12000 samples are wanted and the ring becomes 16384, so the largest usable predelay
  // is 16383 samples.
  predelay_.allocate(static_cast<int64_t>(kPredelaySeconds * sampleRate));
  early_.allocate(static_cast<int64_t>(kEarlySeconds * sampleRate));
  for (int j = 0; j < kDiffuserStages; ++j) {
    diffuserA_[j].allocate(static_cast<int64_t>(kDiffuserSeconds * sampleRate));
    diffuserB_[j].allocate(static_cast<int64_t>(kDiffuserSeconds * sampleRate));
  }
  for (DelayLine& line : lines_) line.allocate(static_cast<int64_t>(kLineSeconds * sampleRate));
  // The impossible last type and size force computeLines on the next process call.
  lastType_ = -1;
  lastSize_ = -1.0;
  reset();
}

void FdnReverb::reset() {
  predelay_.clear();
  early_.clear();
  for (int j = 0; j < kDiffuserStages; ++j) {
    diffuserA_[j].clear();
    diffuserB_[j].clear();
  }
  for (DelayLine& line : lines_) line.clear();
  damped_ = {};
  lfoPhase_ = 0;
}

void FdnReverb::computeLines(int type, double size) {
  const double fs = sampleRate_;
  const double t60 = reverbDecaySeconds(type, size);
  const double scale = reverbLengthScale(type, size);
  for (int i = 0; i < kReverbLines; ++i) {
    const double wanted = reverbLineMs[i] * scale * 0.001 * fs;
    // At least 13 samples so the modulated reads (length − 7 ± 5) stay behind the write.
    const int length = std::max(13, static_cast<int>(std::min(kMaxLineSeconds * fs, wanted)));
    lengths_[i] = length;
    // The gain per pass is 10^(−3L/(T60·fs)), so the loop loses 60 dB after T60 seconds. For the
    // 2067-sample line with T60 = 3.45 s, the gain is about 0.917 in Q30.
    gains_[i] = roundHalfAway(std::pow(10.0, -3.0 * length / (t60 * fs)) * kQ30One);
  }
}

void FdnReverb::process(int32_t* left, int32_t* right, int count, const EffectParams& p) {
  const int type = effectTypeOf(p.reverbType);
  if (type < 1 || type > 5) return;
  const double size = p.reverbSize;
  // The negated test also recomputes when size is NaN. Only a type change clears the lines; a size
  // change keeps the tail ringing.
  if (type != lastType_ || !(std::fabs(size - lastSize_) <= 0.002)) {
    computeLines(type, size);
    if (type != lastType_) {
      for (DelayLine& line : lines_) line.clear();
    }
    lastType_ = type;
    lastSize_ = size;
  }

  const double fs = sampleRate_;
  const int64_t mix = gainToQ15(p.reverbMix);
  // Predelay in whole samples, clamped to the predelay ring so the read never passes the oldest
  // stored sample.
  const uint32_t predelay = static_cast<uint32_t>(
      std::clamp(static_cast<double>(p.reverbPredelay) * fs, 0.0,
                 static_cast<double>(predelay_.size() - 1)));
  const bool plate = type == static_cast<int>(ReverbType::kPlate);
  const double dmp = p.reverbDamp;
  // The coefficient of the one-pole in every line. Non-plate types give 0.77 at damp 0 and 0.448
  // at damp 0.5, and a smaller value means stronger high cut.
  const int64_t damping = gainToQ15(1.0 - (dmp * (plate ? 0.6 : 0.7) + (plate ? 0.15 : 0.25)) * 0.92);
  // The diffusers' all-pass gain: 0.72 (plate) or 0.62 in Q15.
  const int64_t g = plate ? 23593 : 20316;
  const uint32_t lfoIncrement = phaseIncrement(kLfoHz, fs);
  std::array<uint32_t, kDiffuserStages> tapA{}, tapB{};
  for (int j = 0; j < kDiffuserStages; ++j) {
    // At 48 kHz, stage 0 has c = 228, so tapA is 229 and tapB is 236. The extra 3j + 8 samples
    // keep the two diffuser chains apart.
    const uint32_t c = static_cast<uint32_t>(diffuserMs[j] * fs * 0.001);
    tapA[j] = c + 1;
    tapB[j] = c + 3 * static_cast<uint32_t>(j) + 8;
  }
  const bool earlyReflections =
      type == static_cast<int>(ReverbType::kRoom) || type == static_cast<int>(ReverbType::kChamber);
  // At 48 kHz the taps are 340, 1051 and 657 samples. All fit the 8192-sample early ring.
  const uint32_t er1 = static_cast<uint32_t>(0.0071 * fs);
  const uint32_t er2 = static_cast<uint32_t>(0.0219 * fs);
  const uint32_t er3 = static_cast<uint32_t>(0.0137 * fs);

  for (int n = 0; n < count; ++n) {
    const int64_t inL = left[n], inR = right[n];
    predelay_.write(saturate32((inL >> 1) + (inR >> 1)));
    const int32_t x = predelay_.read(predelay);

    // Both chains form a Schroeder all-pass: the output is the delayed value − g·input, and the
    // line stores input + g·output.
    int64_t a = x, b = x;
    for (int j = 0; j < kDiffuserStages; ++j) {
      const int64_t ya = diffuserA_[j].read(tapA[j]) - ((g * a) >> 15);
      diffuserA_[j].write(saturate32(a + ((g * ya) >> 15)));
      a = ya;
      const int64_t yb = diffuserB_[j].read(tapB[j]) - ((g * b) >> 15);
      diffuserB_[j].write(saturate32(b + ((g * yb) >> 15)));
      b = yb;
    }

    std::array<uint32_t, kReverbLines> h;
    for (int i = 0; i < kReverbLines; ++i) {
      int64_t tap;
      if (i == 2 || i == 5) {
        const int64_t s = sineLookup(lfoPhase_ + (i == 2 ? 0u : kLine5Offset));
        tap = lines_[i].readFrac((int64_t{lengths_[i]} << 16) + 10 * s - 7 * 65536);
      } else {
        tap = lines_[i].read(static_cast<uint32_t>(lengths_[i]));
      }
      const int64_t o = damped_[i];
      // The one-pole low-pass moves toward the decay-scaled tap by damping/32768 of the gap on
      // each sample.
      damped_[i] = saturate32(o + ((damping * (((gains_[i] * tap) >> 30) - o)) >> 15));
      h[i] = static_cast<uint32_t>(damped_[i]);
    }
    lfoPhase_ += lfoIncrement;

    hadamard8(h);
    for (int i = 0; i < kReverbLines; ++i) {
      const int64_t mixed = static_cast<int32_t>(h[i]);
      // Even lines take diffuser chain A and odd lines chain B, each at a quarter level.
      const int64_t feed = ((i & 1) ? b : a) >> 2;
      lines_[i].write(
          static_cast<int32_t>(std::clamp(feed + ((mixed * kInvSqrt8Q30) >> 30), -kLineLimit, kLineLimit)));
    }

    // Even lines feed the left output and odd lines the right; the halving keeps four summed lines
    // near unity.
    int64_t wetL = (int64_t{damped_[0]} + damped_[2] + damped_[4] + damped_[6]) >> 1;
    int64_t wetR = (int64_t{damped_[1]} + damped_[3] + damped_[5] + damped_[7]) >> 1;
    if (earlyReflections) {
      early_.write(x);
      const int64_t er = int64_t{early_.read(er1)} + early_.read(er2) - early_.read(er3);
      // The early reflections are added unevenly: +er/4 on the left and −er/8 on the right.
      wetR -= er >> 3;
      wetL += er >> 2;
    }
    // The wet is added on top of the untouched input; the mix knob never lowers the dry.
    left[n] = saturate32(inL + ((mix * wetL) >> 15));
    right[n] = saturate32(inR + ((mix * wetR) >> 15));
  }
}

}  // namespace velkor
