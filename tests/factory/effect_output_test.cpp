// The effect chain heard through the engine with programs: every FX1 type and EQ setting lets
// the output fall quiet after the last note, and the EQ's low band moves the lows by its row.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/factory/program_player.h"

namespace velkor {
namespace {

double rms(const std::vector<float>& x, double from, double to) {
  double sum = 0.0;
  const auto a = static_cast<size_t>(ProgramPlayer::frame(from)), b = static_cast<size_t>(ProgramPlayer::frame(to));
  for (size_t i = a; i < b; ++i) sum += static_cast<double>(x[i]) * x[i];
  return std::sqrt(sum / static_cast<double>(b - a));
}

// A limit cycle or a constant offset in any stage would hold the output up for good: hosts
// waiting for silence (tail-based bounces, sleep on silence) would never see it.
TEST(EffectOutput, EveryFx1TypeAndEqSettingFallsBelowMinus90DbfsAfterTheLastNote) {
  constexpr double kLastOff = 0.6;
  constexpr double kTailLimit = 20.0;
  constexpr double kQuietRun = 0.5;  // the output must stay quiet this long
  const double quiet = std::pow(10.0, -90.0 / 20.0);
  struct Case {
    int fx1;
    float low, mid, midFreq, high;
  };
  std::vector<Case> cases;
  for (int fx1 = 1; fx1 <= 10; ++fx1) cases.push_back({fx1, 12.0f, -12.0f, 200.0f, 12.0f});
  cases.push_back({8, -12.0f, 12.0f, 200.0f, -12.0f});
  cases.push_back({8, 0.0f, 6.0f, 6000.0f, 0.0f});
  cases.push_back({0, -12.0f, 12.0f, 200.0f, -12.0f});
  cases.push_back({0, 3.0f, 0.0f, 1200.0f, 0.0f});
  cases.push_back({0, -0.5f, -3.0f, 6000.0f, 0.0f});
  for (const Case& c : cases) {
    ProgramRecord program = factoryProgram("Finger Bass Sub");
    setReal(program, kRowFx1T, static_cast<float>(c.fx1));
    setReal(program, kRowFx1A, 0.6f);
    setReal(program, kRowFx1B, 0.6f);
    setReal(program, kRowFx1C, 0.5f);
    setReal(program, kRowFx1M, 1.0f);
    setReal(program, kRowEqL, c.low);
    setReal(program, kRowEqM, c.mid);
    setReal(program, kRowEqMf, c.midFreq);
    setReal(program, kRowEqH, c.high);
    ProgramPlayer player(program);
    player.play({{0.0, kLastOff, 28}, {0.0, kLastOff, 40}});
    player.renderFor(kLastOff);
    size_t lastLoud = player.left.size();
    while (player.left.size() < static_cast<size_t>(ProgramPlayer::frame(kLastOff + kTailLimit)) &&
           player.left.size() - lastLoud < static_cast<size_t>(ProgramPlayer::frame(kQuietRun))) {
      const size_t from = player.left.size();
      player.renderBlock();
      for (size_t i = from; i < player.left.size(); ++i) {
        if (std::max(std::fabs(player.left[i]), std::fabs(player.right[i])) > quiet) lastLoud = i + 1;
      }
    }
    const double tail = static_cast<double>(lastLoud) / kPlayerRate - kLastOff;
    EXPECT_LT(tail, kTailLimit - kQuietRun) << "FX1 " << c.fx1 << ", EQ " << c.low << "/" << c.mid << "@"
                                            << c.midFreq << "/" << c.high;
  }
}

// The low shelf (110 Hz, slope 1) measured on a quiet sine (clear of the limiter) against the
// same render with the band at 0 dB: within half a decibel of its setting at 60 Hz up to ±4 dB;
// larger settings reach their full gain an octave lower (at 60 Hz a ±12 dB shelf gives
// ±10.7 dB by its design).
TEST(EffectOutput, EqLowMovesTheLowsByItsSetting) {
  const struct {
    float low;
    int key;  // B1 61.7 Hz, B0 30.9 Hz
  } cases[] = {{4.0f, 35}, {2.0f, 35}, {-2.0f, 35}, {-4.0f, 35}, {12.0f, 23}, {-12.0f, 23}};
  const auto level = [](float low, int key) {
    ProgramRecord program = sineProgram();
    setReal(program, kRowEqL, low);
    setReal(program, layerRow(0, kLayerLev), 0.1f);
    ProgramPlayer player(program);
    player.play({{0.0, 1.0, key}});
    player.renderFor(1.0);
    return rms(player.left, 0.4, 0.9);
  };
  for (const auto& c : cases) {
    const double gainDb = 20.0 * std::log10(level(c.low, c.key) / level(0.0f, c.key));
    EXPECT_NEAR(gainDb, c.low, 0.5) << "eql " << c.low << " on key " << c.key;
    std::printf("eql %+.0f dB on key %d: %+.2f dB\n", c.low, c.key, gainDb);
  }
}

}  // namespace
}  // namespace velkor
