// Whole-engine voice rendering on each voice render path (0 reference, 1 grouped, 2 grouped
// AVX2, 3 grouped AVX-512): 64 voices of one ROM layer with LP 24, and 128 voices of two such
// layers, at 48 kHz with 2x oversampling, in 512-frame blocks. per_slot_sample is CPU time per slot and internal
// sample, everything in the block included (modulation, decimation, effects).
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "engine/qz_engine.h"
#include "engine/sample_slot_group.h"
#include "engine/voice_render_path.h"
#include "library/engine_options.h"
#include "library/session.h"
#include "params/param_registry.h"
#include "params/param_rows.h"
#include "rom/sound_rom.h"
#include "rom/writer/rom_writer.h"

namespace velkor {
namespace {

std::vector<int16_t> tone(int frames, double period) {
  std::vector<int16_t> s(static_cast<size_t>(frames));
  for (int i = 0; i < frames; ++i) {
    const double p = 2.0 * std::numbers::pi * i / period;
    s[static_cast<size_t>(i)] = static_cast<int16_t>(12000.0 * std::sin(p) + 4000.0 * std::sin(3.0 * p));
  }
  return s;
}

// Two looped tones of two seconds, one keymap each (loaded before any engine exists).
void loadBenchRom() {
  if (SoundRom::instance().isLoaded()) return;
  RomImage image;
  RomBank bank;
  bank.sixteenBit = true;
  bank.sampleRate = 44100.0f;
  for (double period : {100.0, 150.0}) {
    const std::vector<int16_t> t = tone(88200, period);
    SampleHeader h;
    h.loops = 1;
    h.rootCents = period == 100.0 ? 6900 : 6200;
    h.start = static_cast<uint32_t>(bank.samples.size());
    h.loopStart = h.start + 44100;
    h.end = h.start + 88200;
    bank.samples.insert(bank.samples.end(), t.begin(), t.end());
    image.sampleHeaders.push_back(h);
  }
  image.banks.push_back(bank);
  for (int16_t h : {0, 1}) {
    Keymap k;
    k.name = "Bench";
    std::array<int16_t, 128> zone{};
    zone.fill(h);
    k.zones.push_back(zone);
    image.keymaps.push_back(k);
  }
  std::vector<uint8_t> bytes;
  std::string error;
  if (!writeSoundRom(image, 4, bytes, error) || !SoundRom::instance().parse(bytes.data(), bytes.size(), "bench")) {
    std::abort();
  }
}

void renderVoices(benchmark::State& state, int voices, int layers, bool effects = true) {
  const auto path = static_cast<VoiceRenderPath>(state.range(0));
  if (!setVoiceRenderPath(path)) {
    state.SkipWithError("the processor lacks this path");
    return;
  }
  loadBenchRom();
  engineOptions().oversample = 2;
  engineOptions().polyphony = 128;
  QzEngine engine{Session::shared()};
  engine.applyOptions();
  engine.updateSampleRate(48000.0);
  const ParamRegistry& registry = ParamRegistry::instance();
  auto set = [&](int row, float real) { engine.setParamNormalized(row, registry.toNormalized(row, real)); };
  for (int layer = 0; layer < kLayerCount; ++layer) set(layerRow(layer, kLayerOn), layer < layers ? 1.0f : 0.0f);
  if (!effects) {
    set(kRowFx1T, 0.0f);
    set(kRowFx2T, 0.0f);
    set(kRowRvT, 0.0f);
  }
  for (int layer = 0; layer < layers; ++layer) {
    set(layerRow(layer, kLayerSrc), 0.0f);
    set(layerRow(layer, kLayerKm), static_cast<float>(layer));
    set(layerRow(layer, kLayerFt), 2.0f);
    set(layerRow(layer, kLayerCut), 3000.0f);
    set(layerRow(layer, kLayerAs), 1.0f);
  }
  constexpr int kFrames = 512;
  std::vector<float> left(kFrames), right(kFrames);
  std::vector<MidiEvent> notes;
  for (int v = 0; v < voices; ++v) notes.push_back({0, 0x90, static_cast<uint8_t>(v * 128 / voices), 100});
  engine.processBlock(left.data(), right.data(), kFrames, notes.data(), static_cast<int>(notes.size()), 120.0);
  int slots = 0;
  for (const Voice& v : engine.voices) {
    for (const SampleSlot& s : v.sampleSlots) slots += s.active ? 1 : 0;
  }
  for (auto _ : state) {
    engine.processBlock(left.data(), right.data(), kFrames, nullptr, 0, 120.0);
    benchmark::DoNotOptimize(left.data());
  }
  if (slots != voices * layers) state.SkipWithError("not every slot sounds");
  const double seconds = static_cast<double>(state.iterations()) * kFrames / 48000.0;
  state.counters["realtime_x"] = benchmark::Counter(seconds, benchmark::Counter::kIsRate);
  state.counters["per_slot_sample"] = benchmark::Counter(static_cast<double>(state.iterations()) * kFrames * 2.0 * slots,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.SetLabel(std::string(voiceRenderPathName(path)) + ", " + std::to_string(slots) + " slots");
  setVoiceRenderPath(VoiceRenderPath::kReference);
}

// The ROM slot goal: one layer with LP 24, envelope and mixing, 64 voices sounding.
void BM_Voices64Lp24(benchmark::State& state) { renderVoices(state, 64, 1); }
BENCHMARK(BM_Voices64Lp24)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

// The same with the effect chain off: the voices, their modulation and the output stage only.
void BM_Voices64Lp24NoEffects(benchmark::State& state) { renderVoices(state, 64, 1, false); }
BENCHMARK(BM_Voices64Lp24NoEffects)->Arg(0)->Arg(3)->Unit(benchmark::kMillisecond);

// The polyphony goal: 128 voices of two ROM layers (at least 4x real time).
void BM_Voices128TwoLayers(benchmark::State& state) { renderVoices(state, 128, 2); }
BENCHMARK(BM_Voices128TwoLayers)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

// The grouped slot render alone, without the voices' per-tick modulation or the effects: 64
// slots of one tap with LP 24, a sustaining envelope and mixing to the buses, one control tick
// of 16 internal samples per iteration.
void BM_SlotGroup64Lp24(benchmark::State& state) {
  const auto path = static_cast<VoiceRenderPath>(state.range(0));
  if (!voiceRenderPathAvailable(path) || path == VoiceRenderPath::kReference) {
    state.SkipWithError("the processor lacks this path");
    return;
  }
  constexpr int kSlots = 64;
  constexpr int kFrames = kLaneFrames;
  const std::vector<int16_t> data = tone(1 << 20, 100.0);
  const EnvelopeCoefficients amp = envelopeCoefficients(0.001, 1.0, 1.0, 0.5, 96000.0, true);
  const EnvelopeCoefficients filter = envelopeCoefficients(0.001, 1.0, 0.5, 0.5, 96000.0, false);
  const SvfCoefficients lp24 = svfCoefficientsForType(std::tan(std::numbers::pi * 3000.0 / 96000.0), 0.3, 2);
  std::vector<SampleSlot> slots(kSlots);
  auto rewind = [&] {
    for (int i = 0; i < kSlots; ++i) {
      SampleTap& tap = slots[static_cast<size_t>(i)].taps[0];
      tap.position = (uint64_t{1000} + static_cast<uint64_t>(i) * 4000) << 32;
    }
  };
  for (int i = 0; i < kSlots; ++i) {
    SampleSlot& slot = slots[static_cast<size_t>(i)];
    slot.active = true;
    SampleTap& tap = slot.taps[0];
    tap.data = data.data();
    tap.start = 0;
    tap.end = static_cast<uint32_t>(data.size());
    tap.done = false;
    tap.step = (uint64_t{1} << 32) + static_cast<uint64_t>(i) * 9000000;  // up to about +13 %
    slot.ampEnv = {kQ30One, kStageSustain};
    slot.filterEnv = {kQ30One / 2, kStageSustain};
    slot.gainL[0] = 12000;
    slot.gainR[0] = 9000;
    slot.filter = lp24;
  }
  rewind();
  auto group = std::make_unique<SampleSlotGroup>();
  std::vector<int32_t> busL(kFrames), busR(kFrames);
  int64_t ticks = 0;
  for (auto _ : state) {
    if (++ticks % 2048 == 0) rewind();
    group->begin(kFrames);
    for (SampleSlot& slot : slots) group->add(slot, amp, filter);
    group->render(busL.data(), busR.data(), path);
    benchmark::DoNotOptimize(busL.data());
  }
  state.counters["per_slot_sample"] = benchmark::Counter(static_cast<double>(state.iterations()) * kFrames * kSlots,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.SetLabel(voiceRenderPathName(path));
}
BENCHMARK(BM_SlotGroup64Lp24)->Arg(1)->Arg(2)->Arg(3);

}  // namespace
}  // namespace velkor
