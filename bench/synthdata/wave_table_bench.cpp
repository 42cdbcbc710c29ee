// Building the whole wave list of 116 waves, as the factory ROM gives: buildIfNeeded over a
// factory-shaped synthetic ROM (100 waves of 256 harmonics), and the worst case of 100 dense
// spectra (1023 harmonics each, so all eleven levels differ).
#include <benchmark/benchmark.h>

#include <cmath>

#include "rom/sound_rom.h"
#include "rom/writer/rom_writer.h"
#include "rom/writer/synthetic_rom.h"
#include "synthdata/wave_table_set.h"

namespace velkor {
namespace {

std::vector<SingleCycleWave> denseRomWaves(int count) {
  std::vector<SingleCycleWave> waves(static_cast<size_t>(count));
  for (int w = 0; w < count; ++w) {
    SingleCycleWave& wave = waves[static_cast<size_t>(w)];
    wave.name = "Rom " + std::to_string(w);
    for (int h = 1; h <= 1500; ++h) {
      wave.amplitudes.push_back(static_cast<float>(1.0 / std::pow(h, 0.7 + 0.01 * w)));
      wave.phases.push_back(static_cast<float>(std::fmod(h * (1.7 + w), 6.28) - 3.14));
    }
  }
  return waves;
}

void BM_Build116Waves(benchmark::State& state) {
  const std::vector<SingleCycleWave> rom = denseRomWaves(100);
  for (auto _ : state) {
    WaveTableSet set;
    std::vector<WaveSpectrum> spectra = classicSpectra();
    for (WaveSpectrum& s : romSpectra(rom)) spectra.push_back(std::move(s));
    set.build(spectra);
    benchmark::DoNotOptimize(set.level(115, 0));
  }
}
BENCHMARK(BM_Build116Waves)->Unit(benchmark::kMillisecond);

void BM_BuildIfNeededFactoryShapedRom(benchmark::State& state) {
  SoundRom& rom = SoundRom::instance();
  if (!rom.isLoaded()) {
    std::vector<uint8_t> bytes;
    std::string error;
    if (!writeSoundRom(makeSyntheticRom(factorySizedRomShape()), 4, bytes, error) ||
        !rom.parse(bytes.data(), bytes.size(), "(synthetic)")) {
      state.SkipWithError("no synthetic ROM");
      return;
    }
  }
  int waves = 0;
  for (auto _ : state) {
    WaveTableSet set;
    set.buildIfNeeded();
    waves = set.waveCount();
    benchmark::DoNotOptimize(set.level(waves - 1, 0));
  }
  state.counters["waves"] = waves;
}
BENCHMARK(BM_BuildIfNeededFactoryShapedRom)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velkor
