// The standalone application's block beside the VST3 module's: one 512-frame block at 48 kHz
// with 16 voices sounding, through the standalone's block renderer (the instance's render plus
// its idle check and quiet-time scan) and through QzVst3::process, in one run so that the two
// times compare directly (the standalone's JACK MIDI loop adds one pass over the block's
// events, which these blocks do not have).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "plugin/plugin_instance.h"
#include "standalone/block_renderer.h"
#include "tests/vst3/vst3_host.h"
#include "vst3/qz_vst3.h"

namespace velkor {
namespace {

void useTemporaryHome() {
  static const std::string home = [] {
    char pattern[] = "/tmp/velkor-standalone-bench-XXXXXX";
    const char* dir = mkdtemp(pattern);
    return std::string(dir != nullptr ? dir : "/tmp");
  }();
  setenv("HOME", home.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
}

void BM_StandaloneBlock512With16Voices(benchmark::State& state) {
  useTemporaryHome();
  PluginInstance instance;
  BlockRenderer block(instance);
  QzEngine& engine = instance.engine();
  engine.updateSampleRate(48000.0);
  engine.prepareBlockSize(512);
  block.setSampleRate(48000.0);
  std::vector<float> left(512), right(512);
  double voiceSum = 0.0;
  for (auto _ : state) {
    // Once a voice has ended, all are cut and struck again: blocks render 16 voices.
    if (engine.activeVoices.load() < 16) {
      state.PauseTiming();
      engine.allNotesOff(true);
      state.ResumeTiming();
      for (int k = 0; k < 16; ++k) {
        instance.events().add({k * 8, 0x90, static_cast<uint8_t>(48 + 2 * k), 102});
      }
    }
    block.render(left.data(), right.data(), 512, 120.0);
    voiceSum += engine.activeVoices.load();
    benchmark::DoNotOptimize(left.data());
  }
  state.counters["voices"] = voiceSum / static_cast<double>(state.iterations());
  state.SetItemsProcessed(state.iterations() * 512);
}
BENCHMARK(BM_StandaloneBlock512With16Voices)->Unit(benchmark::kMicrosecond);

void BM_Vst3Block512With16Voices(benchmark::State& state) {
  using namespace vst3test;
  useTemporaryHome();
  HostApplication host;
  auto* plugin = new QzVst3();
  static_cast<IComponent*>(plugin)->initialize(&host);
  ProcessSetup setup{kRealtime, kSample32, 512, 48000.0};
  plugin->setupProcessing(setup);
  plugin->setActive(1);
  plugin->setProcessing(1);
  QzEngine& engine = plugin->instance().engine();
  ProcessBlock silence(512);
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
    plugin->process(strike ? notes.data : silence.data);
    voiceSum += engine.activeVoices.load();
    benchmark::DoNotOptimize(silence.left.data());
  }
  state.counters["voices"] = voiceSum / static_cast<double>(state.iterations());
  state.SetItemsProcessed(state.iterations() * 512);
  plugin->setActive(0);
  static_cast<IComponent*>(plugin)->terminate();
  static_cast<IComponent*>(plugin)->release();
}
BENCHMARK(BM_Vst3Block512With16Voices)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace velkor
