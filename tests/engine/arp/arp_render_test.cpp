// velkor-render playing an arpeggiated preset from a MIDI file whose tempo halves after two
// seconds: the plucks heard in the output come every 1/16 of the tempo in force.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cli/midi_file.h"
#include "tests/support/temp_folder.h"

namespace velkor {
namespace {

namespace fs = std::filesystem;

// A pluck: one synthesis layer with a short decay and no sustain, effects bypassed, so that
// each step is a burst with silence before the next one.
constexpr char kPreset[] =
    "name=Arp Pluck\ncat=18\n"
    "arpon=1\narprate=3\narpoct=2\narpgate=0.5\n"
    "l1on=1\nl1src=2\nl1saa=0.001\nl1sad=0.04\nl1sas=0\nl1sar=0.01\n"
    "fx2t=0\nrvt=0\nmax=0\n";

constexpr int kRate = 48000;

// Frames at which sound starts after at least 10 ms of silence. Between the plucks only the
// output stage's rounding noise remains, so the first clearly audible sample marks the step.
std::vector<int64_t> onsets(const std::vector<float>& mono) {
  constexpr float kSilence = 1e-4f;  // above the rounding noise of the output stage
  std::vector<int64_t> result;
  int64_t silentRun = kRate;
  for (size_t i = 0; i < mono.size(); ++i) {
    if (std::fabs(mono[i]) <= kSilence) {
      ++silentRun;
      continue;
    }
    if (silentRun >= kRate / 100) result.push_back(static_cast<int64_t>(i));
    silentRun = 0;
  }
  return result;
}

TEST(ArpRender, PresetArpeggiatesAndFollowsTheTempoMap) {
  const test::TempFolder folder("arp-render");
  const fs::path& dir = folder.path();

  // 120 BPM for one bar (2 s), then 60 BPM; key 60 held from the start to 3 s.
  MidiFileWriter writer(0, 480);
  writer.beginTrack();
  writer.tempo(0, 120.0);
  writer.message(0, 0x90, 60, 100);
  writer.tempo(1920, 60.0);
  writer.message(1920 + 480, 0x80, 60, 0);
  writer.endTrack(1920 + 480);
  const std::vector<uint8_t> midi = writer.bytes();
  std::ofstream(dir / "phrase.mid", std::ios::binary)
      .write(reinterpret_cast<const char*>(midi.data()), static_cast<std::streamsize>(midi.size()));
  std::ofstream(dir / "pluck.qzp") << kPreset;

  const std::string command = std::string(VELKOR_RENDER) + " --rate 48000 --block 256 --format float --tail 0.3" +
                              " --preset " + (dir / "pluck.qzp").string() + " " +
                              (dir / "phrase.mid").string() + " " + (dir / "out.wav").string() + " >/dev/null";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;

  SF_INFO info{};
  SNDFILE* file = sf_open((dir / "out.wav").c_str(), SFM_READ, &info);
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(info.channels, 2);
  std::vector<float> stereo(static_cast<size_t>(info.frames) * 2);
  sf_readf_float(file, stereo.data(), info.frames);
  sf_close(file);
  std::vector<float> mono(static_cast<size_t>(info.frames));
  for (size_t i = 0; i < mono.size(); ++i) mono[i] = stereo[2 * i] + stereo[2 * i + 1];

  // Steps every 0.125 s from 8 ms on (two octaves: 60, 72, 60, …); the step at 2.008 s falls in
  // a block at 60 BPM and so lasts 0.25 s, like those after it; the key is let go at 3 s.
  std::vector<double> expected;
  for (int k = 0; k <= 16; ++k) expected.push_back(0.008 + 0.125 * k);
  for (int k = 1; k <= 3; ++k) expected.push_back(2.008 + 0.25 * k);
  const std::vector<int64_t> heard = onsets(mono);
  ASSERT_EQ(heard.size(), expected.size());
  // The output lags by the decimator and the attack; the lag is the same for every step.
  const int64_t lag = heard[0] - std::llround(expected[0] * kRate);
  EXPECT_GE(lag, 0);
  EXPECT_LT(lag, kRate / 500);
  // How soon a pluck clears the threshold depends a little on its waveform's start.
  for (size_t i = 0; i < heard.size(); ++i) {
    EXPECT_NEAR(static_cast<double>(heard[i] - lag), expected[i] * kRate, 6.0) << i;
  }
}

}  // namespace
}  // namespace velkor
