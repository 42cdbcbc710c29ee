// Builds WAV file images in memory for tests: RIFF chunks, "fmt " (plain or extensible),
// "data" and "smpl", plus writing an image to disk.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

namespace velkor::test {

using Bytes = std::vector<uint8_t>;

inline void put16(Bytes& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}

inline void put32(Bytes& b, uint32_t v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}

inline void putId(Bytes& b, const char* id) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(id[i]));
}

// One chunk with its header; `declared` overrides the size field (a lying chunk).
inline Bytes chunk(const char* id, const Bytes& body, int64_t declared = -1) {
  Bytes b;
  putId(b, id);
  put32(b, static_cast<uint32_t>(declared >= 0 ? declared : static_cast<int64_t>(body.size())));
  b.insert(b.end(), body.begin(), body.end());
  if (body.size() & 1) b.push_back(0);
  return b;
}

struct WavFormat {
  uint16_t tag = 1;  // 1 PCM, 3 float
  uint16_t channels = 1;
  uint32_t rate = 44100;
  uint16_t bits = 16;
  bool extensible = false;  // write tag 0xFFFE with `tag` as the sub-format
};

inline Bytes fmtChunk(const WavFormat& f) {
  Bytes b;
  put16(b, f.extensible ? 0xFFFE : f.tag);
  put16(b, f.channels);
  put32(b, f.rate);
  put32(b, f.rate * f.channels * f.bits / 8);
  put16(b, static_cast<uint32_t>(f.channels * f.bits / 8));
  put16(b, f.bits);
  if (f.extensible) {
    put16(b, 22);
    put16(b, f.bits);
    put32(b, 0);
    put16(b, f.tag);  // first two bytes of the sub-format identifier
    const uint8_t rest[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                              0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    b.insert(b.end(), rest, rest + 14);
  }
  return chunk("fmt ", b);
}

inline Bytes smplChunk(uint32_t loopCount, uint32_t start, uint32_t end) {
  Bytes b(36, 0);
  b[28] = static_cast<uint8_t>(loopCount);
  put32(b, 0);  // cue point id
  put32(b, 0);  // type
  put32(b, start);
  put32(b, end);
  put32(b, 0);  // fraction
  put32(b, 0);  // play count
  return chunk("smpl", b);
}

// "RIFF" size "WAVE" followed by the chunks.
inline Bytes riff(const std::vector<Bytes>& chunks) {
  Bytes body;
  putId(body, "WAVE");
  for (const Bytes& c : chunks) body.insert(body.end(), c.begin(), c.end());
  Bytes b;
  putId(b, "RIFF");
  put32(b, static_cast<uint32_t>(body.size()));
  b.insert(b.end(), body.begin(), body.end());
  return b;
}

inline Bytes pcm16(const std::vector<int16_t>& samples) {
  Bytes b;
  for (int16_t s : samples) put16(b, static_cast<uint16_t>(s));
  return b;
}

// A mono 16-bit file with optional smpl loop.
inline Bytes monoWav16(const std::vector<int16_t>& samples, uint32_t rate = 44100) {
  WavFormat f;
  f.rate = rate;
  return riff({fmtChunk(f), chunk("data", pcm16(samples))});
}

// One cycle every `period` frames, amplitude in 16-bit units.
inline std::vector<int16_t> sineSamples(int frames, double period, double amplitude) {
  std::vector<int16_t> s(static_cast<size_t>(frames));
  for (int i = 0; i < frames; ++i) {
    s[static_cast<size_t>(i)] = static_cast<int16_t>(
        std::lround(amplitude * std::sin(2.0 * std::numbers::pi * i / period)));
  }
  return s;
}

inline void writeFile(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

}  // namespace velkor::test
