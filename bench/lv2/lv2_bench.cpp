// The LV2 shell's costs beside the VST3 shell's, in one process on one core: one 512-frame
// block at 48 kHz with 16 voices sounding through each format (the same notes, the LV2 block
// also reading its 658 control ports), and an LV2 instance made ready first in a fresh process
// and beside a live one.
#include <benchmark/benchmark.h>
#include <lv2/atom/forge.h>
#include <lv2/midi/midi.h>
#include <lv2/urid/urid.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "bench/support/voice_blocks.h"
#include "lv2/qz_lv2.h"
#include "params/param_registry.h"

namespace {

constexpr char kHome[] = "lv2";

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
    velkor::bench::useTemporaryHome(kHome);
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
    const uint8_t bytes[3] = {0x90, static_cast<uint8_t>(velkor::bench::noteKey(k)), 102};
    lv2_atom_forge_frame_time(&forge, velkor::bench::noteFrame(k));
    lv2_atom_forge_atom(&forge, 3, mapUri(nullptr, LV2_MIDI__MidiEvent));
    lv2_atom_forge_write(&forge, bytes, 3);
  }
  return buffer;
}

void BM_Block512With16Voices_Lv2(benchmark::State& state) {
  Lv2Instance instance;
  std::vector<uint64_t> notes = sequence(velkor::bench::kBlockVoices), empty = sequence(0);
  velkor::bench::renderBlocksWith16Voices(state, instance.plugin->engine(), [&](bool strike) {
    instance.plugin->connectPort(velkor::kLv2EventsPort, strike ? notes.data() : empty.data());
    instance.plugin->run(512);
    benchmark::DoNotOptimize(instance.left.data());
  });
}
BENCHMARK(BM_Block512With16Voices_Lv2)->Unit(benchmark::kMicrosecond);

void BM_Block512With16Voices_Vst3(benchmark::State& state) {
  velkor::bench::Vst3Instance instance(kHome);
  velkor::bench::renderVst3Blocks(state, instance);
}
BENCHMARK(BM_Block512With16Voices_Vst3)->Unit(benchmark::kMicrosecond);

// The first instance of a fresh process: instantiated, ports connected, activated.
void BM_Lv2FirstInstanceReady(benchmark::State& state) {
  velkor::bench::useTemporaryHome(kHome);
  velkor::bench::timeFirstInstance(state, [] { Lv2Instance instance; });
}
BENCHMARK(BM_Lv2FirstInstanceReady)->UseManualTime()->Iterations(8)->Unit(benchmark::kMillisecond);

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
