/*
 * Sets up what the format benchmarks share outside their timed loops: a temporary home for each
 * process, and one VST3 object taken through its lifecycle calls in order (initialize,
 * setupProcessing, setActive, setProcessing) and back down in the destructor. The VST3 loop
 * prepares a silent block and a block with the note pattern, and the shared voice-block loop picks
 * between them.
 */
#include "bench/support/voice_blocks.h"

#include <cstdlib>
#include <string>

namespace velkor::bench {

void useTemporaryHome(const char* name) {
  // The static makes the folder once per process. Later calls, even with another name, reuse that
  // first folder. If mkdtemp fails, HOME falls back to /tmp.
  static const std::string home = [name] {
    std::string pattern = std::string("/tmp/velkor-") + name + "-bench-XXXXXX";
    const char* dir = mkdtemp(pattern.data());
    return std::string(dir != nullptr ? dir : "/tmp");
  }();
  setenv("HOME", home.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
}

Vst3Instance::Vst3Instance(const char* homeName) {
  using namespace vst3test;
  useTemporaryHome(homeName);
  plugin = new QzVst3();
  static_cast<IComponent*>(plugin)->initialize(&host);
  ProcessSetup setup{kRealtime, kSample32, kBlockFrames, kBlockRate};
  plugin->setupProcessing(setup);
  plugin->setActive(1);
  plugin->setProcessing(1);
}

Vst3Instance::~Vst3Instance() {
  using namespace vst3test;
  plugin->setActive(0);
  static_cast<IComponent*>(plugin)->terminate();
  static_cast<IComponent*>(plugin)->release();
}

void renderVst3Blocks(benchmark::State& state, Vst3Instance& instance) {
  using namespace vst3test;
  ProcessBlock silence(kBlockFrames);
  ProcessBlock notes(kBlockFrames);
  for (int k = 0; k < kBlockVoices; ++k) {
    notes.events.noteOn(noteFrame(k), 0, static_cast<int16>(noteKey(k)), 0.8f);
  }
  renderBlocksWith16Voices(state, instance.engine(), [&](bool strike) {
    instance.plugin->process(strike ? notes.data : silence.data);
    benchmark::DoNotOptimize(silence.left.data());
  });
}

}  // namespace velkor::bench
