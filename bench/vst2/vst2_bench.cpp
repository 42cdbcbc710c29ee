// The VST 2.4 module's first instance as a host starting meets it: in a fresh process, the
// module loaded with dlopen and an instance opened, set up for 48 kHz and 512 frames and
// switched on.
#include <benchmark/benchmark.h>

#include "bench/support/voice_blocks.h"
#include "tests/vst2/vst2_host.h"

namespace {

void BM_Vst2FirstInstanceReady(benchmark::State& state) {
  velkor::bench::useTemporaryHome("vst2");
  velkor::bench::timeFirstInstance(state, [] {
    const velkor::test::Vst2Module& module = velkor::test::Vst2Module::instance(VELKOR_VST2_MODULE);
    if (module.pluginMain == nullptr) std::abort();
    velkor::test::Vst2Instance instance(module.pluginMain);
    instance.dispatch(velkor::vst2::effOpen);
    instance.dispatch(velkor::vst2::effSetSampleRate, 0, 0, nullptr, 48000.0f);
    instance.dispatch(velkor::vst2::effSetBlockSize, 0, 512);
    instance.dispatch(velkor::vst2::effMainsChanged, 0, 1);
  });
}
BENCHMARK(BM_Vst2FirstInstanceReady)->UseManualTime()->Iterations(8)->Unit(benchmark::kMillisecond);

}  // namespace
