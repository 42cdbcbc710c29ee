// The LV2 shell's costs beside the VST3 shell's, in one process on one core: one 512-frame
// block at 48 kHz with 16 voices sounding through each format (the same notes, the LV2 block
// also reading its 658 control ports), and an LV2 instance made ready beside a live one.
#include <benchmark/benchmark.h>
#include <lv2/atom/forge.h>
#include <lv2/midi/midi.h>
#include <lv2/urid/urid.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "lv2/qz_lv2.h"
#include "params/param_registry.h"
#include "tests/vst3/vst3_host.h"
#include "vst3/qz_vst3.h"

namespace {

void useTemporaryHome() {
  static const std::string home = [] {
    char pattern[] = "/tmp/velkor-lv2-bench-XXXXXX";
    const char* dir = mkdtemp(pattern);
    return std::string(dir != nullptr ? dir : "/tmp");
  }();
  setenv("HOME", home.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
}

LV2_URID mapUri(LV2_URID_Map_Handle, const char* uri) {
  static std::vector<std::string> uris;
  for (size_t i = 0; i < uris.size(); ++i) {
    if (uris[i] == uri) return static_cast<LV2_URID>(i + 1);
  }
  uris.emplace_back(uri);
  return static_cast<LV2_URID>(uris.size());
}

LV2_URID_Map gMap{nullptr, mapUri};
LV2_Feature gMapFeature{LV2_URID__map, &gMap};
const LV2_Feature* gFeatures[] = {&gMapFeature, nullptr};

// One LV2 instance with its ports connected (controls at their defaults).
struct Lv2Instance {
  Lv2Instance() : controls(velkor::kLv2PortCount), left(512), right(512) {
    useTemporaryHome();
    plugin = velkor::QzLv2::create(48000.0, gFeatures);
    const velkor::ParamRegistry& registry = velkor::ParamRegistry::instance();
    for (int row = 0; row < velkor::kParamCount; ++row) {
      controls[velkor::lv2ParamPort(row)] = registry.info(row).defaultValue;
      plugin->connectPort(velkor::lv2ParamPort(row), &controls[velkor::lv2ParamPort(row)]);
    }
    plugin->connectPort(velkor::kLv2OutLeftPort, left.data());
    plugin->connectPort(velkor::kLv2OutRightPort, right.data());
    plugin->activate();
  }
  ~Lv2Instance() { delete plugin; }
  velkor::QzLv2* plugin = nullptr;
  std::vector<float> controls, left, right;
};

// A sequence buffer holding the given note-ons, or none.
std::vector<uint64_t> sequence(int notes) {
  std::vector<uint64_t> buffer(1024);
  LV2_Atom_Forge forge;
  lv2_atom_forge_init(&forge, &gMap);
  lv2_atom_forge_set_buffer(&forge, reinterpret_cast<uint8_t*>(buffer.data()), buffer.size() * 8);
  LV2_Atom_Forge_Frame frame;
  lv2_atom_forge_sequence_head(&forge, &frame, 0);
  for (int k = 0; k < notes; ++k) {
    const uint8_t bytes[3] = {0x90, static_cast<uint8_t>(48 + 2 * k), 102};
    lv2_atom_forge_frame_time(&forge, k * 8);
    lv2_atom_forge_atom(&forge, 3, mapUri(nullptr, LV2_MIDI__MidiEvent));
    lv2_atom_forge_write(&forge, bytes, 3);
  }
  return buffer;
}

void BM_Block512With16Voices_Lv2(benchmark::State& state) {
  Lv2Instance instance;
  velkor::QzEngine& engine = instance.plugin->engine();
  std::vector<uint64_t> notes = sequence(16), empty = sequence(0);
  double voiceSum = 0.0;
  for (auto _ : state) {
    const bool strike = engine.activeVoices.load() < 16;
    if (strike) {
      state.PauseTiming();
      engine.allNotesOff(true);
      state.ResumeTiming();
    }
    instance.plugin->connectPort(velkor::kLv2EventsPort, strike ? notes.data() : empty.data());
    instance.plugin->run(512);
    voiceSum += engine.activeVoices.load();
    benchmark::DoNotOptimize(instance.left.data());
  }
  state.counters["voices"] = voiceSum / static_cast<double>(state.iterations());
  state.SetItemsProcessed(state.iterations() * 512);
}
BENCHMARK(BM_Block512With16Voices_Lv2)->Unit(benchmark::kMicrosecond);

void BM_Block512With16Voices_Vst3(benchmark::State& state) {
  using namespace vst3test;
  useTemporaryHome();
  HostApplication host;
  auto* plugin = new velkor::QzVst3();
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
BENCHMARK(BM_Block512With16Voices_Vst3)->Unit(benchmark::kMicrosecond);

// Instantiation after the first: the core is built, an instance costs its engine.
void BM_Lv2LaterInstanceReady(benchmark::State& state) {
  Lv2Instance first;
  for (auto _ : state) {
    auto* later = velkor::QzLv2::create(48000.0, gFeatures);
    later->activate();
    state.PauseTiming();
    delete later;
    state.ResumeTiming();
  }
}
BENCHMARK(BM_Lv2LaterInstanceReady)->Unit(benchmark::kMillisecond);

}  // namespace
