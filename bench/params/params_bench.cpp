// The per-block refresh: every row's real value from the program's normalized value.
#include <benchmark/benchmark.h>

#include <array>
#include <random>

#include "params/param_registry.h"

namespace velkor {
namespace {

// Each pass converts every row from its normalized value into the same `plain` array, so one
// iteration is one whole refresh. `DoNotOptimize` and `ClobberMemory` make the stores count as
// observable, so the loop cannot be dropped or hoisted out.
void refresh(benchmark::State& state, const std::array<float, kParamCount>& normalized) {
  const ParamRegistry& registry = ParamRegistry::instance();
  std::array<float, kParamCount> plain{};
  for (auto _ : state) {
    for (int r = 0; r < kParamCount; ++r) plain[r] = registry.fromNormalized(r, normalized[r]);
    benchmark::DoNotOptimize(plain.data());
    benchmark::ClobberMemory();
  }
  // The count of rows converted, marked as a rate and inverted, is shown as seconds per row. For
  // example, 1,000 iterations of 600 rows taking 3 ms give 5 ns.
  state.counters["ns_per_row"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * kParamCount,
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Every row at its default, the state a fresh program refreshes most often.
void BM_FromNormalizedAllRowsDefaults(benchmark::State& state) {
  std::array<float, kParamCount> normalized{};
  for (int r = 0; r < kParamCount; ++r) {
    normalized[r] = ParamRegistry::instance().defaultNormalized(r);
  }
  refresh(state, normalized);
}
BENCHMARK(BM_FromNormalizedAllRowsDefaults);

void BM_FromNormalizedAllRowsRandom(benchmark::State& state) {
  // A fixed seed keeps the random values the same from run to run, so results stay comparable.
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  std::array<float, kParamCount> normalized{};
  for (float& n : normalized) n = unit(rng);
  refresh(state, normalized);
}
BENCHMARK(BM_FromNormalizedAllRowsRandom);

}  // namespace
}  // namespace velkor
