// The shared test helpers checked against what they must find: the FFT and the frequency and
// peak measurements on known signals, temporary folders and homes, and the listening WAV.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "library/wav_import.h"
#include "tests/support/listen.h"
#include "tests/support/signal_analysis.h"
#include "tests/support/temp_folder.h"

namespace velkor::test {
namespace {

// cyclesPerSample is the frequency divided by the rate: 1000/48000 gives 48 samples per cycle.
std::vector<double> sine(size_t n, double cyclesPerSample, double amplitude) {
  std::vector<double> x(n);
  for (size_t i = 0; i < n; ++i)
    x[i] = amplitude * std::sin(2.0 * std::numbers::pi * cyclesPerSample * static_cast<double>(i));
  return x;
}

TEST(SignalHelpers, FftPutsABinCentredSineInItsBinAndMatchesTheDirectSum) {
  constexpr size_t kN = 256;
  // Ten whole cycles in 256 samples put all the energy in bins 10 and 246 with no leakage, each
  // with magnitude N·A/2 = 128.
  const std::vector<double> x = sine(kN, 10.0 / kN, 1.0);
  std::vector<std::complex<double>> a(x.begin(), x.end());
  fft(a);
  EXPECT_NEAR(std::abs(a[10]), kN / 2.0, 1e-9);
  EXPECT_NEAR(std::abs(a[kN - 10]), kN / 2.0, 1e-9);
  for (size_t k = 0; k < kN; ++k) {
    if (k == 10 || k == kN - 10) continue;
    EXPECT_LT(std::abs(a[k]), 1e-9) << k;
  }
  // An arbitrary signal: every bin equals the DFT's direct sum.
  std::vector<std::complex<double>> b(16), direct(16);
  // The imaginary parts make the input complex, so the spectrum has no conjugate symmetry and each
  // of the 16 bins is checked on its own.
  for (size_t i = 0; i < 16; ++i) b[i] = {std::cos(0.7 * i * i), 0.3 * static_cast<double>(i % 5)};
  for (size_t k = 0; k < 16; ++k) {
    for (size_t i = 0; i < 16; ++i)
      direct[k] += b[i] * std::polar(1.0, -2.0 * std::numbers::pi * k * i / 16.0);
  }
  fft(b);
  for (size_t k = 0; k < 16; ++k) EXPECT_LT(std::abs(b[k] - direct[k]), 1e-9) << k;
}

TEST(SignalHelpers, FrequencyPeakAndSpurOfKnownSignals) {
  const double rate = 48000.0;
  // 16384 samples of a 48-sample period give about 341 rising crossings for the line fit.
  std::vector<double> x = sine(1 << 14, 1000.0 / rate, 0.5);
  EXPECT_NEAR(measureFrequency(x, rate), 1000.0, 0.01);
  // A pair's peak is the larger of its two channel peaks, so two copies of one channel give that
  // channel's peak.
  EXPECT_DOUBLE_EQ(peak(x), peak(x, x));
  EXPECT_NEAR(peak(x), 0.5, 1e-3);
  // The floats are widened to double, and 0.75 and 0.5 are exact in float, so exact equality
  // holds.
  EXPECT_EQ(peak(std::vector<float>{0.25f, -0.75f, 0.5f}), 0.75);
  EXPECT_EQ(peak(std::vector<float>{0.25f}, std::vector<float>{-0.5f}), 0.5);
  EXPECT_NEAR(centsBetween(2.0 * 440.0, 440.0), 1200.0, 1e-9);

  // A second tone 40 dB down at 5 kHz is the strongest spur.
  const std::vector<double> spur = sine(x.size(), 5000.0 / rate, 0.005);
  for (size_t i = 0; i < x.size(); ++i) x[i] += spur[i];
  // 16384 is already a power of two, so the analysis uses every sample with bins of 48000/16384 ≈
  // 2.93 Hz. 5 kHz lies about 1365 bins above the tone, far outside its ±6-bin lobe.
  const SpectrumPeaks p = strongestSpur(x, rate);
  EXPECT_NEAR(p.toneHz, 1000.0, rate / 16384);
  EXPECT_NEAR(p.spurHz, 5000.0, rate / 16384);
  EXPECT_NEAR(p.spurDb, -40.0, 0.5);
}

TEST(TempFolders, FolderIsFreshAndGoesWithEverythingInIt) {
  std::filesystem::path kept;
  {
    // Both folders use the same tag, but mkdtemp fills the XXXXXX part differently, so their paths
    // still differ.
    TempFolder a("support"), b("support");
    EXPECT_NE(a.path(), b.path());
    EXPECT_TRUE(std::filesystem::is_empty(a.path()));
    std::filesystem::create_directories(a.path() / "sub" / "deeper");
    writeFile(a.file("sub/deeper/x.bin"), Bytes{1, 2, 3});
    // removeTree walks with FTW_PHYS, so only the link is deleted; the check below confirms the
    // root still exists.
    std::filesystem::create_symlink("/", a.path() / "link");  // removed, never followed
    kept = a.path();
  }
  EXPECT_FALSE(std::filesystem::exists(kept));
  EXPECT_TRUE(std::filesystem::exists("/"));
}

TEST(TempFolders, ScopedHomeRestoresBothVariables) {
  // test_home.cpp sets both variables before main, so neither getenv call returns null here.
  const std::string home = std::getenv("HOME"), config = std::getenv("XDG_CONFIG_HOME");
  {
    TempFolder folder("support");
    ScopedHome scoped(folder.path().string());
    EXPECT_EQ(std::getenv("HOME"), folder.path().string());
    EXPECT_EQ(std::getenv("XDG_CONFIG_HOME"), folder.path().string() + "/.config");
  }
  EXPECT_EQ(std::getenv("HOME"), home);
  EXPECT_EQ(std::getenv("XDG_CONFIG_HOME"), config);
}

// The listening file is a float WAV that the product's own WAV import reads back, named after
// the test; without VELKOR_TEST_WAV nothing is written.
TEST(ListeningWav, WritesAFloatWavNamedAfterTheTestOnlyWhenAsked) {
  TempFolder folder("support");
  const std::vector<double> x = sine(4800, 441.0 / 48000.0, 0.5);
  unsetenv("VELKOR_TEST_WAV");
  keepForListening(x, 48000.0);
  // With the variable unset, the folder must stay empty.
  EXPECT_TRUE(std::filesystem::is_empty(folder.path()));

  setenv("VELKOR_TEST_WAV", folder.path().c_str(), 1);
  keepForListening(x, 48000.0, "tone");
  std::vector<int32_t> q23(x.size());
  for (size_t i = 0; i < x.size(); ++i)
    q23[i] = static_cast<int32_t>(std::lround(x[i] * (1 << 23)));
  keepForListening(q23, q23, 48000.0, "q23", 1 << 23);
  unsetenv("VELKOR_TEST_WAV");

  std::string error;
  // Each name is the suite and test name, a dash, then the tag given to keepForListening.
  for (const char* name : {"ListeningWav.WritesAFloatWavNamedAfterTheTestOnlyWhenAsked-tone.wav",
                           "ListeningWav.WritesAFloatWavNamedAfterTheTestOnlyWhenAsked-q23.wav"}) {
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(readFileBytes(folder.file(name), bytes)) << name;
    WavSample sample;
    ASSERT_TRUE(parseWav(bytes.data(), bytes.size(), sample, &error)) << name << ": " << error;
    EXPECT_EQ(sample.sampleRate, 48000.0f);
    ASSERT_EQ(sample.frameCount, 4800);
    // The import's first copy is compared with x on a 32767 scale, at every 97th sample, within
    // 1.5 units.
    for (size_t i = 0; i < x.size(); i += 97)
      EXPECT_NEAR(sample.copies[0][i], x[i] * 32767.0, 1.5) << name << " " << i;
  }
}

}  // namespace
}  // namespace velkor::test
