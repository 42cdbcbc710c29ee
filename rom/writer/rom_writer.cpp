// Container writer: the byte layout the loader reads, plus the version-4 encoder that picks
// each block's predictor order and Rice parameter by counting the bits every choice costs.
#include "rom/writer/rom_writer.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "rom/predictive_code.h"

namespace velkor {
namespace {

// Largest bank writeSoundRom accepts, 8388608 samples; an odd-sized bank within it still fits
// after its padding sample, because the limit is even.
constexpr uint32_t kMaxSampleCount = 0x800000;
// Cost that codeWordBits charges for every escaped residual, whatever k is.
constexpr int kEscapeBits = 2 * kPredictiveEscapeOnes;  // 24 ones, then 24 raw bits

// Appends little-endian fields to a vector it only references, so the vector must outlive the
// writer.
class ByteWriter {
 public:
  explicit ByteWriter(std::vector<uint8_t>& out) : out_(out) {}
  void u8(uint8_t v) { out_.push_back(v); }
  void u16(uint16_t v) {
    u8(static_cast<uint8_t>(v));
    u8(static_cast<uint8_t>(v >> 8));
  }
  void u32(uint32_t v) {
    for (int i = 0; i < 4; ++i) u8(static_cast<uint8_t>(v >> (8 * i)));
  }
  // Stores the IEEE bit pattern of the float, low byte first.
  void f32(float v) { u32(std::bit_cast<uint32_t>(v)); }
  void bytes(const void* data, size_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    out_.insert(out_.end(), p, p + size);
  }
  void text(const char* t) { bytes(t, std::strlen(t)); }
  // 16 bytes, NUL-padded.
  void name(const std::string& n) {
    char field[16] = {};
    // At most 15 characters are copied, so each field keeps at least one NUL; skipped-record names
    // are truncated here, while longer keymap and wave names are rejected earlier.
    std::memcpy(field, n.data(), std::min<size_t>(n.size(), 15));
    bytes(field, 16);
  }

 private:
  std::vector<uint8_t>& out_;
};

// The top 12 bits of a sample, rounded to nearest.
int32_t twelveBitValue(int16_t sample) { return std::min((sample + 8) >> 4, 2047); }

// Interleaves signs so small magnitudes get small codes: 0, −1, 1, −2 map to 0, 1, 2, 3; for e =
// −3 the arithmetic shift gives all ones and the result is 5.
uint32_t zigZag(int32_t e) { return (static_cast<uint32_t>(e) << 1) ^ static_cast<uint32_t>(e >> 31); }

// bits starts at UINT64_MAX so the first encodable candidate always replaces it; for values within
// ±2^23, order 0 is always encodable.
struct BlockChoice {
  int order = 0;
  int k = 0;
  uint64_t bits = UINT64_MAX;
};

// Bits for one residual code word of value u with parameter k.
uint32_t codeWordBits(uint32_t u, int k) {
  // q is the unary part: u = 37 with k = 3 gives q = 4, so 4 ones, a 0 and 3 low bits make 8 bits.
  const uint32_t q = u >> k;
  return q < static_cast<uint32_t>(kPredictiveEscapeOnes) ? q + 1 + static_cast<uint32_t>(k) : kEscapeBits;
}

}  // namespace

std::vector<uint8_t> encodePredictive(const std::vector<int32_t>& values) {
  BitWriter bits;
  // The last three values seen, carried across blocks so each block's first predictions use the
  // previous block's tail, as the decoder must.
  int32_t s1 = 0, s2 = 0, s3 = 0;
  // One residual buffer per order, so the winning order's residuals are emitted without
  // recomputing them.
  std::vector<uint32_t> residuals[4];
  for (auto& r : residuals) r.resize(kPredictiveBlockSize);

  for (size_t done = 0; done < values.size(); done += kPredictiveBlockSize) {
    const size_t n = std::min<size_t>(values.size() - done, kPredictiveBlockSize);
    const int32_t* v = values.data() + done;
    if (std::all_of(v, v + n, [](int32_t x) { return x == 0; })) {
      // A silent block is order 0 with k = kPredictiveSilentK, which the normal search never picks
      // (maxK stops one below it); no residuals follow.
      bits.put(0, 2);
      bits.put(kPredictiveSilentK, 5);
      // The reset matches the real history, since the block's values were all zero.
      s1 = s2 = s3 = 0;
      continue;
    }

    BlockChoice best;
    for (int order = 0; order < 4; ++order) {
      int64_t h1 = s1, h2 = s2, h3 = s3;
      uint32_t widest = 0;
      bool encodable = true;
      for (size_t i = 0; i < n; ++i) {
        // Orders 2 and 3 extrapolate linearly and quadratically: with h1 = 10, h2 = 8, h3 = 6 both
        // predict 12.
        const int64_t prediction = order == 0 ? 0 : order == 1 ? h1 : order == 2 ? 2 * h1 - h2 : 3 * h1 - 3 * h2 + h3;
        const int64_t e = v[i] - prediction;
        // The escape carries the zig-zag value in 24 bits.
        if (e >= (1 << 23) || e < -(1 << 23)) encodable = false;
        const uint32_t u = zigZag(static_cast<int32_t>(e));
        residuals[order][i] = u;
        // OR-ing all residuals gives a value with the same bit width as the largest one.
        widest |= u;
        h3 = h2;
        h2 = h1;
        h1 = v[i];
      }
      if (!encodable) continue;
      // Past the width of the largest value every code word is 1 + k bits, so larger k only cost more.
      const int maxK = std::min(kPredictiveSilentK - 1, static_cast<int>(std::bit_width(widest)));
      for (int k = 0; k <= maxK; ++k) {
        // Seven bits for the block header: 2 for the order, 5 for k.
        uint64_t total = 7;
        for (size_t i = 0; i < n; ++i) total += codeWordBits(residuals[order][i], k);
        if (total < best.bits) best = {order, k, total};
      }
    }

    bits.put(static_cast<uint32_t>(best.order), 2);
    bits.put(static_cast<uint32_t>(best.k), 5);
    for (size_t i = 0; i < n; ++i) {
      const uint32_t u = residuals[best.order][i];
      const uint32_t q = u >> best.k;
      if (q < static_cast<uint32_t>(kPredictiveEscapeOnes)) {
        // For q = 3 this writes 1110; put then keeps only the low k bits of u.
        bits.put(((1u << q) - 1u) << 1, static_cast<int>(q) + 1);  // q ones, then a 0
        bits.put(u, best.k);
      } else {
        // The escape is kPredictiveEscapeOnes ones with no terminating 0, followed by the whole
        // 24-bit zig-zag value.
        bits.put((1u << kPredictiveEscapeOnes) - 1u, kPredictiveEscapeOnes);
        bits.put(u, 24);
      }
    }
    // History advances with the real values, not predictions, so encoder and decoder stay in step.
    for (size_t i = 0; i < n; ++i) {
      s3 = s2;
      s2 = s1;
      s1 = v[i];
    }
  }
  return bits.finish();
}

// Every check runs before the first byte is written, so on failure out stays cleared.
bool writeSoundRom(const RomImage& image, int version, std::vector<uint8_t>& out, std::string& error) {
  out.clear();
  // The comma expression sets the message and returns false.
  if (version < 1 || version > 4) return error = "version must be 1-4", false;
  if (image.banks.size() > kRomMaxBanks) return error = "more than 16 banks", false;
  if (image.sampleHeaders.size() > 99999) return error = "more than 99999 sample headers", false;
  if (image.keymaps.size() > 9999) return error = "more than 9999 keymaps", false;
  if (image.waves.size() > 999) return error = "more than 999 waves", false;
  for (const RomBank& bank : image.banks)
    if (bank.samples.size() > kMaxSampleCount)
      return error = "a bank holds more than 8388608 samples", false;
  for (const Keymap& keymap : image.keymaps) {
    if (keymap.zones.empty() || keymap.zones.size() > kMaxZones)
      return error = "keymap \"" + keymap.name + "\": needs 1-5 zones", false;
    if (keymap.name.size() > 15)
      return error = "keymap \"" + keymap.name + "\": name longer than 15 characters", false;
  }
  for (const SingleCycleWave& wave : image.waves) {
    if (wave.amplitudes.size() > 4096 || wave.phases.size() != wave.amplitudes.size())
      return error = "wave \"" + wave.name + "\": needs equal amplitude and phase counts of at most 4096", false;
    if (wave.name.size() > 15)
      return error = "wave \"" + wave.name + "\": name longer than 15 characters", false;
  }

  ByteWriter w(out);
  const char magic[5] = {'Q', 'Z', 'D', static_cast<char>('0' + version), 0};
  // Only the four magic characters are written; text stops at the NUL.
  w.text(magic);
  w.u32(4);
  w.u32(static_cast<uint32_t>(image.banks.size()));

  for (const RomBank& bank : image.banks) {
    // Working on a copy keeps the padding and 12-bit rounding out of the caller's image.
    std::vector<int16_t> samples = bank.samples;
    if (samples.size() % 2 != 0) samples.push_back(0);
    // Version 1 stores every bank as 16-bit, version 2 every bank as 12-bit, versions 3 and 4
    // follow each bank's flag.
    const bool sixteenBit = version == 1 || (version >= 3 && bank.sixteenBit);
    if (!bank.sixteenBit || version == 2)
      for (int16_t& s : samples) s = static_cast<int16_t>(twelveBitValue(s) * 16);

    w.u32(static_cast<uint32_t>(samples.size()));
    if (version >= 3) {
      // The low bit of this word marks a 16-bit bank.
      w.u32(sixteenBit ? 0x101 : 0x100);
      w.f32(bank.sampleRate);
    }
    if (version == 4) {
      std::vector<int32_t> values(samples.begin(), samples.end());
      if (!sixteenBit)
        for (int32_t& v : values) v >>= 4;
      const std::vector<uint8_t> code = encodePredictive(values);
      w.u32(static_cast<uint32_t>(code.size()));
      w.bytes(code.data(), code.size());
    } else if (sixteenBit) {
      for (int16_t s : samples) w.u16(static_cast<uint16_t>(s));
    } else {
      // Packs two 12-bit values into three bytes: 0xABC and 0x123 become BC, 3A, 12; the even
      // padding guarantees samples[i + 1] exists.
      for (size_t i = 0; i < samples.size(); i += 2) {
        const uint32_t first = static_cast<uint32_t>(samples[i] >> 4) & 0xFFF;
        const uint32_t second = static_cast<uint32_t>(samples[i + 1] >> 4) & 0xFFF;
        w.u8(static_cast<uint8_t>(first));
        w.u8(static_cast<uint8_t>(first >> 8 | (second & 0x0F) << 4));
        w.u8(static_cast<uint8_t>(second >> 4));
      }
    }
  }

  w.u32(static_cast<uint32_t>(image.sampleHeaders.size()));
  for (const SampleHeader& h : image.sampleHeaders) {
    w.u8(h.bank);
    w.u8(h.loops);
    w.u16(static_cast<uint16_t>(h.rootCents));
    w.u32(h.start);
    w.u32(h.loopStart);
    w.u32(h.end);
  }

  w.u32(static_cast<uint32_t>(image.keymaps.size()));
  for (const Keymap& keymap : image.keymaps) {
    w.name(keymap.name);
    for (int i = 0; i < 8; ++i) w.u8(0);
    // Only version 4 has a zone-count field and more than zone 0.
    const size_t zones = version == 4 ? keymap.zones.size() : 1;
    if (version == 4) w.u32(static_cast<uint32_t>(zones));
    for (size_t z = 0; z < zones; ++z)
      for (int16_t entry : keymap.zones[z]) w.u16(static_cast<uint16_t>(entry));
  }

  w.u32(static_cast<uint32_t>(image.skipped.size()));
  for (const RomSkippedRecord& record : image.skipped) {
    w.name(record.name);
    for (int16_t v : record.values) w.u16(static_cast<uint16_t>(v));
  }

  // Names, then per wave its harmonic count, all amplitudes and then all phases.
  if (image.writeWaveTable) {
    w.text("CYC1");
    w.u32(static_cast<uint32_t>(image.waves.size()));
    for (const SingleCycleWave& wave : image.waves) {
      w.name(wave.name);
      w.u32(static_cast<uint32_t>(wave.amplitudes.size()));
      for (float a : wave.amplitudes) w.f32(a);
      for (float p : wave.phases) w.f32(p);
    }
  }

  // Versions 3 and 4 already store a rate per bank, so the rate table is written only for versions
  // 1 and 2.
  if (version <= 2 && image.writeRateTable) {
    w.text("RAT1");
    w.u32(static_cast<uint32_t>(image.banks.size()));
    for (const RomBank& bank : image.banks) w.f32(bank.sampleRate);
  }
  error.clear();
  return true;
}

}  // namespace velkor
