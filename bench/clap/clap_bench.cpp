// The CLAP plug-in's block cost beside the VST3 plug-in's, in one process and under the same
// load: one 512-frame block at 48 kHz with 16 voices sounding, the notes arriving as each
// format's own events. The two should take the same time (the shells only translate events).
// Also the state saved and restored through a CLAP stream.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "clap/clap_factory.h"
#include "clap/qz_clap.h"
#include "tests/clap/clap_host.h"
#include "tests/vst3/vst3_host.h"
#include "vst3/qz_vst3.h"

namespace {

void useTemporaryHome() {
  static const std::string home = [] {
    char pattern[] = "/tmp/velkor-clap-bench-XXXXXX";
    const char* dir = mkdtemp(pattern);
    return std::string(dir != nullptr ? dir : "/tmp");
  }();
  setenv("HOME", home.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
}

struct ClapInstance {
  ClapInstance() {
    useTemporaryHome();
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

void BM_ClapBlock512With16Voices(benchmark::State& state) {
  ClapInstance instance;
  velkor::QzEngine& engine = instance.engine();
  claptest::Block block(512);
  claptest::Block notes(512);
  for (int16_t k = 0; k < 16; ++k) {
    notes.in.note(claptest::kEventNoteOn, static_cast<uint32_t>(k * 8), k, 0, static_cast<int16_t>(48 + 2 * k), 0.8);
  }
  double voiceSum = 0.0;
  for (auto _ : state) {
    // Once a voice has ended, all are cut and struck again: blocks render 16 voices.
    const bool strike = engine.activeVoices.load() < 16;
    if (strike) {
      state.PauseTiming();
      engine.allNotesOff(true);
      state.ResumeTiming();
    }
    instance.plugin->process(instance.plugin, strike ? &notes.process : &block.process);
    voiceSum += engine.activeVoices.load();
    benchmark::DoNotOptimize(block.left.data());
  }
  state.counters["voices"] = voiceSum / static_cast<double>(state.iterations());
  state.SetItemsProcessed(state.iterations() * 512);
}
BENCHMARK(BM_ClapBlock512With16Voices)->Unit(benchmark::kMicrosecond);

// The same load through the VST3 plug-in object.
void BM_Vst3Block512With16Voices(benchmark::State& state) {
  useTemporaryHome();
  using namespace vst3test;
  auto* plugin = new velkor::QzVst3();
  HostApplication host;
  static_cast<IComponent*>(plugin)->initialize(&host);
  ProcessSetup setup{kRealtime, kSample32, 512, 48000.0};
  plugin->setupProcessing(setup);
  plugin->setActive(1);
  plugin->setProcessing(1);
  velkor::QzEngine& engine = plugin->instance().engine();
  ProcessBlock block(512);
  ProcessBlock notes(512);
  for (int16 k = 0; k < 16; ++k) notes.events.noteOn(k * 8, 0, static_cast<int16>(48 + 2 * k), 0.8f);
  double voiceSum = 0.0;
  for (auto _ : state) {
    const bool strike = engine.activeVoices.load() < 16;
    if (strike) {
      state.PauseTiming();
      engine.allNotesOff(true);
      state.ResumeTiming();
    }
    plugin->process(strike ? notes.data : block.data);
    voiceSum += engine.activeVoices.load();
    benchmark::DoNotOptimize(block.left.data());
  }
  state.counters["voices"] = voiceSum / static_cast<double>(state.iterations());
  state.SetItemsProcessed(state.iterations() * 512);
  plugin->setActive(0);
  static_cast<IComponent*>(plugin)->terminate();
  static_cast<IComponent*>(plugin)->release();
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
