// Cost of sample playback: one sample slot (one tap, LP 24 filter, amplitude envelope, mixing)
// per internal sample at 2x, the 16-tap kernel alone, and the whole engine rendering 128 voices
// of a two-layer ROM program at 48 kHz with 2x oversampling.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "engine/interp_kernel.h"
#include "engine/qz_engine.h"
#include "engine/sample_slot.h"
#include "library/engine_options.h"
#include "library/session.h"
#include "library/wav_sample.h"
#include "params/param_registry.h"
#include "params/param_rows.h"
#include "rom/sound_rom.h"
#include "rom/writer/rom_writer.h"
#include "synthdata/lookup_tables.h"

namespace velkor {
namespace {

// All slot benchmarks run at this internal rate, so their envelope and filter coefficients match
// what the engine uses at 2x.
constexpr double kInternalRate = 96000.0;  // 48 kHz at 2x

// A fundamental with a third harmonic at one third of its level. The peaks stay within 12000 +
// 4000 = 16000, inside int16. `period` is in samples: 100 at 44.1 kHz gives 441 Hz.
std::vector<int16_t> tone(int frames, double period) {
  std::vector<int16_t> s(static_cast<size_t>(frames));
  for (int i = 0; i < frames; ++i) {
    const double p = 2.0 * std::numbers::pi * i / period;
    s[static_cast<size_t>(i)] = static_cast<int16_t>(12000.0 * std::sin(p) + 4000.0 * std::sin(3.0 * p));
  }
  return s;
}

// A sound ROM of two looped tones (the engine plays ROM layers from the process-wide ROM,
// loaded here before any engine exists).
void loadBenchRom() {
  // The ROM is process-wide, so only the first benchmark to call this builds it. Later callers
  // reuse it, which also keeps the build out of their timings.
  if (SoundRom::instance().isLoaded()) return;
  RomImage image;
  RomBank bank;
  bank.sixteenBit = true;
  bank.sampleRate = 44100.0f;
  // One bank holds two tones of 88,200 frames each (two seconds at 44.1 kHz). The first tone
  // starts at frame 0 and the second at 88,200.
  bank.samples = tone(88200, 100.0);
  const std::vector<int16_t> second = tone(88200, 150.0);
  bank.samples.insert(bank.samples.end(), second.begin(), second.end());
  image.banks.push_back(bank);
  // The first header covers the first tone and loops over its second half, frames 44,100 to
  // 88,200.
  SampleHeader a;
  a.loops = 1;
  a.rootCents = 6900;
  a.start = 0;
  a.loopStart = 44100;
  a.end = 88200;
  // A copy of the first header, moved to cover the second tone and loop over that tone's second
  // half.
  SampleHeader b = a;
  b.rootCents = 6200;
  b.start = 88200;
  b.loopStart = 88200 + 44100;
  b.end = 2 * 88200;
  image.sampleHeaders = {a, b};
  // Two keymaps: the first sends every one of the 128 keys to header 0, the second to header 1. A
  // layer's keymap number therefore picks which tone it plays.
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
  // Every ROM benchmark depends on this image, so a failure to write or parse it stops the process
  // rather than timing an empty ROM.
  if (!writeSoundRom(image, 4, bytes, error) || !SoundRom::instance().parse(bytes.data(), bytes.size(), "bench")) {
    std::abort();
  }
}

// One playing slot over a looped ROM tone, rendered in ticks of 16 with the per-tick step.
void BM_SampleSlotLp24(benchmark::State& state) {
  loadBenchRom();
  buildLookupTables();
  const ParamRegistry& registry = ParamRegistry::instance();
  std::vector<float> plain(kParamCount);
  // Starts from every row's default real value, the same conversion the engine's refresh performs.
  for (int r = 0; r < kParamCount; ++r) plain[static_cast<size_t>(r)] = registry.fromNormalized(r, registry.defaultNormalized(r));
  plain[static_cast<size_t>(layerRow(0, kLayerAs))] = 1.0f;

  // One set of envelope coefficients serves as both the amplitude and the modulation envelope.
  const EnvelopeCoefficients amp = envelopeCoefficients(0.002, 2.0, 1.0, 0.35, kInternalRate, true);
  SlotContext ctx;
  ctx.plain = plain.data();
  ctx.internalRate = kInternalRate;
  // The benchmark argument is the played note, so the slot's read step changes between the two
  // runs.
  ctx.note = static_cast<int>(state.range(0));
  ctx.ampCoefficients = &amp;
  ctx.modCoefficients = &amp;
  SlotStart start;
  SampleSlot slot;
  startSampleSlot(slot, ctx, start);
  // Set after `startSampleSlot`, so this filter replaces whatever the start chose. The first
  // argument is the tangent of pi times 2,000 Hz over the internal rate, a cutoff of 2 kHz.
  slot.filter = svfCoefficientsForType(std::tan(std::numbers::pi * 2000.0 / kInternalRate), 0.5, 2);
  LayerModulation mod;
  // The buses hold exactly one 16-sample tick, the length rendered per iteration.
  std::vector<int32_t> busL(16), busR(16);
  for (auto _ : state) {
    // One tick's step comes before the render of that tick's 16 samples, the order the engine
    // keeps.
    tickSampleSlot(slot, ctx, mod);
    renderSampleSlot(slot, ctx, busL.data(), busR.data(), 16);
    benchmark::DoNotOptimize(busL.data());
    benchmark::ClobberMemory();
  }
  // Checked after timing: a slot that went inactive part way would have been timed doing less
  // work.
  if (!slot.active) state.SkipWithError("the slot stopped");
  state.SetItemsProcessed(state.iterations() * 16);
  // Seconds per internal sample (shown with an SI prefix: "9.5n" is 9.5 ns).
  state.counters["per_sample"] = benchmark::Counter(static_cast<double>(state.iterations()) * 16.0,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  // The label shows the slot's `level` after the run, which tells which sample copy the note read.
  state.SetLabel("one tap, LP 24, envelope, mixing; level " + std::to_string(slot.level));
}
// Note 69 reads the full-rate copy at a read step of 0.46; note 105 a lower-rate copy.
BENCHMARK(BM_SampleSlotLp24)->Arg(69)->Arg(105);

// A WAV slot looping over half a second with its 0.12 s loop crossfade, averaged over whole
// loop passes: the crossfade zone takes the boundary path (two square roots per kernel tap).
void BM_SampleSlotWavCrossfade(benchmark::State& state) {
  buildLookupTables();
  const ParamRegistry& registry = ParamRegistry::instance();
  std::vector<float> plain(kParamCount);
  for (int r = 0; r < kParamCount; ++r) plain[static_cast<size_t>(r)] = registry.fromNormalized(r, registry.defaultNormalized(r));
  plain[static_cast<size_t>(layerRow(0, kLayerAs))] = 1.0f;
  // Layer 0 is switched to the WAV path with looping on and root key 69, so note 69 below plays at
  // the WAV's own pitch.
  plain[static_cast<size_t>(layerRow(0, kLayerSrc))] = 1.0f;
  plain[static_cast<size_t>(layerRow(0, kLayerLoop))] = 1.0f;
  plain[static_cast<size_t>(layerRow(0, kLayerRoot))] = 69.0f;
  WavSample wav;
  wav.sampleRate = 44100.0f;
  // One second of tone at 44.1 kHz. Copies 1 and 2 are each decimated by two from the copy before,
  // matching the copies `SampleSlot` can choose from.
  wav.copies[0] = tone(44100, 100.0);
  wav.frameCount = 44100;
  wav.copies[1] = decimateByTwo(wav.copies[0]);
  wav.copies[2] = decimateByTwo(wav.copies[1]);
  const EnvelopeCoefficients amp = envelopeCoefficients(0.002, 2.0, 1.0, 0.35, kInternalRate, true);
  SlotContext ctx;
  ctx.plain = plain.data();
  ctx.internalRate = kInternalRate;
  ctx.note = 69;
  ctx.ampCoefficients = &amp;
  ctx.modCoefficients = &amp;
  SlotStart start;
  start.source = 1;
  // The start points at the local WAV, so `wav` has to outlive the loop.
  start.wav = &wav;
  SampleSlot slot;
  startSampleSlot(slot, ctx, start);
  slot.filter = svfCoefficientsForType(std::tan(std::numbers::pi * 2000.0 / kInternalRate), 0.5, 2);
  LayerModulation mod;
  std::vector<int32_t> busL(16), busR(16);
  for (auto _ : state) {
    tickSampleSlot(slot, ctx, mod);
    renderSampleSlot(slot, ctx, busL.data(), busR.data(), 16);
    benchmark::DoNotOptimize(busL.data());
    benchmark::ClobberMemory();
  }
  // Skipped if the slot stopped, or if tap 0 never set a crossfade start; either way the timing
  // would not include the boundary path this benchmark is meant to measure.
  if (!slot.active || slot.taps[0].xfadeStart == 0) state.SkipWithError("no crossfading loop");
  state.SetItemsProcessed(state.iterations() * 16);
  state.counters["per_sample"] = benchmark::Counter(static_cast<double>(state.iterations()) * 16.0,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.SetLabel("0.5 s loop, 0.12 s crossfade, LP 24");
}
BENCHMARK(BM_SampleSlotWavCrossfade);

void BM_InterpKernel(benchmark::State& state) {
  buildLookupTables();
  // The extra 16 frames let the kernel read 16 taps from any start up to 4,095: the last read is
  // index 4,110, inside 4,112.
  const std::vector<int16_t> data = tone(4096 + 16, 37.0);
  // Argument 0 times `interpolatePortable` and argument 1 times `interpolate16`, on the same data
  // and rows.
  const bool simd = state.range(0) != 0;
  size_t i = 0;
  int row = 0;
  for (auto _ : state) {
    const int32_t y = simd ? interpolate16(&data[i], interpTaps[row]) : interpolatePortable(&data[i], interpTaps[row]);
    benchmark::DoNotOptimize(y);
    i = (i + 1) & 4095;
    // 97 is odd, so adding it mod 512 visits all 512 tap rows before repeating. The rows arrive
    // out of order, as fractional positions do in playback.
    row = (row + 97) & 511;
  }
  state.SetItemsProcessed(state.iterations());
  state.SetLabel(simd ? "switched path" : "portable path");
}
BENCHMARK(BM_InterpKernel)->Arg(0)->Arg(1);

// 128 voices, each with two ROM layers (LP 24 on both), at 48 kHz 2x, in 512-frame blocks.
void BM_Engine128TwoLayerVoices(benchmark::State& state) {
  loadBenchRom();
  // Options are set before the engine exists and applied after, so it is built for 2x and 128
  // voices.
  engineOptions().oversample = 2;
  engineOptions().polyphony = 128;
  QzEngine engine{Session::shared()};
  engine.applyOptions();
  engine.updateSampleRate(48000.0);
  const ParamRegistry& registry = ParamRegistry::instance();
  auto set = [&](int row, float real) { engine.setParamNormalized(row, registry.toNormalized(row, real)); };
  // Only layers 0 and 1 sound. Each plays source 0 from the keymap numbered like itself, so layer
  // 0 plays the first tone and layer 1 the second.
  for (int layer = 0; layer < kLayerCount; ++layer) set(layerRow(layer, kLayerOn), layer < 2 ? 1.0f : 0.0f);
  for (int layer = 0; layer < 2; ++layer) {
    set(layerRow(layer, kLayerSrc), 0.0f);
    set(layerRow(layer, kLayerKm), static_cast<float>(layer));
    set(layerRow(layer, kLayerFt), 2.0f);
    set(layerRow(layer, kLayerCut), 3000.0f);
    set(layerRow(layer, kLayerAs), 1.0f);
  }
  constexpr int kFrames = 512;
  std::vector<float> left(kFrames), right(kFrames);
  std::vector<MidiEvent> notes;
  // One note-on per key, all at frame 0 with velocity 100, so the 128 keys fill the 128 voices.
  for (int key = 0; key < 128; ++key) notes.push_back({0, 0x90, static_cast<uint8_t>(key), 100});
  // This first block starts the voices outside the timed loop. The loop then renders only
  // sustained voices with no events.
  engine.processBlock(left.data(), right.data(), kFrames, notes.data(), static_cast<int>(notes.size()), 120.0);
  // Counted before timing. The check after the loop expects 128 voices × 2 layers = 256 active
  // slots.
  int slots = 0;
  for (const Voice& v : engine.voices) {
    for (const SampleSlot& s : v.sampleSlots) slots += s.active ? 1 : 0;
  }
  for (auto _ : state) {
    engine.processBlock(left.data(), right.data(), kFrames, nullptr, 0, 120.0);
    benchmark::DoNotOptimize(left.data());
  }
  if (slots != 256) state.SkipWithError("expected 256 sounding slots");
  // Audio time rendered, as a rate: 1,000 blocks make 1,000 × 512 / 48,000 ≈ 10.7 s of audio, so 1
  // s of wall time shows 10.7, the multiple of real time.
  const double seconds = static_cast<double>(state.iterations()) * kFrames / 48000.0;
  state.counters["audio_seconds_per_second"] = benchmark::Counter(seconds, benchmark::Counter::kIsRate);
  // Slot-samples per block are frames × 2 (the oversampling) × slots. With 256 slots that is 512 ×
  // 2 × 256 = 262,144. Inverted, the counter gives seconds per slot per internal sample.
  state.counters["per_slot_sample"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * kFrames * 2.0 * slots, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.SetLabel(std::to_string(slots) + " slots");
}
BENCHMARK(BM_Engine128TwoLayerVoices)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velkor
