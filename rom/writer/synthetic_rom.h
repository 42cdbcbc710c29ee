// Deterministic synthetic sound sets for the writer: banks of decaying tones and noise bursts,
// headers that cut them into sounds, keymaps with velocity zones, and harmonic waves. Used for
// the development container built into the plug-in until the factory set is supplied, and by
// the tests, benchmarks and fuzz seeds.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "rom/writer/rom_writer.h"

namespace velkor {

struct SyntheticRomShape {
  std::vector<uint32_t> twelveBitBanks;   // sample count of each 12-bit bank
  std::vector<uint32_t> sixteenBitBanks;  // sample count of each 16-bit bank (after the 12-bit ones)
  int sampleHeaders = 8;
  std::array<int, kMaxZones> keymapsByZoneCount{};  // [z − 1] = keymaps with z zones
  int skipped = 1;
  int waves = 2;
  int harmonics = 64;  // per wave
  uint32_t seed = 1;
};

// The size of the factory set: 13 banks (ten of 1,048,576 twelve-bit samples, three sixteen-bit),
// 4,427 headers, 449 keymaps (394/19/29/6/1 by zone count), 22 skipped records, 100 waves.
SyntheticRomShape factorySizedRomShape();

// A small set: three short banks, 40 headers, keymaps with every zone count, a few waves.
SyntheticRomShape smallRomShape();

RomImage makeSyntheticRom(const SyntheticRomShape& shape);

}  // namespace velkor
