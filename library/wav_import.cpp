// WAV import: reading the file, walking its RIFF chunks, converting to mono 16-bit with a peak
// limit, validating the sampler loop and building the lower-rate copies.
#include "library/wav_import.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "dsp/fixed_point.h"
#include "rom/sound_rom.h"

namespace velkor {

namespace {

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatFloat = 3;
// In extensible files, the real format tag sits in the first two bytes of the sub-format field,
// and walkChunks reads it from there instead.
constexpr uint16_t kFormatExtensible = 0xFFFE;
constexpr double kPeakLimit = 0.89;  // loud files are scaled so that their peak sits here
// The peak search starts here rather than at zero. A silent file keeps this peak and therefore
// gets a gain of 1.
constexpr double kPeakFloor = 0.000001;

uint16_t read16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

uint32_t read32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// Compares exactly four bytes, so id is read only up to its fourth character.
bool hasId(const uint8_t* p, const char* id) {
  return p[0] == id[0] && p[1] == id[1] && p[2] == id[2] && p[3] == id[3];
}

// What the chunk walk found; each known chunk replaces what an earlier one of the same id gave.
struct WavChunks {
  bool hasFormat = false;
  uint16_t formatTag = 0;
  uint16_t channels = 0;
  uint32_t sampleRate = 0;
  uint16_t bitsPerSample = 0;
  const uint8_t* data = nullptr;
  size_t dataBytes = 0;
  bool hasData = false;
  bool hasLoop = false;
  uint64_t loopStart = 0;
  uint64_t loopEnd = 0;  // one past the last loop frame
};

WavChunks walkChunks(const uint8_t* bytes, size_t size) {
  WavChunks c;
  // Skips the 12-byte RIFF header (RIFF id, file size and WAVE id), which parseWav has already
  // checked.
  size_t pos = 12;
  while (size - pos >= 8) {
    const uint8_t* header = bytes + pos;
    const uint32_t declared = read32(header + 4);
    // usable clamps a chunk's declared size to the bytes actually present, so a truncated last
    // chunk is read only as far as the file goes.
    const size_t remaining = size - pos - 8;
    const size_t usable = declared < remaining ? declared : remaining;
    const uint8_t* body = header + 8;
    if (hasId(header, "fmt ")) {
      c.hasFormat = usable >= 16;
      if (c.hasFormat) {
        c.formatTag = read16(body);
        c.channels = read16(body + 2);
        c.sampleRate = read32(body + 4);
        // The format chunk holds the tag at offset 0, channels at 2, sample rate at 4 and bits per
        // sample at 14. A chunk shorter than 16 bytes clears hasFormat.
        c.bitsPerSample = read16(body + 14);
        if (c.formatTag == kFormatExtensible && usable >= 26) c.formatTag = read16(body + 24);
      }
    } else if (hasId(header, "data")) {
      c.hasData = true;
      c.data = body;
      c.dataBytes = usable;
    } else if (hasId(header, "smpl")) {
      // In the sampler chunk, the loop count sits at offset 28, and the first loop's start and
      // inclusive end sit at 44 and 48; only the first loop is used. For example, start 1000 and
      // end 4999 give loopEnd 5000.
      c.hasLoop = usable >= 60 && read32(body + 28) != 0;
      if (c.hasLoop) {
        c.loopStart = read32(body + 44);
        c.loopEnd = uint64_t{read32(body + 48)} + 1;
      }
    }
    // Steps by the declared size rather than the usable size, plus a pad byte after an odd-sized
    // chunk. The sum is 64-bit so it cannot wrap. For example, from pos 12 with declared 17, next
    // is 12 + 8 + 17 + 1 = 38.
    const uint64_t next = uint64_t{pos} + 8 + declared + (declared & 1u);
    if (next >= size) break;
    pos = static_cast<size_t>(next);
  }
  return c;
}

// One channel sample scaled to [−1, 1).
double channelValue(const uint8_t* p, uint16_t tag, uint16_t bits) {
  if (tag == kFormatFloat) {
    float f;
    const uint32_t u = read32(p);
    static_assert(sizeof f == sizeof u);
    std::memcpy(&f, &u, sizeof f);
    return f;
  }
  switch (bits) {
    // 8-bit WAV samples are unsigned around 128: byte 0 gives −1.0, and byte 255 gives 0.9921875.
    case 8: return (static_cast<int>(p[0]) - 128) / 128.0;
    case 16: return static_cast<int16_t>(read16(p)) / 32768.0;
    case 24: {
      // The three bytes are placed in the top of a 32-bit word, and the arithmetic shift right by
      // 8 sign-extends them. For example, FF FF FF becomes −1, which gives −1/8388608.
      const int32_t s = static_cast<int32_t>(static_cast<uint32_t>(p[0]) << 8 |
                                             static_cast<uint32_t>(p[1]) << 16 |
                                             static_cast<uint32_t>(p[2]) << 24) >> 8;
      return s / 8388608.0;
    }
    // Only 32-bit integer PCM reaches this line, since it is the one remaining width parseWav
    // accepts.
    default: return static_cast<int32_t>(read32(p)) / 2147483648.0;
  }
}

int16_t toSample16(double v) {
  // The clamp is symmetric, so −32768 is never produced.
  if (v >= 1.0) return 32767;
  if (v <= -1.0) return -32767;
  return static_cast<int16_t>(roundHalfAway(v * 32767.0));
}

}  // namespace

bool readFileBytes(const std::string& path, std::vector<uint8_t>& bytes) {
  std::error_code ec;
  const std::filesystem::path native(path);
  // The error_code overloads report failure through ec instead of throwing.
  if (path.empty() || !std::filesystem::is_regular_file(native, ec)) return false;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  // Room for what the file holds now (it may still grow or shrink while being read).
  const uintmax_t expected = std::filesystem::file_size(native, ec);
  bytes.clear();
  // The reserve is skipped when the size query fails, and it is capped at the limit plus one
  // block.
  if (!ec) bytes.reserve(static_cast<size_t>(std::min<uintmax_t>(expected + kReadFileBlock, kReadFileLimit + kReadFileBlock)));
  while (true) {
    const size_t used = bytes.size();
    bytes.resize(used + kReadFileBlock);
    // Each pass grows the buffer by one block, reads into it, and then shrinks it back to what
    // fread returned.
    const size_t got = std::fread(bytes.data() + used, 1, kReadFileBlock, file);
    bytes.resize(used + got);
    // The loop ends on a short read (end of file or read error) or once the limit is passed, so at
    // most kReadFileLimit plus one block is kept.
    if (got < kReadFileBlock || bytes.size() > kReadFileLimit) break;
  }
  std::fclose(file);
  return true;
}

bool parseWav(const uint8_t* data, size_t size, WavSample& sample, std::string* error) {
  auto fail = [error](const char* text) {
    if (error) *error = text;
    return false;
  };
  // 44 bytes is the smallest canonical PCM WAV: the RIFF header, a 24-byte fmt chunk and an 8-byte
  // data header.
  if (size < 44 || !hasId(data, "RIFF") || !hasId(data + 8, "WAVE")) return fail(kWavErrorNotWav);

  const WavChunks c = walkChunks(data, size);
  if (!c.hasData || !c.hasFormat || c.channels == 0 || c.sampleRate < kWavMinSampleRate) {
    return fail(kWavErrorUnsupported);
  }
  const uint16_t bits = c.bitsPerSample;
  const bool pcm = c.formatTag == kFormatPcm && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
  const bool flt = c.formatTag == kFormatFloat && bits == 32;
  if (!pcm && !flt) return fail(kWavErrorFormat);

  const size_t bytesPerSample = bits / 8;
  const size_t bytesPerFrame = bytesPerSample * c.channels;
  // A trailing partial frame is dropped. For example, 1001 data bytes of stereo 16-bit audio at 4
  // bytes per frame give 250 frames.
  size_t frames = c.dataBytes / bytesPerFrame;
  if (frames > static_cast<size_t>(kWavMaxFrames)) {
    frames = kWavMaxFrames;
  } else if (frames < static_cast<size_t>(kWavMinFrames)) {
    return fail(kWavErrorTooShort);
  }

  // Mix every frame to one value, then limit the peak.
  std::vector<float> mono(frames);
  double peak = kPeakFloor;
  size_t nonFinite = 0;
  for (size_t f = 0; f < frames; ++f) {
    const uint8_t* p = c.data + f * bytesPerFrame;
    double sum = 0.0;
    for (uint16_t ch = 0; ch < c.channels; ++ch, p += bytesPerSample) {
      const double v = channelValue(p, c.formatTag, bits);
      // An infinite or NaN float sample would make the peak, and so every sample, 0 or NaN.
      if (std::isfinite(v)) {
        sum += v;
      } else {
        ++nonFinite;
      }
    }
    // Non-finite channel values add nothing to the sum, but it is still divided by the full
    // channel count. A stereo frame with one NaN channel therefore becomes half of the other
    // channel.
    mono[f] = static_cast<float>(c.channels == 1 ? sum : sum / c.channels);
    const double a = std::fabs(static_cast<double>(mono[f]));
    if (a > peak) peak = a;
  }
  // The gain only ever attenuates, so quiet files keep their level. For example, a peak of 1.78
  // gives a gain of 0.5, which puts the new peak at 0.89.
  const double gain = peak > kPeakLimit ? kPeakLimit / peak : 1.0;

  std::vector<int16_t> full(frames);
  for (size_t f = 0; f < frames; ++f) full[f] = toSample16(mono[f] * gain);

  const auto frameCount = static_cast<int32_t>(frames);
  // Every failure has returned by now, so sample is changed only on success. The loop is kept only
  // when it spans more than 32 frames and ends within the kept frames: a start of 100 needs an end
  // of at least 133.
  sample.hasLoop = c.hasLoop && c.loopStart + 32 < c.loopEnd && c.loopEnd <= frames;
  if (sample.hasLoop) {
    sample.loopStart = static_cast<int32_t>(c.loopStart);
    sample.loopEnd = static_cast<int32_t>(c.loopEnd);
  } else {
    // Without a usable loop, the second half of the sample is looped.
    sample.loopStart = frameCount / 2;
    sample.loopEnd = frameCount;
  }
  // Each lower-rate copy is made from the copy above it, and full is moved into copies[0] only
  // after both exist.
  sample.copies[1] = decimateByTwo(full);
  sample.copies[2] = decimateByTwo(sample.copies[1]);
  sample.copies[0] = std::move(full);
  sample.sampleRate = static_cast<float>(c.sampleRate);
  sample.frameCount = frameCount;
  sample.warning.clear();
  if (nonFinite > 0) {
    sample.warning = std::to_string(nonFinite) + (nonFinite == 1 ? " sample" : " samples") +
                     " that were not finite numbers were read as silence";
  }
  return true;
}

WavCache& WavCache::instance() {
  static WavCache cache;
  return cache;
}

const WavSample* WavCache::load(const std::string& path, std::string* error) {
  if (path.empty()) return nullptr;
  // The lock is held through reading and parsing, so concurrent loads wait for each other. A
  // second caller for the same path then finds the cached entry.
  std::lock_guard<std::mutex> lock(mutex_);
  if (auto it = samples_.find(path); it != samples_.end()) return &it->second;
  std::vector<uint8_t> bytes;
  if (!readFileBytes(path, bytes)) {
    if (error) *error = kWavErrorNotFound;
    return nullptr;
  }
  WavSample sample;
  // A failed parse adds nothing to the map, so the next call for this path reads the file again.
  if (!parseWav(bytes.data(), bytes.size(), sample, error)) return nullptr;
  sample.path = path;
  // std::map nodes do not move when other entries are inserted, so the returned pointer stays
  // valid.
  return &samples_.emplace(path, std::move(sample)).first->second;
}

std::string wavDisplayName(const std::string& path) {
  const size_t slash = path.find_last_of("\\/");
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name.size() > 4) {
    const std::string ext = name.substr(name.size() - 4);
    // Only these two casings are stripped, so "Kick.Wav" keeps its extension, and a name that is
    // exactly ".wav" is kept whole.
    if (ext == ".wav" || ext == ".WAV") name.resize(name.size() - 4);
  }
  return name;
}

}  // namespace velkor
