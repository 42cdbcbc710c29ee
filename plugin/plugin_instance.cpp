// One plug-in instance: engine, block events and host state.
#include "plugin/plugin_instance.h"

#include "plugin/silence_block.h"
#include "rom/platform/large_page_memory.h"

namespace velkor {

// Runs before engine_ is built, since members are constructed in declaration order, so the
// large-page provider is in place when the first engine makes the shared sample blocks.
PluginInstance::SampleMemorySetup::SampleMemorySetup() { useLargePagesForSamples(); }

PluginInstance::PluginInstance() = default;

void PluginInstance::render(float* outL, float* outR, int frames, double tempo) noexcept {
  try {
    if (frames <= 0) {
      if (!events_.empty()) {
        events_.clampOffsets(1);
        engine_.processBlock(nullptr, nullptr, 0, events_.data(), events_.size(), tempo);
      }
    } else {
      events_.clampOffsets(frames);
      engine_.processBlock(outL, outR, frames, events_.data(), events_.size(), tempo);
    }
  } catch (...) {
    silenceBlock(outL, outR, frames);
  }
  // Runs after both paths and after a caught exception, so the events of a failed block never
  // carry into the next block.
  events_.clear();
}

std::string PluginInstance::saveState() const { return engine_.saveState(); }

void PluginInstance::loadState(std::string_view text) { engine_.loadState(text); }

}  // namespace velkor
