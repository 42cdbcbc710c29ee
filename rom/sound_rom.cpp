// Parsing of the sound ROM container. Every count read from the container is checked against
// the bytes that remain before anything is allocated; invalid headers and keymap entries are
// neutralised rather than rejected, so every index a voice follows stays in range.
#include "rom/sound_rom.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <mutex>

#include "rom/builtin_rom.h"
#include "dsp/parallel_tasks.h"
#include "rom/predictive_code.h"

namespace velkor {
namespace {

// Sample headers are copied straight from the container's little-endian records.
static_assert(std::endian::native == std::endian::little);

constexpr uint32_t kMaxSampleCount = 0x800000;
constexpr uint32_t kMaxSampleHeaders = 99999;
constexpr uint32_t kMaxKeymaps = 9999;
constexpr uint32_t kMaxWaves = 999;
constexpr uint32_t kMaxHarmonics = 4096;
constexpr size_t kNameBytes = 16;
constexpr size_t kKeymapReservedBytes = 8;
constexpr size_t kZoneBytes = 128 * 2;
constexpr size_t kSkippedRecordBytes = 528;

// Little-endian reads with bounds checks; a failed read leaves the position unchanged.
class ByteReader {
 public:
  ByteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  size_t remaining() const { return size_ - pos_; }
  size_t position() const { return pos_; }
  const uint8_t* here() const { return data_ + pos_; }
  bool fits(uint64_t bytes) const { return bytes <= remaining(); }
  void skip(size_t bytes) { pos_ += bytes; }

  bool u32(uint32_t& value) {
    if (!fits(4)) return false;
    value = load32(data_ + pos_);
    pos_ += 4;
    return true;
  }
  bool f32(float& value) {
    uint32_t bits;
    if (!u32(bits)) return false;
    value = std::bit_cast<float>(bits);
    return true;
  }
  bool tag(const char (&text)[5]) {
    if (!fits(4) || std::memcmp(data_ + pos_, text, 4) != 0) return false;
    pos_ += 4;
    return true;
  }
  // A 16-byte NUL-padded name; the 16th byte always counts as NUL.
  bool name(std::string& out) {
    if (!fits(kNameBytes)) return false;
    const char* text = reinterpret_cast<const char*>(data_ + pos_);
    out.assign(text, strnlen(text, kNameBytes - 1));
    pos_ += kNameBytes;
    return true;
  }

  static uint32_t load32(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

// Packed 12-bit groups: b0 b1 b2 → (b0 | (b1 & 0x0F) << 8, b1 >> 4 | b2 << 4), sign-extended
// and scaled by 16.
void unpackTwelveBit(const uint8_t* in, size_t sampleCount, int16_t* out) {
  for (size_t i = 0; i < sampleCount / 2; ++i, in += 3) {
    const int32_t first = in[0] | (in[1] & 0x0F) << 8;
    const int32_t second = in[1] >> 4 | in[2] << 4;
    out[2 * i] = static_cast<int16_t>(((first ^ 0x800) - 0x800) * 16);
    out[2 * i + 1] = static_cast<int16_t>(((second ^ 0x800) - 0x800) * 16);
  }
}

void readSixteenBit(const uint8_t* in, size_t sampleCount, int16_t* out) {
  for (size_t i = 0; i < sampleCount; ++i)
    out[i] = static_cast<int16_t>(static_cast<uint16_t>(in[2 * i] | in[2 * i + 1] << 8));
}

// A bank's record: where its code lies in the container and what it decodes to.
struct BankCode {
  const uint8_t* data = nullptr;
  uint32_t sampleCount = 0;
  uint32_t codeLength = 0;
  bool sixteenBit = true;
};
using BankCodes = std::array<BankCode, kRomMaxBanks>;
using BankViews = std::array<std::array<std::span<int16_t>, kRomMaxBanks>, kRomLevels>;

// Each section reader below returns nullptr on success, else the rule the container breaks.

// The bank records: sizes, formats and rates are checked, the code is only located.
const char* readBankRecords(ByteReader& in, int version, uint32_t bankCount, BankCodes& codes,
                            std::array<float, kRomMaxBanks>& rates, std::array<uint8_t, kRomMaxBanks>& bits) {
  for (uint32_t b = 0; b < bankCount; ++b) {
    uint32_t sampleCount = 0, format = 0, codeLength = 0;
    float rate = kRomDefaultRate;
    if (!in.u32(sampleCount)) return "bank record is cut short";
    if (version >= 3 && !(in.u32(format) && in.f32(rate))) return "bank record is cut short";
    if (sampleCount % 2 != 0) return "bank sample count is odd";
    if (sampleCount > kMaxSampleCount) return "bank sample count above 8388608";
    const bool sixteenBit = version == 1 || (version >= 3 && (format & 0xFF) == 1);
    uint64_t dataBytes = 0;
    if (version == 4) {
      if (!in.u32(codeLength)) return "bank record is cut short";
      dataBytes = codeLength;
    } else {
      dataBytes = sixteenBit ? uint64_t{sampleCount} * 2 : uint64_t{sampleCount} / 2 * 3;
    }
    if (!in.fits(dataBytes)) return "bank sample data does not fit in the container";
    if (version >= 3) rates[b] = rate;
    bits[b] = sixteenBit ? 16 : 12;
    codes[b] = {in.here(), sampleCount, codeLength, sixteenBit};
    in.skip(static_cast<size_t>(dataBytes));
  }
  return nullptr;
}

// The sample headers, copied as they are; one that points outside its bank is neutralised.
const char* readSampleHeaders(ByteReader& in, const BankCodes& codes, uint32_t bankCount,
                              std::vector<SampleHeader>& headers) {
  uint32_t headerCount = 0;
  if (!in.u32(headerCount)) return "sample header count is missing";
  if (headerCount > kMaxSampleHeaders) return "sample header count above 99999";
  if (!in.fits(uint64_t{headerCount} * sizeof(SampleHeader))) return "sample headers do not fit in the container";
  headers.resize(headerCount);
  if (headerCount > 0) std::memcpy(headers.data(), in.here(), headerCount * sizeof(SampleHeader));
  in.skip(headerCount * sizeof(SampleHeader));
  for (SampleHeader& h : headers) {
    const bool valid = h.bank < bankCount && h.start < h.end && h.end <= codes[h.bank].sampleCount;
    if (!valid) {
      h.bank = 0;
      h.loops = 0;
      h.start = 0;
      h.loopStart = 0;
      h.end = 1;
    }
  }
  return nullptr;
}

// The keymaps; an entry that names no header becomes header 0.
const char* readKeymaps(ByteReader& in, int version, uint32_t headerCount, std::vector<Keymap>& keymaps) {
  uint32_t keymapCount = 0;
  if (!in.u32(keymapCount)) return "keymap count is missing";
  if (keymapCount > kMaxKeymaps) return "keymap count above 9999";
  const size_t minKeymapBytes = kNameBytes + kKeymapReservedBytes + (version == 4 ? 4 : 0) + kZoneBytes;
  if (!in.fits(uint64_t{keymapCount} * minKeymapBytes)) return "keymap record does not fit in the container";
  keymaps.resize(keymapCount);
  for (Keymap& keymap : keymaps) {
    uint32_t zoneCount = 1;
    if (!in.name(keymap.name) || !in.fits(kKeymapReservedBytes)) return "keymap record does not fit in the container";
    in.skip(kKeymapReservedBytes);
    if (version == 4) {
      if (!in.u32(zoneCount)) return "keymap record does not fit in the container";
      if (zoneCount < 1 || zoneCount > kMaxZones) return "keymap zone count outside 1-5";
    }
    if (!in.fits(zoneCount * kZoneBytes)) return "keymap record does not fit in the container";
    keymap.zoneCount = static_cast<int32_t>(zoneCount);
    keymap.zones.resize(zoneCount);
    for (auto& zone : keymap.zones) {
      const uint8_t* p = in.here();
      for (size_t key = 0; key < 128; ++key) {
        const int16_t entry = static_cast<int16_t>(static_cast<uint16_t>(p[2 * key] | p[2 * key + 1] << 8));
        zone[key] = entry < 0 || static_cast<uint32_t>(entry) >= headerCount ? int16_t{0} : entry;
      }
      in.skip(kZoneBytes);
    }
  }
  return nullptr;
}

// The skipped table: only its presence and length matter.
const char* skipSkippedTable(ByteReader& in, uint32_t& count) {
  uint32_t skipped = 0;
  if (!in.u32(skipped)) return "skipped table count is missing";
  if (!in.fits(uint64_t{skipped} * kSkippedRecordBytes)) return "skipped table does not fit in the container";
  in.skip(skipped * kSkippedRecordBytes);
  count = skipped;
  return nullptr;
}

// The optional wave table; a damaged one only empties the wave list.
void readWaves(ByteReader& in, std::vector<SingleCycleWave>& waves) {
  if (!(in.fits(8) && std::memcmp(in.here(), "CYC1", 4) == 0 && ByteReader::load32(in.here() + 4) <= kMaxWaves))
    return;
  uint32_t waveCount = 0;
  in.skip(4);
  in.u32(waveCount);
  waves.resize(waveCount);
  for (SingleCycleWave& wave : waves) {
    uint32_t harmonics = 0;
    if (!in.name(wave.name) || !in.u32(harmonics) || harmonics > kMaxHarmonics) {
      waves.clear();
      return;
    }
    wave.amplitudes.assign(harmonics, 0.0f);
    wave.phases.assign(harmonics, 0.0f);
    for (float& a : wave.amplitudes)
      if (!in.f32(a)) break;
    for (float& p : wave.phases)
      if (!in.f32(p)) break;
  }
}

// The optional rate table of the versions without a rate per bank.
void readRateTable(ByteReader& in, std::array<float, kRomMaxBanks>& rates) {
  if (!(in.fits(8) && std::memcmp(in.here(), "RAT1", 4) == 0)) return;
  const uint32_t rateCount = ByteReader::load32(in.here() + 4);
  if (rateCount <= kRomMaxBanks && in.fits(8 + uint64_t{rateCount} * 4)) {
    in.skip(8);
    for (uint32_t b = 0; b < rateCount; ++b) in.f32(rates[b]);
  }
}

// One block holds every bank at every level, each view starting on a 64-byte boundary: the
// offsets are laid out first, then the block is made and the views placed in it. Each bank is
// then decoded and decimated twice, banks on as many cores as there are, the longest first so
// that no core is left with a long bank at the end.
void decodeBanks(const BankCodes& codes, int bankCount, int version, SampleBlock& storage, BankViews& banks) {
  constexpr size_t kAlign = 32;  // samples
  std::array<std::array<size_t, kRomMaxBanks>, kRomLevels> offsets{};
  size_t total = 0;
  for (size_t b = 0; b < static_cast<size_t>(bankCount); ++b) {
    for (size_t level = 0, n = codes[b].sampleCount; level < kRomLevels; ++level, n /= 2) {
      offsets[level][b] = total;
      total += (n + kAlign - 1) & ~(kAlign - 1);
    }
  }
  storage = SampleBlock(total);
  banks = {};
  for (size_t b = 0; b < static_cast<size_t>(bankCount); ++b)
    for (size_t level = 0, n = codes[b].sampleCount; level < kRomLevels; ++level, n /= 2)
      banks[level][b] = storage.samples().subspan(offsets[level][b], n);

  std::array<int, kRomMaxBanks> order{};
  for (int b = 0; b < bankCount; ++b) order[static_cast<size_t>(b)] = b;
  std::sort(order.begin(), order.begin() + bankCount, [&](int a, int b) {
    const uint32_t countA = codes[static_cast<size_t>(a)].sampleCount, countB = codes[static_cast<size_t>(b)].sampleCount;
    return countA != countB ? countA > countB : a < b;
  });
  runInParallel(bankCount, [&](int task) {
    const auto b = static_cast<size_t>(order[static_cast<size_t>(task)]);
    const BankCode& code = codes[b];
    const std::span<int16_t> bank = banks[0][b];
    if (version == 4)
      decodePredictive(code.data, code.codeLength, code.sixteenBit, bank.data(), code.sampleCount);
    else if (code.sixteenBit)
      readSixteenBit(code.data, code.sampleCount, bank.data());
    else
      unpackTwelveBit(code.data, code.sampleCount, bank.data());
    for (size_t level = 1; level < kRomLevels; ++level) decimateByTwo(banks[level - 1][b], banks[level][b]);
  });
}

}  // namespace

SoundRom::SoundRom() { bankRates_.fill(kRomDefaultRate); }

SoundRom& SoundRom::instance() {
  static SoundRom rom;  // function-local static: initialised once, thread-safe
  return rom;
}

bool SoundRom::loadBuiltIn() {
  const std::span<const uint8_t> bytes = builtInRomData();
  return parse(bytes.data(), bytes.size(), "(built-in)");
}

int SoundRom::zoneMap(const Keymap& keymap, int velocity) {
  const int zones = std::min(keymap.zoneCount, kMaxZones);
  if (zones <= 1) return 0;
  int zone = 0;
  while (zone < zones - 1 && velocity < kZoneThresholds[zones][zone]) ++zone;
  return zone;
}

std::span<const int16_t> SoundRom::bankSamples(int level, int bank) const {
  if (level < 0 || level >= kRomLevels || bank < 0 || bank >= kRomMaxBanks) return {};
  return banks_[static_cast<size_t>(level)][static_cast<size_t>(bank)];
}

int SoundRom::bankBits(int bank) const {
  if (bank < 0 || bank >= kRomMaxBanks) return 16;
  return bankBits_[static_cast<size_t>(bank)];
}

float SoundRom::bankRate(int bank) const {
  if (bank < 0 || bank >= kRomMaxBanks) return kRomDefaultRate;
  return bankRates_[static_cast<size_t>(bank)];
}

bool SoundRom::reject(const char* rule, std::string* failedRule) {
  sampleHeaders_.clear();
  keymaps_.clear();
  waves_.clear();
  // Nothing reads the banks of an empty ROM; a rejected container keeps no memory.
  banks_ = {};
  sampleStorage_ = SampleBlock();
  loaded_ = false;
  if (failedRule) *failedRule = rule;
  return false;
}

bool SoundRom::parse(const uint8_t* data, size_t size, const std::string& sourceName,
                     std::string* failedRule) {
  if (loaded_) return true;
  bankRates_.fill(kRomDefaultRate);
  sampleHeaders_.clear();
  keymaps_.clear();
  waves_.clear();
  if (data == nullptr) size = 0;

  if (size < 12) return reject("container shorter than its 12-byte header", failedRule);
  if (std::memcmp(data, "QZD", 3) != 0 || data[3] < '1' || data[3] > '4')
    return reject("magic is not QZD1, QZD2, QZD3 or QZD4", failedRule);
  const int version = data[3] - '0';
  const uint32_t declaredBanks = ByteReader::load32(data + 8);
  if (declaredBanks > kRomMaxBanks) return reject("bank count above 16", failedRule);
  bankCount_ = static_cast<int32_t>(declaredBanks);
  ByteReader in(data, size);
  in.skip(12);

  // The samples are decoded at the end, once the whole container has been accepted.
  BankCodes codes{};
  const char* rule = readBankRecords(in, version, declaredBanks, codes, bankRates_, bankBits_);
  if (!rule) rule = readSampleHeaders(in, codes, declaredBanks, sampleHeaders_);
  if (!rule) rule = readKeymaps(in, version, static_cast<uint32_t>(sampleHeaders_.size()), keymaps_);
  if (!rule) rule = skipSkippedTable(in, skippedCount_);
  if (rule) return reject(rule, failedRule);
  readWaves(in, waves_);
  if (version <= 2) readRateTable(in, bankRates_);

  if (sampleHeaders_.empty()) return reject("container has no sample headers", failedRule);
  if (keymaps_.empty()) return reject("container has no keymaps", failedRule);

  decodeBanks(codes, bankCount_, version, sampleStorage_, banks_);
  sourceName_ = sourceName;
  version_ = version;
  loaded_ = true;
  return true;
}

}  // namespace velkor
