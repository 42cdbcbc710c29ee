// Synthetic sound sets: realistic enough for the coder (tones with decays and noise, not
// silence), cheap to make, and identical on every run for a given shape and seed.
#include "rom/writer/synthetic_rom.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

namespace velkor {
namespace {

// xorshift32: small, fast and the same everywhere.
class Random {
 public:
  explicit Random(uint32_t seed) : state_(seed ? seed : 0x9E3779B9u) {}
  uint32_t next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_;
  }
  // Uniform in [lo, hi).
  double uniform(double lo, double hi) { return lo + (hi - lo) * (next() >> 8) * (1.0 / 16777216.0); }
  uint32_t below(uint32_t n) { return n ? next() % n : 0; }

 private:
  uint32_t state_;
};

// Fills a bank with sounds back to back: mostly decaying harmonic tones, some noise bursts,
// each with a short attack and an exponential decay.
std::vector<int16_t> makeBankAudio(uint32_t length, Random& random) {
  std::vector<int16_t> samples(length, 0);
  const double twoPi = 2.0 * std::numbers::pi;
  uint32_t pos = 0;
  while (pos < length) {
    const uint32_t soundLength = std::min<uint32_t>(length - pos, 8192 + random.below(57344));
    const bool noise = random.below(3) == 0;
    const double amplitude = random.uniform(3000.0, 26000.0);
    const double decay = std::exp(-random.uniform(2.0, 9.0) / soundLength);
    const double frequency = random.uniform(0.002, 0.05);  // cycles per sample
    const int partials = 1 + static_cast<int>(random.below(5));
    double envelope = 1.0;
    double lowpass = 0.0;
    for (uint32_t i = 0; i < soundLength; ++i) {
      const double attack = std::min(1.0, i / 200.0);
      double value = 0.0;
      if (noise) {
        lowpass += 0.6 * (random.uniform(-1.0, 1.0) - lowpass);
        value = lowpass * 1.5;
      } else {
        for (int p = 1; p <= partials; ++p) value += std::sin(twoPi * frequency * p * i) / p;
        value = value * 0.6 + random.uniform(-0.3, 0.3);
      }
      const double sample = std::clamp(amplitude * attack * envelope * value, -32768.0, 32767.0);
      samples[pos + i] = static_cast<int16_t>(std::lround(sample));
      envelope *= decay;
    }
    pos += soundLength;
  }
  return samples;
}

}  // namespace

SyntheticRomShape factorySizedRomShape() {
  SyntheticRomShape shape;
  shape.twelveBitBanks.assign(10, 1048576);
  shape.sixteenBitBanks = {1310720, 1048576, 1048576};
  shape.sampleHeaders = 4427;
  shape.keymapsByZoneCount = {394, 19, 29, 6, 1};
  shape.skipped = 22;
  shape.waves = 100;
  shape.harmonics = 256;
  shape.seed = 2024;
  return shape;
}

SyntheticRomShape smallRomShape() {
  SyntheticRomShape shape;
  shape.twelveBitBanks = {65536, 40000};
  shape.sixteenBitBanks = {32768};
  shape.sampleHeaders = 40;
  shape.keymapsByZoneCount = {4, 1, 1, 1, 1};
  shape.skipped = 2;
  shape.waves = 8;
  shape.harmonics = 128;
  shape.seed = 7;
  return shape;
}

RomImage makeSyntheticRom(const SyntheticRomShape& shape) {
  Random random(shape.seed);
  RomImage image;
  const float twelveBitRates[2] = {25062.0f, 30075.0f};
  const float sixteenBitRates[3] = {44100.0f, 25062.0f, 30075.0f};
  for (size_t b = 0; b < shape.twelveBitBanks.size(); ++b)
    image.banks.push_back({makeBankAudio(shape.twelveBitBanks[b], random), false, twelveBitRates[b % 2]});
  for (size_t b = 0; b < shape.sixteenBitBanks.size(); ++b)
    image.banks.push_back({makeBankAudio(shape.sixteenBitBanks[b], random), true, sixteenBitRates[b % 3]});

  // Headers cut sounds of 2,000–40,000 frames; about a third loop over their second half.
  for (int i = 0; i < shape.sampleHeaders && !image.banks.empty(); ++i) {
    SampleHeader h;
    h.bank = static_cast<uint8_t>(i % static_cast<int>(image.banks.size()));
    const uint32_t bankLength = static_cast<uint32_t>(image.banks[h.bank].samples.size());
    const uint32_t length = std::min<uint32_t>(bankLength, 2000 + random.below(38000));
    h.start = random.below(bankLength - length + 1);
    h.end = h.start + length;
    h.loops = random.below(3) == 0 ? 1 : 0;
    h.loopStart = h.loops ? h.start + length / 2 : h.end;
    h.rootCents = static_cast<int16_t>(3600 + 100 * random.below(49));
    image.sampleHeaders.push_back(h);
  }

  // Keymaps spread a run of headers over the keyboard, one run per zone.
  const int headerCount = std::max(shape.sampleHeaders, 1);
  int number = 0;
  for (int zones = 1; zones <= kMaxZones; ++zones) {
    for (int i = 0; i < shape.keymapsByZoneCount[zones - 1]; ++i) {
      Keymap keymap;
      keymap.name = "Keymap " + std::to_string(++number);
      keymap.zoneCount = zones;
      keymap.zones.resize(static_cast<size_t>(zones));
      for (auto& zone : keymap.zones) {
        const int first = static_cast<int>(random.below(static_cast<uint32_t>(headerCount)));
        const int span = 1 + static_cast<int>(random.below(12));
        for (int key = 0; key < 128; ++key) zone[key] = static_cast<int16_t>((first + key / (128 / span + 1)) % headerCount);
      }
      image.keymaps.push_back(std::move(keymap));
    }
  }

  for (int i = 0; i < shape.skipped; ++i) {
    RomSkippedRecord record;
    record.name = "Shape " + std::to_string(i + 1);
    for (size_t j = 0; j < record.values.size(); ++j)
      record.values[j] = static_cast<int16_t>(std::lround(32767.0 * std::sin(2.0 * std::numbers::pi * j * (i + 1) / 256.0)));
    image.skipped.push_back(record);
  }

  // Waves: harmonic spectra with a random slope and random phases, largest amplitude 1.
  for (int i = 0; i < shape.waves; ++i) {
    SingleCycleWave wave;
    wave.name = "Wave " + std::to_string(i + 1);
    const double slope = random.uniform(0.5, 2.0);
    for (int h = 1; h <= shape.harmonics; ++h) {
      wave.amplitudes.push_back(static_cast<float>(std::pow(static_cast<double>(h), -slope)));
      wave.phases.push_back(static_cast<float>(random.uniform(-std::numbers::pi, std::numbers::pi)));
    }
    image.waves.push_back(std::move(wave));
  }
  return image;
}

}  // namespace velkor
