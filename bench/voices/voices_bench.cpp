// Cost of the per-tick voice update (LFOs, glide, modulation sums, vector gains, layer filter
// coefficients and the slots' tick hooks), per voice and tick, and of an envelope step and a
// filter sample.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/envelope.h"
#include "engine/qz_engine.h"
#include "engine/svf.h"
#include "library/session.h"
#include "params/param_registry.h"
#include "params/param_rows.h"

namespace velkor {
namespace {

constexpr int kVoices = 64;

void setReal(QzEngine& engine, int row, float value) {
  engine.setParamNormalized(row, ParamRegistry::instance().toNormalized(row, value));
}

// layers sample layers, each with an LP 12 filter; vector mix and both LFOs running.
void BM_UpdateVoice(benchmark::State& state) {
  const int layers = static_cast<int>(state.range(0));
  QzEngine engine{Session::shared()};
  for (int layer = 0; layer < kLayerCount; ++layer) {
    setReal(engine, layerRow(layer, kLayerOn), layer < layers ? 1.0f : 0.0f);
    setReal(engine, layerRow(layer, kLayerFt), 1.0f);
  }
  setReal(engine, kRowVecOn, 1.0f);
  setReal(engine, kRowVecLd, 0.5f);
  setReal(engine, kRowLfo1Flt, 12.0f);
  setReal(engine, kRowLfo2Shp, 6.0f);
  setReal(engine, kRowGlide, 0.2f);
  float out[1];
  engine.processBlock(out, out, 0, nullptr, 0, 120.0);  // refresh the plain values
  for (int v = 0; v < kVoices; ++v) {
    engine.noteOn(0, 36 + v, 100);
    // Without a sound ROM the sample layers do not start; treat them as sounding so that their
    // filter coefficients are computed as they would be.
    for (int layer = 0; layer < layers; ++layer) {
      SampleSlot& slot = engine.voices[v].sampleSlots[layer];
      if (!slot.active) {
        slot.active = true;
        slot.ampEnv = {kQ30One / 2, kStageSustain};
        slot.filterEnv = {kQ30One / 2, kStageSustain};
      }
    }
  }
  for (int v = 0; v < kVoices; ++v) engine.updateVoice(v, true);  // the faked slots join their voices
  for (auto _ : state) {
    for (int v = 0; v < kVoices; ++v) engine.updateVoice(v);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kVoices);
  state.SetLabel("per voice per tick");
}
BENCHMARK(BM_UpdateVoice)->Arg(0)->Arg(1)->Arg(4)->Arg(8);

void BM_EnvelopeAdvance(benchmark::State& state) {
  const EnvelopeCoefficients c = envelopeCoefficients(0.01, 0.5, 0.5, 0.3, 88200.0, true);
  Envelope e;
  startEnvelope(e);
  for (auto _ : state) {
    for (int i = 0; i < 16; ++i) advance(e, c);
    if (e.stage == kStageSustain) releaseEnvelope(e);
    if (e.stage == kStageFinished) startEnvelope(e);
    benchmark::DoNotOptimize(e);
  }
  state.SetItemsProcessed(state.iterations() * 16);
}
BENCHMARK(BM_EnvelopeAdvance);

void BM_SvfLp24(benchmark::State& state) {
  const SvfCoefficients c = svfCoefficientsForType(0.05, 0.7, kFilterTypeLp24);
  SvfState stages[2];
  std::vector<int32_t> input(256);
  for (size_t i = 0; i < input.size(); ++i) input[i] = static_cast<int32_t>((i * 7919u) % 65536u) * 128 - (1 << 22);
  for (auto _ : state) {
    int32_t sum = 0;
    for (int32_t x : input) sum += svfFilter(x, stages, c);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(input.size()));
}
BENCHMARK(BM_SvfLp24);

}  // namespace
}  // namespace velkor
