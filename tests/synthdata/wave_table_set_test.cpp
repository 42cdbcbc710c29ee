// The wavetables: pinned shapes, band limits measured with a DFT of the stored samples, the
// ROM phase rule, the wave-count cap and the one-builder guarantee.
#include "synthdata/wave_table_set.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <thread>
#include <vector>

#include "dsp/math_constants.h"
#include "rom/sound_rom.h"

namespace velkor {
namespace {

// A set built once for the whole suite from the classic spectra.
class Wavetables : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    set_ = new WaveTableSet;
    set_->build(classicSpectra());
  }
  static void TearDownTestSuite() { delete set_; }
  static int find(const char* name) {
    for (int w = 0; w < set_->waveCount(); ++w)
      if (set_->name(w) == name) return w;
    return -1;
  }
  static bool sameLevels(int w, int a, int b) {
    return std::memcmp(set_->level(w, a), set_->level(w, b), sizeof(int16_t) * kWaveTableStride) == 0;
  }
  static inline WaveTableSet* set_ = nullptr;
};

// Magnitude of harmonic h of a stored cycle (in sample units).
double harmonic(const int16_t* t, int h) {
  double re = 0, im = 0;
  for (int n = 0; n < kWaveTableSize; ++n) {
    re += t[n] * std::cos(2 * kPi * h * n / kWaveTableSize);
    im += t[n] * std::sin(2 * kPi * h * n / kWaveTableSize);
  }
  return 2.0 * std::hypot(re, im) / kWaveTableSize;
}

std::pair<int, int> extremes(const int16_t* t) {
  auto [lo, hi] = std::minmax_element(t, t + kWaveTableSize);
  return {*lo, *hi};
}

TEST_F(Wavetables, ClassicOrderAndNames) {
  const char* expected[] = {"Saw",      "Square",  "Triangle", "Sine",   "Soft Saw", "Pulse 25",
                            "Pulse 12", "Hollow",  "Organ 1",  "Organ 2", "Vox Ah",  "Vox Oh",
                            "Glass",    "Digital 1", "Digital 2", "Reso Sweep"};
  ASSERT_EQ(set_->waveCount(), 16);
  EXPECT_EQ(set_->classicCount(), 16);
  for (int w = 0; w < 16; ++w) EXPECT_EQ(set_->name(w), expected[w]);
}

TEST_F(Wavetables, EveryLevelZeroPeaksAt30000AndEveryGuardRepeatsElementZero) {
  for (int w = 0; w < set_->waveCount(); ++w) {
    auto [lo, hi] = extremes(set_->level(w, 0));
    EXPECT_EQ(std::max(-lo, hi), 30000) << set_->name(w);
    for (int j = 0; j < kWaveMipLevels; ++j)
      ASSERT_EQ(set_->level(w, j)[kWaveTableSize], set_->level(w, j)[0]) << set_->name(w) << " level " << j;
  }
}

TEST_F(Wavetables, SineIsTheSameSineAtEveryLevel) {
  const int w = find("Sine");
  const int16_t* t = set_->level(w, 0);
  EXPECT_EQ(t[0], 0);
  EXPECT_EQ(t[512], 30000);
  EXPECT_EQ(t[1536], -30000);
  for (int n = 0; n < kWaveTableSize; ++n)
    ASSERT_EQ(t[n], std::lround(30000 * std::sin(2 * kPi * n / kWaveTableSize))) << n;
  for (int j = 1; j < kWaveMipLevels; ++j) EXPECT_TRUE(sameLevels(w, 0, j)) << j;
}

TEST_F(Wavetables, LevelsHoldNoHarmonicAboveTheirLimit) {
  // Measured on the stored samples: harmonic H(j) + 1 is absent, harmonic H(j) (odd waves:
  // the highest odd one) present.
  struct Case {
    const char* wave;
    int level;
    int lastPresent;
  };
  for (Case c : {Case{"Saw", 3, 128}, Case{"Saw", 9, 2}, Case{"Square", 5, 31}, Case{"Soft Saw", 7, 8}}) {
    const int16_t* t = set_->level(find(c.wave), c.level);
    EXPECT_GT(harmonic(t, c.lastPresent), 0.5) << c.wave << " level " << c.level;
    EXPECT_LT(harmonic(t, c.lastPresent + 1), 0.05) << c.wave << " level " << c.level;
    EXPECT_LT(harmonic(t, c.lastPresent + 2), 0.05) << c.wave << " level " << c.level;
  }
}

TEST_F(Wavetables, SawLevelTenIsItsFundamentalAtTheFullSawScale) {
  const int w = find("Saw");
  const int16_t* top = set_->level(w, 10);
  auto [lo, hi] = extremes(top);
  EXPECT_LT(hi, 30000);
  EXPECT_EQ(hi, -lo);
  // Harmonic 1 keeps the amplitude it has in the full-band saw.
  EXPECT_NEAR(harmonic(top, 1), harmonic(set_->level(w, 0), 1), 1.0);
  EXPECT_LT(harmonic(top, 2), 0.05);
  // A rising saw: sin(x) + sin(2x)/2 + …, so the first quarter climbs.
  EXPECT_GT(set_->level(w, 0)[256], 10000);
}

TEST_F(Wavetables, TriangleAlternatesItsHarmonicSignsAndPeaksAtAQuarterCycle) {
  const int16_t* t = set_->level(find("Triangle"), 0);
  EXPECT_EQ(t[512], 30000);
  EXPECT_EQ(t[1536], -30000);
  EXPECT_NEAR(t[256], 15000, 30);  // a straight line through zero
}

TEST_F(Wavetables, SparseSpectraRepeatTheirLevels) {
  const int organ = find("Organ 1"), glass = find("Glass");
  for (int j = 1; j <= 7; ++j) EXPECT_TRUE(sameLevels(organ, 0, j)) << j;
  EXPECT_FALSE(sameLevels(organ, 7, 8));
  for (int j = 1; j <= 5; ++j) EXPECT_TRUE(sameLevels(glass, 0, j)) << j;
  EXPECT_FALSE(sameLevels(glass, 5, 6));
}

TEST(WavetableBuild, RomWavesFollowTheClassicOnesWithTheirPhaseTurnedAQuarter) {
  // A ROM wave with phase 0 sounds as a cosine; phase −π/2 as a sine. An empty wave is silence.
  std::vector<SingleCycleWave> rom(3);
  rom[0] = {"Cosine", {1.0f}, {0.0f}};
  rom[1] = {"Sine Too", {0.0f, 0.5f}, {0.0f, static_cast<float>(-kPi / 2)}};
  rom[2] = {"Empty", {}, {}};
  std::vector<WaveSpectrum> spectra = classicSpectra();
  for (WaveSpectrum& s : romSpectra(rom)) spectra.push_back(std::move(s));
  WaveTableSet set;
  set.build(spectra);
  ASSERT_EQ(set.waveCount(), 19);
  EXPECT_EQ(set.classicCount(), 16);
  EXPECT_EQ(set.name(16), "Cosine");
  EXPECT_EQ(set.level(16, 0)[0], 30000);
  EXPECT_EQ(set.level(16, 0)[1024], -30000);
  EXPECT_EQ(set.level(17, 0)[0], 0);
  EXPECT_EQ(set.level(17, 0)[256], 30000);  // harmonic 2: a quarter cycle at n = 256
  EXPECT_EQ(set.level(17, 10)[256], 0);     // level 10 holds harmonic 1 only, here silent
  for (int j = 0; j < kWaveMipLevels; ++j) {
    auto [lo, hi] = extremes(set.level(18, j));
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 0);
  }
}

TEST(WavetableBuild, NonFiniteRomValuesAreSilencedNotSpread) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  std::vector<SingleCycleWave> rom(1);
  rom[0] = {"Damaged", {1.0f, nan, inf, 0.5f}, {0.0f, 0.0f, 0.0f, nan}};
  const WaveSpectrum s = romSpectra(rom)[0];
  EXPECT_EQ(s.amplitudes[2], 0.0);
  EXPECT_EQ(s.amplitudes[3], 0.0);
  EXPECT_DOUBLE_EQ(s.phases[4], kPi / 2);
  WaveTableSet set;
  set.build({s});
  auto [lo, hi] = extremes(set.level(0, 0));
  EXPECT_EQ(std::max(-lo, hi), 30000);
}

TEST(WavetableBuild, LevelsEqualTheSineSumOfTheirHarmonics) {
  // Direct evaluation of Σ amplitude·sin(2πhn/N + phase) against the transform's result, for
  // a ROM-style wave with arbitrary phases: level 0 (all 40 harmonics) and level 5 (1…32).
  SingleCycleWave wave{"Mixed", {}, {}};
  for (int h = 1; h <= 40; ++h) {
    wave.amplitudes.push_back(static_cast<float>(1.0 / (1 + (h * 7) % 5)));
    wave.phases.push_back(static_cast<float>(std::fmod(h * 2.3, 2 * kPi) - kPi));
  }
  const std::vector<SingleCycleWave> rom{wave};
  const WaveSpectrum spectrum = romSpectra(rom)[0];
  std::vector<int16_t> levels(kWaveMipLevels * kWaveTableStride);
  std::vector<double> scratch(2 * kWaveTableSize);
  renderWaveLevels(spectrum, levels.data(), scratch.data());
  auto direct = [&](int top, std::vector<double>& x) {
    x.assign(kWaveTableSize, 0.0);
    for (int n = 0; n < kWaveTableSize; ++n)
      for (int h = 1; h <= top; ++h)
        x[n] += spectrum.amplitudes[h] * std::sin(2 * kPi * h * n / kWaveTableSize + spectrum.phases[h]);
  };
  std::vector<double> full, band;
  direct(40, full);
  direct(32, band);
  double peak = 0;
  for (double v : full) peak = std::max(peak, std::fabs(v));
  for (int n = 0; n < kWaveTableSize; ++n) {
    ASSERT_NEAR(levels[n], full[n] / peak * 30000, 0.5 + 1e-6) << n;
    ASSERT_NEAR(levels[5 * kWaveTableStride + n], band[n] / peak * 30000, 0.5 + 1e-6) << n;
  }
}

TEST(WavetableBuild, TheListStopsAt128Waves) {
  std::vector<WaveSpectrum> spectra(kMaxWaves + 5, WaveSpectrum{"x", {0.0, 1.0}, {0.0, 0.0}});
  WaveTableSet set;
  set.build(spectra);
  EXPECT_EQ(set.waveCount(), kMaxWaves);
  EXPECT_EQ(set.level(kMaxWaves - 1, 10)[512], 30000);
}

TEST(WavetableBuild, BuildIfNeededAppendsTheLoadedRomsWaves) {
  // The development container built into the module holds a few waves; a private set built
  // after the ROM has loaded lists them after the classic waves, in ROM order.
  SoundRom& rom = SoundRom::instance();
  ASSERT_TRUE(rom.loadBuiltIn());
  const size_t romWaves = std::min<size_t>(rom.waves().size(), kMaxWaves - kClassicWaveCount);
  ASSERT_GT(romWaves, 0u);
  WaveTableSet set;
  set.buildIfNeeded();
  ASSERT_EQ(set.waveCount(), kClassicWaveCount + static_cast<int>(romWaves));
  EXPECT_EQ(set.classicCount(), kClassicWaveCount);
  for (size_t i = 0; i < romWaves; ++i) EXPECT_EQ(set.name(kClassicWaveCount + static_cast<int>(i)), rom.waves()[i].name);
  for (int w = kClassicWaveCount; w < set.waveCount(); ++w) {
    auto [lo, hi] = extremes(set.level(w, 0));
    EXPECT_EQ(std::max(-lo, hi), 30000) << set.name(w);
  }
}

TEST(WavetableBuild, ConcurrentCallersAllSeeTheCompleteSingletonSet) {
  // The singleton holds the classic waves and whatever ROM waves are loaded when it builds.
  const SoundRom& rom = SoundRom::instance();
  const int expected =
      kClassicWaveCount + (rom.isLoaded() ? static_cast<int>(std::min<size_t>(rom.waves().size(), 112)) : 0);
  std::vector<std::thread> threads;
  std::vector<int> counts(4, -1);
  std::vector<int16_t> peaks(4, 0);
  for (int i = 0; i < 4; ++i)
    threads.emplace_back([i, &counts, &peaks] {
      WaveTableSet& set = WaveTableSet::instance();
      set.buildIfNeeded();
      counts[static_cast<size_t>(i)] = set.waveCount();
      peaks[static_cast<size_t>(i)] = *std::max_element(set.level(3, 0), set.level(3, 0) + kWaveTableSize);
    });
  for (std::thread& t : threads) t.join();
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(counts[static_cast<size_t>(i)], expected);
    EXPECT_EQ(peaks[static_cast<size_t>(i)], 30000);
  }
  EXPECT_TRUE(WaveTableSet::instance().isBuilt());
}

}  // namespace
}  // namespace velkor
