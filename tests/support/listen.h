// Render-to-WAV for listening: with VELKOR_TEST_WAV=DIR in the environment, keepForListening
// writes what a test rendered to DIR/<suite>.<test>[-<tag>].wav as 32-bit float, so that a
// person can hear what the test measured; without it nothing is written.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/wav_builder.h"

namespace velkor::test {

// A float WAV image of interleaved samples.
inline Bytes floatWav(const std::vector<float>& interleaved, int channels, int rate) {
  WavFormat format;
  format.tag = 3;
  format.bits = 32;
  format.channels = static_cast<uint16_t>(channels);
  format.rate = static_cast<uint32_t>(rate);
  Bytes data(interleaved.size() * 4);
  if (!interleaved.empty()) std::memcpy(data.data(), interleaved.data(), data.size());
  return riff({fmtChunk(format), chunk("data", data)});
}

// The file a test's render goes to, or "" when VELKOR_TEST_WAV is not set.
inline std::string listeningPath(const std::string& tag) {
  const char* dir = std::getenv("VELKOR_TEST_WAV");
  if (dir == nullptr || *dir == '\0') return "";
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name =
      info != nullptr ? std::string(info->test_suite_name()) + "." + info->name() : "render";
  if (!tag.empty()) name += "-" + tag;
  for (char& c : name) {
    if (c == '/') c = '_';  // parameterised test names
  }
  return std::string(dir) + "/" + name + ".wav";
}

// Stereo (right may be empty: mono); samples are divided by fullScale, so a Q23 render passes
// 1 << 23 and a float render 1.
template <typename T>
void keepForListening(const std::vector<T>& left, const std::vector<T>& right, double rate,
                      const std::string& tag = "", double fullScale = 1.0) {
  const std::string path = listeningPath(tag);
  if (path.empty()) return;
  const int channels = right.empty() ? 1 : 2;
  std::vector<float> interleaved;
  interleaved.reserve(left.size() * static_cast<size_t>(channels));
  for (size_t i = 0; i < left.size(); ++i) {
    interleaved.push_back(static_cast<float>(static_cast<double>(left[i]) / fullScale));
    if (channels == 2)
      interleaved.push_back(static_cast<float>(static_cast<double>(right[i]) / fullScale));
  }
  writeFile(path, floatWav(interleaved, channels, static_cast<int>(rate)));
}

template <typename T>
void keepForListening(const std::vector<T>& mono, double rate, const std::string& tag = "",
                      double fullScale = 1.0) {
  keepForListening(mono, std::vector<T>{}, rate, tag, fullScale);
}

}  // namespace velkor::test
