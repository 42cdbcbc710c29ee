// Writes sound ROM containers ("QZD1"–"QZD4") for the build, the tools and the tests.
// Not part of the plug-in: the plug-in only reads containers (rom/sound_rom.h).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "rom/sound_rom.h"

namespace velkor {

// One bank of mono samples. A 12-bit bank keeps the top 12 bits of each sample: the writer
// rounds to the nearest multiple of 16 (limited to 32752), so samples that are already
// multiples of 16 come back exactly. A 16-bit bank comes back exactly in every version
// except 2, which packs every bank as 12-bit.
struct RomBank {
  std::vector<int16_t> samples;  // an odd count is padded with one 0 (the format needs it even)
  bool sixteenBit = false;
  float sampleRate = kRomDefaultRate;
};

// A record of the skipped table: a 16-byte name and 256 signed 16-bit values.
struct RomSkippedRecord {
  std::string name;
  std::array<int16_t, 256> values{};
};

// Everything a container holds.
struct RomImage {
  std::vector<RomBank> banks;  // at most 16
  std::vector<SampleHeader> sampleHeaders;
  std::vector<Keymap> keymaps;  // versions 1–3 store zone 0 only
  std::vector<RomSkippedRecord> skipped;
  std::vector<SingleCycleWave> waves;  // written as a "CYC1" table when writeWaveTable is set
  bool writeWaveTable = true;
  // Versions 1 and 2 have no rate field per bank; they carry the rates in a "RAT1" table.
  bool writeRateTable = true;
};

// Writes `image` as a container of format `version` (1–4) into `out`. Returns false with a
// message in `error` when the image cannot be stored (version, bank count or size, names,
// counts, wave length).
bool writeSoundRom(const RomImage& image, int version, std::vector<uint8_t>& out,
                   std::string& error);

// The version-4 predictive code of one bank's values (12-bit values for a 12-bit bank,
// samples for a 16-bit bank): for each block of 4096 values the predictor order (0–3) and
// Rice parameter k with the fewest bits, the silent-block code for all-zero blocks and the
// 24-bit escape where a residual needs it. Returns the code bytes (without the length field).
std::vector<uint8_t> encodePredictive(const std::vector<int32_t>& values);

// Writes bits most-significant first, as the version-4 decoder reads them. Public so that
// tests can hand-make streams the encoder would never choose.
class BitWriter {
 public:
  // Appends the low `bits` bits of value (0–32), the highest first.
  void put(uint32_t value, int bits) {
    if (bits == 0) return;
    pending_ = (pending_ << bits) | (value & (bits == 32 ? 0xFFFFFFFFu : (1u << bits) - 1u));
    pendingBits_ += bits;
    while (pendingBits_ >= 8) {
      pendingBits_ -= 8;
      bytes_.push_back(static_cast<uint8_t>(pending_ >> pendingBits_));
    }
  }
  void putBit(uint32_t bit) { put(bit & 1u, 1); }
  // Pads the last byte with 0-bits and returns the bytes.
  std::vector<uint8_t> finish() {
    if (pendingBits_ > 0) put(0, 8 - pendingBits_);
    return std::move(bytes_);
  }
  size_t bitCount() const { return bytes_.size() * 8 + static_cast<size_t>(pendingBits_); }

 private:
  std::vector<uint8_t> bytes_;
  uint64_t pending_ = 0;
  int pendingBits_ = 0;
};

}  // namespace velkor
