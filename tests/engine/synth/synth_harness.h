// A synthesis slot driven directly, as the voice code drives it: the program's default rows
// for layer 1, neutral modulation, and a render of whole control ticks into stereo buses.
// Also a windowed spectrum (tests/support/signal_analysis.h) for the pitch, alias and sideband
// measurements.
#pragma once

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <numbers>
#include <vector>

#include "engine/envelope.h"
#include "engine/slot_context.h"
#include "engine/svf.h"
#include "engine/synth_slot.h"
#include "params/param_registry.h"
#include "params/param_rows.h"
#include "synthdata/lookup_tables.h"
#include "synthdata/wave_table_set.h"
#include "tests/support/signal_analysis.h"

namespace velkor::testing {

struct SynthHarness {
  std::vector<float> plain;
  uint32_t rng = 0x1234567;
  EnvelopeCoefficients amp, mod;
  SlotContext ctx;
  SynthSlot slot;
  LayerModulation modulation;
  double hostRate = 48000.0;
  int osFactor = 1;

  explicit SynthHarness(double host = 48000.0, int os = 1) : hostRate(host), osFactor(os) {
    WaveTableSet::instance().buildIfNeeded();
    const ParamRegistry& reg = ParamRegistry::instance();
    plain.resize(kParamCount);
    for (int r = 0; r < kParamCount; ++r) plain[static_cast<size_t>(r)] = reg.info(r).defaultValue;
    layer(kLayerSrc, 2);
    layer(kLayerLev, 1.0f);
    synth(kSynthFt, 0);    // filter off unless a test asks for it
    synth(kSynthAa, 0.001f);
    synth(kSynthAs, 1.0f);
    synth(kSynthFa, 0.001f);
    synth(kSynthFs, 1.0f);
    ctx.plain = plain.data();
    ctx.layer = 0;
    ctx.internalRate = hostRate * osFactor;
    ctx.hostRate = hostRate;
    ctx.noteZeroStep = static_cast<uint64_t>(8.17579891564 / ctx.internalRate * 281474976710656.0);
    ctx.mipLimit = osFactor == 2 ? 0.236 : 0.47;
    ctx.rng = &rng;
    ctx.ampCoefficients = &amp;
    ctx.modCoefficients = &mod;
  }
  void synth(int offset, float v) { plain[static_cast<size_t>(synthRow(0, offset))] = v; }
  void layer(int offset, float v) { plain[static_cast<size_t>(layerRow(0, offset))] = v; }
  float synthRowValue(int offset) const { return plain[static_cast<size_t>(synthRow(0, offset))]; }

  // Envelope and filter coefficients as the engine computes them from the synth rows.
  void prepare() {
    const double fs = ctx.internalRate;
    amp = envelopeCoefficients(synthRowValue(kSynthAa), synthRowValue(kSynthAd), synthRowValue(kSynthAs),
                               synthRowValue(kSynthAr), fs, true);
    mod = envelopeCoefficients(synthRowValue(kSynthFa), synthRowValue(kSynthFd), synthRowValue(kSynthFs),
                               synthRowValue(kSynthFr), fs, false);
  }
  void start(int note, int velocity = 127, q15 velocityGain = 32767, int delay = 0) {
    prepare();
    ctx.note = note;
    ctx.velocity = velocity;
    SlotStart s;
    s.velocityGain = velocityGain;
    s.delaySamples = delay;
    startSynthSlot(slot, ctx, s);
    tickSynthSlot(slot, ctx, modulation);
  }
  // A fixed filter for the whole render: tan(π·f/fs) at cutoff Hz.
  void filterAt(double cutoff, double res, int type) {
    const double g = std::tan(std::numbers::pi * std::min(cutoff, 0.45 * ctx.internalRate) / ctx.internalRate);
    slot.filter = svfCoefficientsForType(g, res, type);
  }
  // Renders samples internal samples in ticks of 16 (left, right).
  void render(int samples, std::vector<int32_t>& left, std::vector<int32_t>& right) {
    left.assign(static_cast<size_t>(samples), 0);
    right.assign(static_cast<size_t>(samples), 0);
    for (int pos = 0; pos < samples; pos += 16) {
      const int d = std::min(16, samples - pos);
      tickSynthSlot(slot, ctx, modulation);
      renderSynthSlot(slot, ctx, left.data() + pos, right.data() + pos, d);
    }
  }
  std::vector<int32_t> renderLeft(int samples) {
    std::vector<int32_t> l, r;
    render(samples, l, r);
    return l;
  }
};

// Frequency from upward zero crossings (linear interpolation) over the signal after skip samples.
inline double zeroCrossingFrequency(const std::vector<int32_t>& x, double rate, size_t skip) {
  double first = -1, last = -1;
  int count = 0;
  for (size_t i = skip + 1; i < x.size(); ++i) {
    if (x[i - 1] < 0 && x[i] >= 0) {
      const double t = (i - 1) + double(-x[i - 1]) / double(x[i] - x[i - 1]);
      if (first < 0) first = t;
      last = t;
      ++count;
    }
  }
  return count > 1 ? (count - 1) * rate / (last - first) : 0.0;
}

using test::centsBetween;

// Magnitude spectrum (linear) of n samples from skip, 4-term Blackman-Harris window; n a power of 2.
inline std::vector<double> spectrum(const std::vector<int32_t>& x, size_t skip, size_t n) {
  std::vector<std::complex<double>> a(n);
  for (size_t i = 0; i < n; ++i) a[i] = x[skip + i] * test::blackmanHarris(i, n);
  test::fft(a);
  std::vector<double> mag(n / 2);
  for (size_t k = 0; k < n / 2; ++k) mag[k] = std::abs(a[k]);
  return mag;
}

// Amplitude of a partial near frequency f: the root of the energy within ±width bins (the
// window's main lobe), which does not depend on where the partial falls between bins.
inline double peakNear(const std::vector<double>& mag, double f, double rate, size_t n, int width = 4) {
  const long centre = std::lround(f * double(n) / rate);
  double energy = 0;
  for (long k = std::max(0L, centre - width); k <= std::min<long>(long(mag.size()) - 1, centre + width); ++k)
    energy += mag[size_t(k)] * mag[size_t(k)];
  return std::sqrt(energy);
}

}  // namespace velkor::testing
