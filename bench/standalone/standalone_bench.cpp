// The standalone application's block beside the VST3 module's: one 512-frame block at 48 kHz
// with 16 voices sounding, through the standalone's block renderer (the instance's render plus
// its idle check and quiet-time scan) and through QzVst3::process, in one run so that the two
// times compare directly (the standalone's JACK MIDI loop adds one pass over the block's
// events, which these blocks do not have).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "bench/support/voice_blocks.h"
#include "plugin/plugin_instance.h"
#include "standalone/block_renderer.h"

namespace velkor {
namespace {

constexpr char kHome[] = "standalone";

void BM_StandaloneBlock512With16Voices(benchmark::State& state) {
  bench::useTemporaryHome(kHome);
  PluginInstance instance;
  BlockRenderer block(instance);
  QzEngine& engine = instance.engine();
  engine.updateSampleRate(48000.0);
  engine.prepareBlockSize(512);
  block.setSampleRate(48000.0);
  std::vector<float> left(512), right(512);
  bench::renderBlocksWith16Voices(state, engine, [&](bool strike) {
    if (strike) {
      for (int k = 0; k < bench::kBlockVoices; ++k) {
        instance.events().add({bench::noteFrame(k), 0x90, static_cast<uint8_t>(bench::noteKey(k)), 102});
      }
    }
    block.render(left.data(), right.data(), 512, 120.0);
    benchmark::DoNotOptimize(left.data());
  });
}
BENCHMARK(BM_StandaloneBlock512With16Voices)->Unit(benchmark::kMicrosecond);

void BM_Vst3Block512With16Voices(benchmark::State& state) {
  bench::Vst3Instance instance(kHome);
  bench::renderVst3Blocks(state, instance);
}
BENCHMARK(BM_Vst3Block512With16Voices)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace velkor
