// The process-wide mip-mapped single-cycle wavetables: sixteen classic waves followed by the
// sound ROM's waves, each rendered at eleven band limits so an oscillator can pick the level
// whose highest harmonic stays below Nyquist.
#pragma once

#include <atomic>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "rom/sound_rom.h"

namespace velkor {

constexpr int kWaveTableSize = 2048;                 // samples per cycle
constexpr int kWaveTableStride = kWaveTableSize + 1;  // plus the guard sample (= element 0)
constexpr int kWaveMipLevels = 11;
constexpr int kMaxWaves = 128;
constexpr int kClassicWaveCount = 16;
constexpr int32_t kWavePeak = 30000;                 // level 0 of every wave peaks at ±30000

// Highest harmonic held by level j: 1023, 512, 256, … 2, 1.
constexpr int maxHarmonicOfLevel(int j) {
  const int h = 1024 >> j;
  return h < 1023 ? h : 1023;
}

// The definition of one wave while building: amplitudes[h] and phases[h] (radians, sine form)
// for harmonics h = 1…n; element 0 is unused.
struct WaveSpectrum {
  std::string name;
  std::vector<double> amplitudes;
  std::vector<double> phases;
};

// The sixteen classic spectra, in wave index order ("Saw", "Square", "Triangle", "Sine", …).
std::vector<WaveSpectrum> classicSpectra();

// The spectra of the sound ROM's waves: the ROM's amplitudes and its phases + π/2 (the ROM
// stores cosine phases; the rendering uses the sine form).
std::vector<WaveSpectrum> romSpectra(std::span<const SingleCycleWave> waves);

// Renders levels 0…10 of one spectrum into out (11 · 2049 samples), scaled so that level 0
// peaks at ±30000; scratch needs 2 · 2048 doubles.
void renderWaveLevels(const WaveSpectrum& spectrum, int16_t* out, double* scratch);

class WaveTableSet {
 public:
  // The one process-wide set, created empty under a one-time guard.
  static WaveTableSet& instance();

  // Builds the lookup tables and the wave list (classic waves, then the loaded ROM's waves,
  // up to 128 in all) the first time it is called; call it after the ROM has loaded. Exactly one thread builds; a caller that arrives meanwhile
  // waits until the set is complete.
  void buildIfNeeded();

  // Builds from an explicit list (used by buildIfNeeded and by tests on private sets).
  // Spectra beyond kMaxWaves are ignored.
  void build(const std::vector<WaveSpectrum>& spectra);

  bool isBuilt() const { return state_.load(std::memory_order_acquire) == kBuilt; }
  int waveCount() const { return static_cast<int>(names_.size()); }
  const std::string& name(int w) const { return names_[static_cast<size_t>(w)]; }
  int classicCount() const { return classicCount_; }
  // 2049 samples of wave w at level j (0 = full band … 10 = fundamental only).
  const int16_t* level(int w, int j) const {
    return samples_.data() + (static_cast<size_t>(w) * kWaveMipLevels + static_cast<size_t>(j)) *
                                 kWaveTableStride;
  }

 private:
  static constexpr int kEmpty = 0, kBuilding = 1, kBuilt = 2;
  std::atomic<int> state_{kEmpty};
  std::vector<std::string> names_;
  SampleBlock samples_;
  int classicCount_ = kClassicWaveCount;
};

}  // namespace velkor
