// Loading the sound ROM: the built-in container parsed whole into large-page memory as the
// shells do (wall time, all cores); a container of the factory set's size (13 banks, 13.9
// million samples of synthetic tones and noise, 4,427 headers, 449 keymaps, 100 waves) parsed
// whole, decimation included; and the decoder and the decimator on their own.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <ctime>
#include <string>

#include "rom/builtin_rom.h"
#include "rom/platform/large_page_memory.h"
#include "rom/predictive_code.h"
#include "rom/sound_rom.h"
#include "rom/writer/rom_writer.h"
#include "rom/writer/synthetic_rom.h"

namespace velkor {
namespace {

// Built once, on first use, and shared by every benchmark that asks. If writing fails, the error
// goes to stderr and whatever bytes `out` holds are returned.
const std::vector<uint8_t>& fullSizeContainer() {
  static const std::vector<uint8_t> bytes = [] {
    std::vector<uint8_t> out;
    std::string error;
    if (!writeSoundRom(makeSyntheticRom(factorySizedRomShape()), 4, out, error)) std::fprintf(stderr, "%s\n", error.c_str());
    return out;
  }();
  return bytes;
}

// Process CPU time adds up the time of every thread in the process. Its difference around a parse
// therefore includes any worker threads the parse uses, which wall time alone does not show.
double processCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// The source sample count of the factory-sized shape, over both 12-bit and 16-bit banks. It is
// used as the items per parse.
int64_t totalSamples() {
  int64_t total = 0;
  const SyntheticRomShape shape = factorySizedRomShape();
  for (uint32_t n : shape.twelveBitBanks) total += n;
  for (uint32_t n : shape.sixteenBitBanks) total += n;
  return total;
}

void BM_LoadBuiltIn(benchmark::State& state) {
  useLargePagesForSamples();
  const std::span<const uint8_t> bytes = builtInRomData();
  int64_t samples = 0, decodedBytes = 0;
  double cpuSeconds = 0.0;  // all threads
  for (auto _ : state) {
    const double cpu0 = processCpuSeconds();
    SoundRom rom;
    // A rejected container is reported, but the iteration still finishes; the counting below then
    // sees whatever banks the rom holds.
    if (!rom.parse(bytes.data(), bytes.size(), "bench")) state.SkipWithError("container rejected");
    // The counting below is kept out of the timed span, and so is the CPU reading taken just
    // before it.
    state.PauseTiming();
    cpuSeconds += processCpuSeconds() - cpu0;
    // Reset on every pass, so the counters show one load's figures and not a sum over iterations.
    samples = decodedBytes = 0;
    // Every level's samples count, at 2 bytes each. For example, a bank of 1,000 samples at level
    // 0 and 500 at level 1 adds 3,000 bytes.
    for (int level = 0; level < kRomLevels; ++level)
      for (int b = 0; b < rom.bankCount(); ++b) decodedBytes += int64_t(rom.bankSamples(level, b).size() * 2);
    // Items are level 0 samples only, the source data, so the extra levels do not inflate samples
    // per second.
    for (int b = 0; b < rom.bankCount(); ++b) samples += int64_t(rom.bankSamples(0, b).size());
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * samples);
  state.counters["decoded_mib"] = static_cast<double>(decodedBytes) / (1 << 20);
  // The average CPU time of all threads per load, in milliseconds.
  state.counters["all_threads_cpu_ms"] = 1000.0 * cpuSeconds / static_cast<double>(state.iterations());
  // Passes nullptr as the provider at the end, so the large-page choice made at the start does not
  // carry into later benchmarks of this process.
  installSampleMemoryProvider(nullptr);
}
// Wall time is reported because the parse spreads over cores, and process CPU time would add the
// threads together.
BENCHMARK(BM_LoadBuiltIn)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_ParseFullSizeContainer(benchmark::State& state) {
  const auto& bytes = fullSizeContainer();
  for (auto _ : state) {
    SoundRom rom;
    const bool ok = rom.parse(bytes.data(), bytes.size(), "bench");
    benchmark::DoNotOptimize(ok);
    if (!ok) state.SkipWithError("container rejected");
  }
  state.SetItemsProcessed(state.iterations() * totalSamples());
  state.counters["container_bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_ParseFullSizeContainer)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Decoding alone: one 12-bit bank of the full-size set, coded once.
void BM_DecodePredictive(benchmark::State& state) {
  SyntheticRomShape shape;
  shape.twelveBitBanks = {1048576};
  const RomImage image = makeSyntheticRom(shape);
  std::vector<int32_t> values(image.banks[0].samples.begin(), image.banks[0].samples.end());
  // The 16-bit samples are shifted right by four, into 12-bit range: 32767 becomes 2047 and -32768
  // becomes -2048.
  for (int32_t& v : values) v >>= 4;
  const std::vector<uint8_t> code = encodePredictive(values);
  std::vector<int16_t> out(values.size());
  for (auto _ : state) {
    decodePredictive(code.data(), code.size(), false, out.data(), out.size());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(out.size()));
  // Coded size per decoded sample. For example, 786,432 bytes for 1,048,576 samples gives 6.0
  // bits.
  state.counters["bits_per_sample"] = 8.0 * static_cast<double>(code.size()) / static_cast<double>(out.size());
}
BENCHMARK(BM_DecodePredictive)->Unit(benchmark::kMillisecond);

void BM_DecimateByTwo(benchmark::State& state) {
  SyntheticRomShape shape;
  shape.sixteenBitBanks = {1048576};
  const RomImage image = makeSyntheticRom(shape);
  // The returned vector is dropped on each pass, so its allocation is part of the measured cost.
  // Items are input samples.
  for (auto _ : state) benchmark::DoNotOptimize(decimateByTwo(image.banks[0].samples));
  state.SetItemsProcessed(state.iterations() * 1048576);
}
BENCHMARK(BM_DecimateByTwo)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velkor
