// The CLAP plug-in's block cost beside the VST3 plug-in's, in one process and under the same
// load: one 512-frame block at 48 kHz with 16 voices sounding, the notes arriving as each
// format's own events. The two should take the same time (the shells only translate events).
// Also the first instance of a fresh process made ready, and the state saved and restored
// through a CLAP stream.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "bench/support/voice_blocks.h"
#include "clap/clap_factory.h"
#include "clap/qz_clap.h"
#include "tests/clap/clap_host.h"

namespace {

constexpr char kHome[] = "clap";

struct ClapInstance {
  ClapInstance() {
    velkor::bench::useTemporaryHome(kHome);
    plugin = velkor::kClapFactory.createPlugin(&velkor::kClapFactory, &host.host, velkor::kClapDescriptor.id);
    plugin->init(plugin);
    plugin->activate(plugin, 48000.0, 1, 512);
    plugin->startProcessing(plugin);
  }
  ~ClapInstance() {
    plugin->stopProcessing(plugin);
    plugin->deactivate(plugin);
    plugin->destroy(plugin);
  }
  velkor::QzEngine& engine() { return velkor::QzClap::fromPlugin(plugin)->instance()->engine(); }
  claptest::TestHost host;
  const claptest::Plugin* plugin = nullptr;
};

// The first instance of a fresh process: created, initialized, activated and processing.
void BM_ClapFirstInstanceReady(benchmark::State& state) {
  velkor::bench::useTemporaryHome(kHome);
  velkor::bench::timeFirstInstance(state, [] { ClapInstance instance; });
}
BENCHMARK(BM_ClapFirstInstanceReady)->UseManualTime()->Iterations(8)->Unit(benchmark::kMillisecond);

void BM_ClapBlock512With16Voices(benchmark::State& state) {
  ClapInstance instance;
  claptest::Block block(512);
  claptest::Block notes(512);
  for (int k = 0; k < velkor::bench::kBlockVoices; ++k) {
    notes.in.note(claptest::kEventNoteOn, static_cast<uint32_t>(velkor::bench::noteFrame(k)), k, 0,
                  static_cast<int16_t>(velkor::bench::noteKey(k)), 0.8);
  }
  velkor::bench::renderBlocksWith16Voices(state, instance.engine(), [&](bool strike) {
    instance.plugin->process(instance.plugin, strike ? &notes.process : &block.process);
    benchmark::DoNotOptimize(block.left.data());
  });
}
BENCHMARK(BM_ClapBlock512With16Voices)->Unit(benchmark::kMicrosecond);

// The same load through the VST3 plug-in object.
void BM_Vst3Block512With16Voices(benchmark::State& state) {
  velkor::bench::Vst3Instance instance(kHome);
  velkor::bench::renderVst3Blocks(state, instance);
}
BENCHMARK(BM_Vst3Block512With16Voices)->Unit(benchmark::kMicrosecond);

void BM_ClapStateSaveAndRestore(benchmark::State& state) {
  ClapInstance instance;
  const auto* ext = static_cast<const claptest::PluginState*>(instance.plugin->getExtension(instance.plugin, claptest::kExtState));
  size_t bytes = 0;
  for (auto _ : state) {
    claptest::Stream stream;
    ext->save(instance.plugin, &stream.out);
    ext->load(instance.plugin, &stream.in);
    bytes = stream.data.size();
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_ClapStateSaveAndRestore)->Unit(benchmark::kMicrosecond);

}  // namespace
