// Synthesis-layer cost: nanoseconds per unison-copy-sample of each engine (seven copies, 48 kHz
// at 2×, LP 24 filter on, one tick + render per 16 samples as the voice code runs it), and a
// whole engine playing 64 voices of a seven-copy SuperSaw layer.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/qz_engine.h"
#include "library/engine_options.h"
#include "library/session.h"
#include "params/param_registry.h"
#include "tests/engine/synth/synth_harness.h"

namespace velkor {
namespace {

// Sets up one synth slot at 48 kHz and 2×, with seven unison copies and every operator, wave and
// morph setting fixed. The loop then times one tick plus one 16-sample render for each iteration.
void runSlot(benchmark::State& state, int type) {
  testing::SynthHarness h(48000, 2);
  h.synth(kSynthType, static_cast<float>(type));
  h.synth(kSynthUni, 7);
  h.synth(kSynthO1w, 0);
  h.synth(kSynthO2w, 2);    // saw and pulse: two table reads and a pulse's two
  h.synth(kSynthWa, 0);
  h.synth(kSynthWb, 4);
  h.synth(kSynthMorph, 0.3f);
  h.synth(kSynthAlg, 1);
  h.synth(kSynthM2, 0.5f);
  h.synth(kSynthM3, 0.3f);
  h.synth(kSynthM4, 0.2f);
  h.synth(kSynthFb, 0.2f);
  h.start(57);
  h.filterAt(2000, 0.3, kFilterTypeLp24);
  // The coefficients from filterAt are copied here and written back after every tick, so each
  // iteration renders with the same filter whatever the tick leaves in the slot.
  const SvfCoefficients filter = h.slot.filter;
  std::vector<int32_t> l(16), r(16);
  for (auto _ : state) {
    tickSynthSlot(h.slot, h.ctx, h.modulation);
    h.slot.filter = filter;
    renderSynthSlot(h.slot, h.ctx, l.data(), r.data(), 16);
    benchmark::DoNotOptimize(l.data());
  }
  // Inverted rate of (copy-samples · 10^−9): nanoseconds per copy-sample.
  state.counters["ns_per_copy_sample"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * 16 * 7 * 1e-9,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_AnalogTwoOscillators(benchmark::State& state) { runSlot(state, kSynthAnalog); }
void BM_WaveMorph(benchmark::State& state) { runSlot(state, kSynthWave); }
void BM_FmFourOperators(benchmark::State& state) { runSlot(state, kSynthFm); }
BENCHMARK(BM_AnalogTwoOscillators);
BENCHMARK(BM_WaveMorph);
BENCHMARK(BM_FmFourOperators);

// engineOptions is written before the engine is constructed, and applyOptions is called after
// that, so this engine runs at 2× oversampling with a polyphony of 64.
void BM_SuperSaw64Voices(benchmark::State& state) {
  engineOptions().oversample = 2;
  engineOptions().polyphony = 64;
  QzEngine engine{Session::shared()};
  engine.updateSampleRate(48000);
  engine.applyOptions();
  const ParamRegistry& reg = ParamRegistry::instance();
  // Values are given in the parameter's real units and turned into the normalized value the engine
  // takes, through the registry's mapping for that row.
  auto set = [&](int row, float v) { engine.setParamNormalized(row, reg.toNormalized(row, v)); };
  set(layerRow(0, kLayerSrc), 2);
  set(synthRow(0, kSynthType), kSynthAnalog);
  set(synthRow(0, kSynthO1w), 5);
  set(synthRow(0, kSynthFt), kFilterTypeLp24);
  // 64 note-ons at frame 0, keys 30 through 93, are all struck in one untimed block. The timed
  // blocks then carry no events and only render whatever still sounds.
  std::vector<MidiEvent> notes;
  for (int k = 0; k < 64; ++k) notes.push_back({0, 0x90, static_cast<uint8_t>(30 + k), 100});
  constexpr int kFrames = 512;
  std::vector<float> l(kFrames), r(kFrames);
  engine.processBlock(l.data(), r.data(), kFrames, notes.data(), static_cast<int>(notes.size()), 120.0);
  for (auto _ : state) {
    engine.processBlock(l.data(), r.data(), kFrames, nullptr, 0, 120.0);
    benchmark::DoNotOptimize(l.data());
  }
  // The voice count is read once after the loop, so it shows how many voices sound at the end, not
  // an average.
  state.counters["voices"] = engine.activeVoices.load();
  // A rate of audio seconds per second of run time. For example, 1000 iterations of 512 frames
  // make 10.67 s of audio, and if they take 0.1 s this reads 106.7× real time.
  state.counters["x_realtime"] = benchmark::Counter(static_cast<double>(state.iterations()) * kFrames / 48000.0,
                                                    benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SuperSaw64Voices)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace velkor
