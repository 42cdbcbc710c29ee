// MPE through the engine: the configuration message switches it on, member channels bend,
// press and shape their own notes only, and the master channel reaches every note.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include "engine/qz_engine.h"
#include "library/program_record.h"
#include "library/session.h"
#include "params/param_registry.h"
#include "params/param_rows.h"
#include "tests/engine/voices/sine_program.h"
#include "tests/support/listen.h"
#include "tests/support/signal_analysis.h"

namespace velkor {
namespace {

constexpr int kRate = 44100;
constexpr size_t kWindow = 32768;

// The peak of a Hann-windowed spectrum between lowHz and highHz: frequency (parabolic
// interpolation of the log magnitude) and magnitude.
struct Partial {
  double hz = 0.0;
  double magnitude = 0.0;
};

Partial partial(const std::vector<float>& x, double lowHz, double highHz) {
  std::vector<std::complex<double>> a(kWindow);
  const size_t start = x.size() - kWindow;
  for (size_t i = 0; i < kWindow; ++i) {
    const double w = 0.5 - 0.5 * std::cos(2.0 * M_PI * static_cast<double>(i) / kWindow);
    a[i] = w * x[start + i];
  }
  test::fft(a);
  const double binHz = static_cast<double>(kRate) / kWindow;
  size_t best = static_cast<size_t>(lowHz / binHz);
  for (size_t k = best; k <= static_cast<size_t>(highHz / binHz); ++k) {
    if (std::abs(a[k]) > std::abs(a[best])) best = k;
  }
  const double l = std::log(std::abs(a[best - 1])), c = std::log(std::abs(a[best])), r = std::log(std::abs(a[best + 1]));
  const double offset = 0.5 * (l - r) / (l - 2.0 * c + r);
  return {(static_cast<double>(best) + offset) * binHz, std::abs(a[best])};
}

class MpeTest : public testing::Test {
 protected:
  void SetUp() override {
    ProgramRecord p = sineProgram();
    setReal(p, layerRow(0, kLayerLev), 0.5f);  // two notes at full pressure stay below full scale
    setReal(p, kRowAtAmp, 0.5f);  // pressure 0 plays at half amplitude
    setReal(p, kRowBup, 2.0f);
    setReal(p, kRowBdn, 2.0f);
    engine.updateSampleRate(kRate);
    engine.replaceProgram(p);
  }

  // Renders seconds of audio with events at its start; returns the left channel.
  std::vector<float> render(double seconds, std::vector<MidiEvent> events = {}) {
    std::vector<float> left(static_cast<size_t>(seconds * kRate)), right(left.size());
    engine.processBlock(left.data(), right.data(), static_cast<int>(left.size()), events.data(),
                        static_cast<int>(events.size()), 120.0);
    test::keepForListening(left, right, kRate, std::to_string(++renders));
    return left;
  }

  static MidiEvent bend(int channel, double semitones, double range) {
    const int value = std::min(16383, static_cast<int>(std::lround(8192 + semitones / range * 8192)));
    return {0, static_cast<uint8_t>(0xE0 | channel), static_cast<uint8_t>(value & 0x7F), static_cast<uint8_t>(value >> 7)};
  }

  QzEngine engine{Session::shared()};
  int renders = 0;
};

TEST_F(MpeTest, MemberChannelsBendTheirOwnNotesAndTheMasterBendsAll) {
  // The configuration message: RPN 6 on channel 1, 15 member channels.
  render(0.01, {{0, 0xB0, 101, 0}, {0, 0xB0, 100, 6}, {0, 0xB0, 6, 15}});
  EXPECT_TRUE(engine.mpeEnabled.load());
  EXPECT_EQ(engine.mpeBendRange.load(), 48);
  render(0.05, {{0, 0x91, 60, 100}, {0, 0x92, 67, 100}});
  std::vector<float> x = render(1.0);
  EXPECT_NEAR(test::centsBetween(partial(x, 230, 300).hz, 261.6256), 0.0, 3.0);
  EXPECT_NEAR(test::centsBetween(partial(x, 350, 430).hz, 391.9954), 0.0, 3.0);

  // Channel 2 up three semitones, channel 3 down two: the partials move apart.
  x = render(1.0, {bend(1, 3.0, 48.0), bend(2, -2.0, 48.0)});
  EXPECT_NEAR(test::centsBetween(partial(x, 230, 330).hz, 311.1270), 0.0, 3.0);
  EXPECT_NEAR(test::centsBetween(partial(x, 330, 430).hz, 349.2282), 0.0, 3.0);

  // The master channel's bend (the program's range, 2 semitones up) reaches both.
  x = render(1.0, {bend(0, 2.0, 2.0)});
  EXPECT_NEAR(test::centsBetween(partial(x, 320, 370).hz, 349.2282), 0.0, 3.0);
  EXPECT_NEAR(test::centsBetween(partial(x, 370, 420).hz, 391.9954), 0.0, 3.0);

  // A note started on a bent channel starts bent; RPN 0 on a member channel sets the range.
  render(0.05, {{0, 0x81, 60, 0}, {0, 0x82, 67, 0}, {0, 0xB0, 123, 0}, {0, 0xE0, 0, 64}});
  render(0.5);
  render(0.01, {{0, 0xB3, 101, 0}, {0, 0xB3, 100, 0}, {0, 0xB3, 6, 12}, bend(3, 12.0, 12.0)});
  EXPECT_EQ(engine.mpeBendRange.load(), 12);
  x = render(1.0, {{0, 0x93, 57, 100}});
  EXPECT_NEAR(test::centsBetween(partial(x, 400, 480).hz, 440.0), 0.0, 3.0);
}

TEST_F(MpeTest, PressureOnOneMemberChannelChangesOnlyItsNote) {
  engine.setMpe(true, 15, 48);
  render(0.05, {{0, 0x91, 60, 100}, {0, 0x92, 67, 100}});
  std::vector<float> x = render(1.0);
  const Partial pressed = partial(x, 230, 300), other = partial(x, 350, 430);
  for (int value : {32, 64, 96, 127}) {
    x = render(1.0, {{0, 0xD1, static_cast<uint8_t>(value), 0}});
    const double gain = partial(x, 230, 300).magnitude / pressed.magnitude;
    EXPECT_NEAR(gain, 1.0 + value / 127.0, 0.02) << "pressure " << value;  // 0.5 + p/2 against 0.5
    EXPECT_NEAR(partial(x, 350, 430).magnitude / other.magnitude, 1.0, 0.01) << "pressure " << value;
  }
  // Without MPE a channel's pressure reaches every note again (the pressed one keeps its own).
  engine.setMpe(false, 15, 48);
  x = render(1.0, {{0, 0xD2, 127, 0}});
  EXPECT_NEAR(partial(x, 350, 430).magnitude / other.magnitude, 2.0, 0.04);
}

}  // namespace
}  // namespace velkor
