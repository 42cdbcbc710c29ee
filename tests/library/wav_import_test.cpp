// WAV import: the chunk walk, sample conversion, loop validation, the cache and file reading.
#include "library/wav_import.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <limits>

#include "rom/sound_rom.h"
#include "tests/support/temp_folder.h"
#include "tests/support/wav_builder.h"

namespace velkor {
namespace {

using test::Bytes;
using test::chunk;
using test::fmtChunk;
using test::riff;
using test::WavFormat;

struct Parsed {
  bool ok = false;
  std::string error;
  WavSample sample;
};

Parsed parse(const Bytes& bytes) {
  Parsed p;
  // The error text is passed by pointer, so a success leaves it empty.
  p.ok = parseWav(bytes.data(), bytes.size(), p.sample, &p.error);
  return p;
}

Bytes withFormat(const WavFormat& f, const Bytes& data) {
  // The format chunk precedes the data chunk, as in an ordinary WAV file.
  return riff({fmtChunk(f), chunk("data", data)});
}

Bytes zeros(size_t n) { return Bytes(n, 0); }

// Failures, each with its exact text.
TEST(WavImport, RejectsBadFilesWithTheirErrorText) {
  WavFormat pcm16;
  WavFormat float64;
  float64.tag = 3;
  float64.bits = 64;
  WavFormat pcm12;
  pcm12.bits = 12;
  WavFormat adpcm;
  adpcm.tag = 2;
  WavFormat slow;
  slow.rate = 3999;
  WavFormat noChannels;
  noChannels.channels = 0;
  WavFormat float16;
  float16.tag = 3;

  // Offset 0 holds the "RIFF" tag and offset 8 the "WAVE" form type. Changing one byte of either
  // breaks the file's identification.
  Bytes noRiff = withFormat(pcm16, zeros(64));
  noRiff[0] = 'X';
  Bytes noWave = withFormat(pcm16, zeros(64));
  noWave[8] = 'X';

  const struct {
    const char* name;
    Bytes bytes;
    const char* error;
  } cases[] = {
      {"empty", {}, "not a WAV file"},
      {"43 bytes", [&] { Bytes b = withFormat(pcm16, zeros(32)); b.resize(43); return b; }(),
       "not a WAV file"},
      {"no RIFF", noRiff, "not a WAV file"},
      {"no WAVE", noWave, "not a WAV file"},
      {"no data chunk", riff({fmtChunk(pcm16), chunk("junk", zeros(64))}), "unsupported WAV"},
      {"no fmt chunk", riff({chunk("data", zeros(64)), chunk("junk", zeros(8))}), "unsupported WAV"},
      {"short fmt chunk", riff({chunk("fmt ", zeros(14)), chunk("data", zeros(64))}), "unsupported WAV"},
      {"no channels", withFormat(noChannels, zeros(64)), "unsupported WAV"},
      {"3999 Hz", withFormat(slow, zeros(64)), "unsupported WAV"},
      {"64-bit float", withFormat(float64, zeros(256)), "unsupported sample format"},
      {"16-bit float", withFormat(float16, zeros(64)), "unsupported sample format"},
      {"12-bit PCM", withFormat(pcm12, zeros(64)), "unsupported sample format"},
      {"ADPCM", withFormat(adpcm, zeros(64)), "unsupported sample format"},
      {"15 frames", withFormat(pcm16, zeros(30)), "WAV too short"},
      {"15.5 frames", withFormat(pcm16, zeros(31)), "WAV too short"},
  };
  // Failures separate into identification ("not a WAV file"), structure or rate ("unsupported
  // WAV"), encoding ("unsupported sample format") and length. 3999 Hz is refused, while 4000 Hz
  // loads in the next test. 31 bytes of 16-bit mono is 15.5 frames, counted as 15, one short of
  // the minimum.
  for (const auto& c : cases) {
    const Parsed p = parse(c.bytes);
    EXPECT_FALSE(p.ok) << c.name;
    EXPECT_EQ(p.error, c.error) << c.name;
  }
}

TEST(WavImport, SixteenFramesLoadWithoutLoop) {
  // Sixteen frames at 4000 Hz is the smallest file that loads. Without a loop, loopStart is half
  // the length (8) and loopEnd the length (16). Each further copy is half the previous one: 16, 8,
  // 4.
  const Parsed p = parse(test::monoWav16(std::vector<int16_t>(16, 100), 4000));
  ASSERT_TRUE(p.ok) << p.error;
  EXPECT_EQ(p.sample.frameCount, 16);
  EXPECT_EQ(p.sample.sampleRate, 4000.0f);
  EXPECT_FALSE(p.sample.hasLoop);
  EXPECT_EQ(p.sample.loopStart, 8);
  EXPECT_EQ(p.sample.loopEnd, 16);
  EXPECT_EQ(p.sample.copies[0], std::vector<int16_t>(16, 100));
  EXPECT_EQ(p.sample.copies[1].size(), 8u);
  EXPECT_EQ(p.sample.copies[2].size(), 4u);
}

// The first frame of a 16-frame file in each format, and what it becomes.
TEST(WavImport, ConvertsEachFormatAndMixesChannels) {
  // The first frame is padded with zero bytes to 16 frames, the shortest accepted length, so only
  // that frame's conversion matters.
  auto frames = [](const Bytes& first, size_t bytesPerFrame) {
    Bytes data = first;
    data.resize(16 * bytesPerFrame, 0);
    return data;
  };
  WavFormat u8;
  u8.bits = 8;
  WavFormat s24;
  s24.bits = 24;
  WavFormat s24ext = s24;
  s24ext.extensible = true;
  WavFormat s32;
  s32.bits = 32;
  WavFormat f32;
  f32.tag = 3;
  f32.bits = 32;
  WavFormat stereo;
  stereo.channels = 2;
  WavFormat six;
  six.channels = 6;
  six.bits = 8;
  WavFormat f32ext = f32;
  f32ext.extensible = true;

  auto floatBytes = [](float v) {
    Bytes b(4);
    std::memcpy(b.data(), &v, 4);
    return b;
  };

  // Unsigned 8-bit data is centered on 128, so this is silence.
  Bytes u8Silence(16, 128);
  const struct {
    const char* name;
    Bytes bytes;
    int16_t first;
  } cases[] = {
      // 0.5 is below the peak limit, so it is stored unscaled: 0.5 · 32767 = 16383.5 → 16384.
      {"16-bit 16384", withFormat(WavFormat{}, frames({0x00, 0x40}, 2)), 16384},
      {"16-bit −16384", withFormat(WavFormat{}, frames({0x00, 0xC0}, 2)), -16384},
      {"8-bit 128 is zero", withFormat(u8, u8Silence), 0},
      {"8-bit 192", withFormat(u8, [&] { Bytes b = u8Silence; b[0] = 192; return b; }()), 16384},
      {"24-bit 0x200000", withFormat(s24, frames({0x00, 0x00, 0x20}, 3)), 8192},
      {"24-bit −0x200000", withFormat(s24, frames({0x00, 0x00, 0xE0}, 3)), -8192},
      {"extensible 24-bit", withFormat(s24ext, frames({0x00, 0x00, 0x20}, 3)), 8192},
      {"32-bit 0x20000000", withFormat(s32, frames({0, 0, 0, 0x20}, 4)), 8192},
      {"float 0.25", withFormat(f32, frames(floatBytes(0.25f), 4)), 8192},
      {"extensible float −0.25", withFormat(f32ext, frames(floatBytes(-0.25f), 4)), -8192},
      {"stereo 0.5 / −0.5", withFormat(stereo, frames({0x00, 0x40, 0x00, 0xC0}, 4)), 0},
      {"stereo 0.5 / 0", withFormat(stereo, frames({0x00, 0x40, 0x00, 0x00}, 4)), 8192},
      {"six channels one at +0.75", withFormat(six, [] {
         Bytes b(96, 128);
         b[5] = 224;
         return b;
       }()), 4096},  // mean 0.125
  };
  // Each value maps to the signed range −1..1 before scaling by 32767. 8-bit 192 gives (192 −
  // 128)/128 = 0.5, so 16384. 24-bit 0x200000 and 32-bit 0x20000000 are 0.25, giving 8191.75, so
  // 8192. Channels are averaged: (0.5 + 0)/2 = 0.25 gives 8192. In the six-channel case, byte 5 is
  // the sixth channel of frame 0: (224 − 128)/128 = 0.75, and 0.75/6 = 0.125 gives 4096.
  for (const auto& c : cases) {
    const Parsed p = parse(c.bytes);
    ASSERT_TRUE(p.ok) << c.name << ": " << p.error;
    ASSERT_EQ(p.sample.frameCount, 16) << c.name;
    EXPECT_EQ(p.sample.copies[0][0], c.first) << c.name;
  }
}

TEST(WavImport, LoudFilesAreLimitedToTheirPeakAndQuietOnesKept) {
  // Full scale (−32768 = −1.0) is scaled to 0.89: 0.89 · 32767 = 29162.63 → 29163.
  std::vector<int16_t> s(64, 0);
  s[3] = -32768;
  s[4] = 16384;
  Parsed p = parse(test::monoWav16(s));
  ASSERT_TRUE(p.ok);
  // One gain of 0.89 / peak applies to every sample. Here the peak is 1.0, so −1.0 gives −29163.
  EXPECT_EQ(p.sample.copies[0][3], -29163);
  EXPECT_EQ(p.sample.copies[0][4], 14581);  // 0.5 · 0.89 · 32767 = 14581.3

  // Float samples beyond ±1 are scaled down the same way; ±1 and above map to ±32767 only
  // after the gain, so the loudest sample lands on 29163.
  WavFormat f32;
  f32.tag = 3;
  f32.bits = 32;
  std::vector<float> f(16, 0.0f);
  // The peak is 4.0, so the gain is 0.89/4. 4.0 becomes 0.89, or 29163, and −2.0 becomes −0.445,
  // or −14581.
  f[0] = 4.0f;
  f[1] = -2.0f;
  Bytes data(f.size() * 4);
  std::memcpy(data.data(), f.data(), data.size());
  p = parse(withFormat(f32, data));
  ASSERT_TRUE(p.ok);
  EXPECT_EQ(p.sample.copies[0][0], 29163);
  EXPECT_EQ(p.sample.copies[0][1], -14581);
  EXPECT_TRUE(p.sample.warning.empty());

  // Infinities and NaNs are read as silence (and said so) instead of making the peak
  // infinite and every other sample 0.
  for (const float bad : {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                          std::numeric_limits<float>::quiet_NaN()}) {
    f.assign(16, 0.5f);
    // The bad value becomes 0, so the peak stays 0.5, below the limit, and the other samples are
    // kept unscaled.
    f[5] = bad;
    std::memcpy(data.data(), f.data(), data.size());
    p = parse(withFormat(f32, data));
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.sample.copies[0][0], 16384) << bad;  // 0.5 · 32767, rounded
    EXPECT_EQ(p.sample.copies[0][5], 0) << bad;
    EXPECT_NE(p.sample.warning.find("1 sample"), std::string::npos) << p.sample.warning;
  }
}

TEST(WavImport, SamplerLoopIsKeptOnlyWhenUsable) {
  const std::vector<int16_t> samples(10000, 1000);
  const struct {
    uint32_t count, start, end;
    bool hasLoop;
    int32_t loopStart, loopEnd;
  } cases[] = {
      {1, 1000, 4999, true, 1000, 5000},
      {1, 1000, 1031, false, 5000, 10000},   // 32 frames long: too short
      {1, 1000, 1032, true, 1000, 1033},
      {1, 0, 9999, true, 0, 10000},
      {1, 0, 10000, false, 5000, 10000},     // ends past the last frame
      {0, 1000, 4999, false, 5000, 10000},   // no loops counted
      {1, 0xFFFFFFF0u, 0xFFFFFFFFu, false, 5000, 10000},
      {1, 4999, 1000, false, 5000, 10000},
  };
  // smpl's end frame is inclusive, so end 4999 gives loopEnd 5000. A loop needs at least 33
  // frames: 1000..1031 is 32 and is refused, 1000..1032 is kept. Loops must also end inside the
  // file, start before they end, and be counted. A refused loop falls back to half the length
  // through the end: 5000..10000.
  for (const auto& c : cases) {
    WavFormat f;
    const Parsed p = parse(riff({fmtChunk(f), test::smplChunk(c.count, c.start, c.end),
                                 chunk("data", test::pcm16(samples))}));
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.sample.hasLoop, c.hasLoop) << c.start << ".." << c.end;
    EXPECT_EQ(p.sample.loopStart, c.loopStart) << c.start << ".." << c.end;
    EXPECT_EQ(p.sample.loopEnd, c.loopEnd) << c.start << ".." << c.end;
  }
}

TEST(WavImport, ChunkWalkSurvivesPaddingRepeatsAndLyingSizes) {
  WavFormat mono;
  WavFormat stereo;
  stereo.channels = 2;
  const Bytes data = test::pcm16(std::vector<int16_t>(40, 2000));

  // An odd-sized chunk before the format is skipped with its pad byte.
  Parsed p = parse(riff({chunk("LIST", zeros(3)), fmtChunk(mono), chunk("data", data)}));
  // The three-byte LIST chunk is followed by one pad byte. If the pad were not skipped, the walk
  // would be misaligned and miss "fmt ".
  ASSERT_TRUE(p.ok);
  EXPECT_EQ(p.sample.frameCount, 40);

  // The last "fmt " counts.
  p = parse(riff({fmtChunk(mono), chunk("data", data), fmtChunk(stereo)}));
  ASSERT_TRUE(p.ok);
  // The later stereo format reads the same 80 data bytes as 4-byte frames, so 20 frames.
  EXPECT_EQ(p.sample.frameCount, 20);

  // A data chunk claiming more than the file holds gives only the bytes that are there.
  Bytes lying = riff({fmtChunk(mono), chunk("data", data, 0x7FFFFFF0)});
  p = parse(lying);
  ASSERT_TRUE(p.ok);
  // The data size is cut to the bytes present: 80 bytes, 40 mono frames.
  EXPECT_EQ(p.sample.frameCount, 40);

  // A chunk whose size runs past the end ends the walk; what came before stands.
  p = parse(riff({fmtChunk(mono), chunk("data", data), chunk("smpl", zeros(8), 0xFFFFFFFFu)}));
  ASSERT_TRUE(p.ok);
  // The smpl chunk that runs past the end stops the walk. The format and data read before it still
  // give a sample, without a loop.
  EXPECT_FALSE(p.sample.hasLoop);

  // A truncated file: the data chunk is cut mid-frame, the odd byte is dropped.
  Bytes cut = riff({fmtChunk(mono), chunk("data", data)});
  cut.resize(cut.size() - 3);
  p = parse(cut);
  ASSERT_TRUE(p.ok);
  // 80 − 3 = 77 bytes is 38.5 frames. The half frame is dropped, leaving 38.
  EXPECT_EQ(p.sample.frameCount, 38);
}

TEST(WavImport, LongFilesAreCutAtTheFrameLimitAndCopiesComeFromTheDecimator) {
  std::vector<int16_t> s(static_cast<size_t>(kWavMaxFrames) + 3);
  // Values stay within −10000..9999, about 0.305 of full scale, below the peak limit. Samples are
  // therefore stored unscaled, which lets the last kept frame compare exactly with the input.
  for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<int16_t>((i * 7919) % 20000 - 10000);
  const Parsed p = parse(test::monoWav16(s));
  ASSERT_TRUE(p.ok);
  EXPECT_EQ(p.sample.frameCount, kWavMaxFrames);
  ASSERT_EQ(p.sample.copies[0].size(), static_cast<size_t>(kWavMaxFrames));
  EXPECT_EQ(p.sample.copies[0].back(), s[kWavMaxFrames - 1]);
  // Each copy comes from decimateByTwo applied to the previous one, so the third copy is a quarter
  // of the frame limit.
  EXPECT_EQ(p.sample.copies[1], decimateByTwo(p.sample.copies[0]));
  EXPECT_EQ(p.sample.copies[2], decimateByTwo(p.sample.copies[1]));
  EXPECT_EQ(p.sample.copies[2].size(), static_cast<size_t>(kWavMaxFrames / 4));
}

class WavFiles : public ::testing::Test {
 protected:
  // Each test gets its own temporary folder, and paths are built inside it.
  std::string path(const char* name) const { return folder_.file(name); }
  test::TempFolder folder_{"wav-import"};
  std::filesystem::path dir_ = folder_.path();
};

TEST_F(WavFiles, SamePathGivesTheSameSampleEvenAfterTheFileChanged) {
  const std::string p = path("tone.wav");
  test::writeFile(p, test::monoWav16(std::vector<int16_t>(100, 500)));
  std::string error = "unchanged";
  // The error text is only written on failure, so "unchanged" survives a successful load.
  const WavSample* a = loadWav(p, &error);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(error, "unchanged");
  EXPECT_EQ(a->path, p);
  test::writeFile(p, test::monoWav16(std::vector<int16_t>(50, 9)));
  // Loads are cached by path. Rewriting or removing the file still returns the first sample, which
  // keeps its 100 frames.
  EXPECT_EQ(loadWav(p), a);
  std::filesystem::remove(p);
  EXPECT_EQ(loadWav(p), a);
  EXPECT_EQ(a->frameCount, 100);
}

TEST_F(WavFiles, FailedLoadsAreNotCached) {
  const std::string p = path("later.wav");
  std::string error;
  EXPECT_EQ(loadWav(p, &error), nullptr);
  EXPECT_EQ(error, "file not found");
  test::writeFile(p, Bytes(10, 'x'));
  // Each failure is retried and reports its own text, so a missing or bad file is read again once
  // it changes.
  EXPECT_EQ(loadWav(p, &error), nullptr);
  EXPECT_EQ(error, "not a WAV file");
  test::writeFile(p, test::monoWav16(std::vector<int16_t>(20, 1)));
  EXPECT_NE(loadWav(p, &error), nullptr);
}

TEST_F(WavFiles, EmptyPathLeavesTheErrorAlone) {
  std::string error = "before";
  // An empty path fails without writing any error text.
  EXPECT_EQ(loadWav("", &error), nullptr);
  EXPECT_EQ(error, "before");
}

TEST_F(WavFiles, DirectoriesFifosAndDevicesAreRefusedWithoutBlocking) {
  const std::string fifo = path("pipe.wav");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // A FIFO with no writer, /dev/zero and a directory would hang or never finish a read if opened
  // as ordinary files. Each is refused with "file not found", and readFileBytes fails on it too.
  for (const std::string& p : {dir_.string(), fifo, std::string("/dev/zero"), std::string("/dev/null")}) {
    std::string error;
    EXPECT_EQ(loadWav(p, &error), nullptr) << p;
    EXPECT_EQ(error, "file not found") << p;
    Bytes bytes;
    EXPECT_FALSE(readFileBytes(p, bytes)) << p;
  }
}

TEST_F(WavFiles, ReadFileBytesReadsEverythingUpToTheLimit) {
  const std::string small = path("small.bin");
  Bytes content(3 * kReadFileBlock + 17);
  // Each byte is its index times 31, modulo 256, so a block read out of order or twice would not
  // compare equal.
  for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<uint8_t>(i * 31);
  test::writeFile(small, content);
  Bytes bytes;
  ASSERT_TRUE(readFileBytes(small, bytes));
  EXPECT_EQ(bytes, content);

  // A (sparse) file far above 256 MiB: reading stops after the block that crosses the limit.
  const std::string huge = path("huge.bin");
  test::writeFile(huge, Bytes{1});
  std::filesystem::resize_file(huge, uint64_t{300} << 20);
  ASSERT_TRUE(readFileBytes(huge, bytes));
  // The sparse 300 MiB file still reads successfully, but stops after the block that crosses
  // kReadFileLimit, so the result is the limit plus one block.
  EXPECT_EQ(bytes.size(), kReadFileLimit + kReadFileBlock);
}

TEST(WavImport, DisplayNameDropsFolderAndWavExtension) {
  const struct {
    const char* path;
    const char* name;
  } cases[] = {
      {"C:\\Samples\\Choir.WAV", "Choir"}, {"/home/u/Choir.WAV", "Choir"},
      {"D:/x/Choir.Wav", "Choir.Wav"},     {"x.wav", "x"},
      {".wav", ".wav"},                    {"dir/.wav", ".wav"},
      {"a\\b/c.wav.bak", "c.wav.bak"},     {"folder/", ""},
      {"", ""},
  };
  // Both '/' and '\' end a folder. Only ".wav" and ".WAV" are removed, so ".Wav" stays. A name
  // that would become empty keeps ".wav". A trailing separator gives an empty name.
  for (const auto& c : cases) EXPECT_EQ(wavDisplayName(c.path), c.name) << c.path;
}

}  // namespace
}  // namespace velkor
