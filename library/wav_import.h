// WAV import: turns a RIFF WAVE file (PCM 8/16/24/32-bit or float 32-bit, any channel count)
// into a WavSample, and keeps every loaded sample in one process-wide cache keyed by path so
// that all programs and plug-in instances naming the same file share it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "library/wav_sample.h"

namespace velkor {

constexpr int32_t kWavMaxFrames = 8388608;                  // 2^23 frames kept at most
constexpr int32_t kWavMinFrames = 16;
constexpr float kWavMinSampleRate = 4000.0f;
constexpr size_t kReadFileBlock = 65536;
constexpr size_t kReadFileLimit = size_t{256} << 20;        // reading stops past 256 MiB

// The loader's user-facing failure texts.
inline constexpr const char* kWavErrorNotFound = "file not found";
inline constexpr const char* kWavErrorNotWav = "not a WAV file";
inline constexpr const char* kWavErrorUnsupported = "unsupported WAV";
inline constexpr const char* kWavErrorFormat = "unsupported sample format";
inline constexpr const char* kWavErrorTooShort = "WAV too short";

// Reads a whole regular file in 64 KiB blocks, stopping after the block that takes the total
// past 256 MiB. Fails when the path cannot be opened or names anything but a regular file
// (a directory, FIFO or device would otherwise fail late, block or never end).
bool readFileBytes(const std::string& path, std::vector<uint8_t>& bytes);

// Parses WAV file content into `sample` (everything but `path`). On failure returns false and,
// when `error` is given, stores one of the texts above in it.
bool parseWav(const uint8_t* data, size_t size, WavSample& sample, std::string* error);

// The process-wide cache: an ordered map from path to sample under one mutex held for each
// whole load. Entries are never removed, so returned pointers stay valid until unload.
class WavCache {
 public:
  static WavCache& instance();

  // The cached sample for path, or a freshly loaded one; null on failure (error set if given)
  // and for an empty path (error untouched). Failed loads are not cached.
  const WavSample* load(const std::string& path, std::string* error);

 private:
  WavCache() = default;
  std::mutex mutex_;
  std::map<std::string, WavSample> samples_;
};

inline const WavSample* loadWav(const std::string& path, std::string* error = nullptr) {
  return WavCache::instance().load(path, error);
}

// The file name after the last "\" or "/", without a trailing ".wav" or ".WAV" when the name
// is longer than those four characters.
std::string wavDisplayName(const std::string& path);

}  // namespace velkor
