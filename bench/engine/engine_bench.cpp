// The cost of one idle host block (no voice sounding): parameter refresh, the tick loop,
// decimation at 2x and the effect chain, at 48 kHz with 512 frames.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/qz_engine.h"
#include "library/engine_options.h"
#include "library/session.h"

namespace velkor {
namespace {

void BM_IdleBlock(benchmark::State& state) {
  engineOptions().oversample = static_cast<int>(state.range(0));
  QzEngine engine{Session::shared()};
  engine.updateSampleRate(48000.0);
  engineOptions().oversample = 2;
  constexpr int kFrames = 512;
  std::vector<float> left(kFrames), right(kFrames);
  for (auto _ : state) {
    engine.processBlock(left.data(), right.data(), kFrames, nullptr, 0, 120.0);
    benchmark::DoNotOptimize(left.data());
  }
  state.SetItemsProcessed(state.iterations() * kFrames);
  state.SetLabel(state.range(0) == 2 ? "2x" : "1x");
}
BENCHMARK(BM_IdleBlock)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

void BM_Decimate512(benchmark::State& state) {
  std::vector<q23> in(1024);
  for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<q23>((i * 7919) % 4000000) - 2000000;
  std::vector<q23> out(512);
  HalfbandDecimator decimator;
  for (auto _ : state) {
    decimator.process(in.data(), out.data(), 512);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * 512);
}
BENCHMARK(BM_Decimate512)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace velkor
