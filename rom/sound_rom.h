// The sound ROM: sample banks (with half- and quarter-rate copies), sample headers, keymaps
// and single-cycle waves, parsed once per process from a "QZD1"–"QZD4" container and then
// only read, by the voices, the wavetable builder and the editor, without locks.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "rom/sample_block.h"

namespace velkor {

// 16 bytes, identical in the container and in memory (little-endian host).
struct SampleHeader {
  uint8_t bank = 0;
  uint8_t loops = 0;       // 1 = loops from loopStart to end; 0 = one-shot
  int16_t rootCents = 0;   // recorded pitch as MIDI note × 100
  uint32_t start = 0;      // first frame in the bank
  uint32_t loopStart = 0;  // not validated by the loader
  uint32_t end = 1;        // one past the last frame
};
static_assert(sizeof(SampleHeader) == 16, "SampleHeader must match the container record");

// A keymap: for each velocity zone (zone 0 = loudest) a sample header index per MIDI key.
struct Keymap {
  std::string name;  // at most 15 characters
  int32_t zoneCount = 1;
  std::vector<std::array<int16_t, 128>> zones;  // zoneCount entries
};

// One single-cycle spectrum: amplitude and phase (radians) of harmonics 1…n, n ≤ 4096.
struct SingleCycleWave {
  std::string name;  // at most 15 characters
  std::vector<float> amplitudes;
  std::vector<float> phases;
};

inline constexpr int kRomMaxBanks = 16;
inline constexpr int kRomLevels = 3;  // level 0 as stored, 1 = half rate, 2 = quarter rate
inline constexpr float kRomDefaultRate = 30075.0f;
inline constexpr int kMaxZones = 5;

// Velocity thresholds by zone count, zone 0 first: a note with velocity ≥ threshold i stays in
// zone i. Rows 0 and 1 are unused (a keymap with one zone always plays zone 0).
inline constexpr int kZoneThresholds[kMaxZones + 1][kMaxZones - 1] = {
    {0, 0, 0, 0},
    {0, 0, 0, 0},
    {90, 0, 0, 0},
    {100, 64, 0, 0},
    {108, 84, 56, 0},
    {112, 92, 72, 48},
};

// The 31 half-band taps in Q16 (n = −15…15, sum 65536), computed once per process.
const std::array<int32_t, 31>& halfbandTapsQ16();

// Half-band low-pass and drop every second sample: floor(L/2) outputs for L inputs.
// Works on any 16-bit sample data (ROM banks, imported WAV data).
std::vector<int16_t> decimateByTwo(std::span<const int16_t> input);
// The same into out, which holds input.size() / 2 samples.
void decimateByTwo(std::span<const int16_t> input, std::span<int16_t> out);

class SoundRom {
 public:
  SoundRom();

  // The module's one ROM, created empty under a one-time guard on first use.
  static SoundRom& instance();

  // Parses a container (the caller keeps the bytes). Returns true at once when already loaded.
  // On rejection the ROM stays empty; failedRule (if given) receives a short text naming the rule.
  bool parse(const uint8_t* data, size_t size, const std::string& sourceName,
             std::string* failedRule = nullptr);

  // parse() over the container linked into the module, with source name "(built-in)".
  bool loadBuiltIn();

  // Zone for a note velocity: zone 0 for the loudest notes, zoneCount − 1 for the softest.
  static int zoneMap(const Keymap& keymap, int velocity);

  bool isLoaded() const { return loaded_; }
  const std::string& sourceName() const { return sourceName_; }
  int bankCount() const { return bankCount_; }
  // Samples of a bank at level 0 (as stored), 1 (half rate) or 2 (quarter rate);
  // empty for a level or bank out of range.
  std::span<const int16_t> bankSamples(int level, int bank) const;
  // Rate in Hz of a bank at level 0 (level n runs at rate / 2^n).
  float bankRate(int bank) const;
  // Bit depth of a bank as stored: 12 (packed or coded 12-bit values, scaled by 16) or 16.
  int bankBits(int bank) const;
  const std::vector<SampleHeader>& sampleHeaders() const { return sampleHeaders_; }
  const std::vector<Keymap>& keymaps() const { return keymaps_; }
  const std::vector<SingleCycleWave>& waves() const { return waves_; }
  // Number of records in the container's skipped table (stepped over; only its length matters).
  uint32_t skippedCount() const { return skippedCount_; }
  // Format version (1–4) of the loaded container, 0 while empty.
  int version() const { return version_; }

 private:
  bool reject(const char* rule, std::string* failedRule);

  std::string sourceName_;
  // Every bank at every level lives in one block; banks_ are views into it.
  SampleBlock sampleStorage_;
  std::array<std::array<std::span<int16_t>, kRomMaxBanks>, kRomLevels> banks_{};
  int32_t bankCount_ = 0;
  std::array<float, kRomMaxBanks> bankRates_;
  std::array<uint8_t, kRomMaxBanks> bankBits_{};
  std::vector<SampleHeader> sampleHeaders_;
  std::vector<Keymap> keymaps_;
  std::vector<SingleCycleWave> waves_;
  bool loaded_ = false;
  uint32_t skippedCount_ = 0;
  int version_ = 0;
};

}  // namespace velkor
