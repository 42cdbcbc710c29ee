// The Standard MIDI File reader: timing through tempo changes and divisions, running status,
// track merging, a clear refusal of what is no MIDI file, and the repair of damaged ones.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/midi_file.h"

namespace velkor {
namespace {

MidiFile parseOk(const std::vector<uint8_t>& bytes) {
  MidiFile file;
  std::string error;
  EXPECT_TRUE(parseMidiFile(bytes.data(), bytes.size(), file, error)) << error;
  return file;
}

TEST(MidiFileTest, TempoMapTimesEventsAcrossTracks) {
  MidiFileWriter w(1, 480);
  w.beginTrack();
  w.tempo(0, 120.0);
  w.tempo(960, 60.0);  // after 1 s
  w.endTrack(960);
  w.beginTrack();
  w.message(0, 0x90, 60, 100);
  w.message(480, 0x90, 64, 100);   // running status
  w.message(1440, 0x80, 60, 0);    // 1 s + 480 ticks at 60 BPM = 2 s
  w.message(1440, 0xC3, 7);        // one data byte
  w.endTrack(1500);
  w.beginTrack();
  w.message(0, 0xB1, 7, 90);       // same time as the first note: track order decides
  w.endTrack(0);
  const MidiFile file = parseOk(w.bytes());
  EXPECT_EQ(file.format, 1);
  EXPECT_EQ(file.trackCount, 3);
  ASSERT_EQ(file.messages.size(), 5u);
  EXPECT_EQ(file.messages[0].status, 0x90);
  EXPECT_EQ(file.messages[1].status, 0xB1);
  EXPECT_DOUBLE_EQ(file.messages[2].seconds, 0.5);
  EXPECT_EQ(file.messages[2].data1, 64);
  EXPECT_DOUBLE_EQ(file.messages[3].seconds, 2.0);
  EXPECT_EQ(file.messages[4].status, 0xC3);
  EXPECT_EQ(file.messages[4].data1, 7);
  EXPECT_NEAR(file.lengthSeconds, 2.0 + 60.0 / 480 / 60.0 * 60, 1e-9);
  EXPECT_DOUBLE_EQ(file.tempoAt(0.99), 120.0);
  EXPECT_DOUBLE_EQ(file.tempoAt(1.0), 60.0);
}

TEST(MidiFileTest, Format0AndSmpteDivision) {
  // Format 0, 25 fps × 40 ticks per frame = 1 ms per tick, whatever the tempo says.
  const std::vector<uint8_t> bytes = {
      'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0xE7, 40,
      'M', 'T', 'r', 'k', 0, 0, 0, 19,
      0x00, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40,  // 60 BPM
      0x83, 0x74, 0x90, 0x3C, 0x64,              // 500 ticks
      0x64, 0x3C, 0x00,                          // 100 ticks, running status
      0x00, 0xFF, 0x2F, 0x00};
  const MidiFile file = parseOk(bytes);
  EXPECT_EQ(file.format, 0);
  ASSERT_EQ(file.messages.size(), 2u);
  EXPECT_NEAR(file.messages[0].seconds, 0.5, 1e-12);
  EXPECT_NEAR(file.messages[1].seconds, 0.6, 1e-12);
  EXPECT_EQ(file.messages[1].status, 0x90);
  EXPECT_EQ(file.messages[1].data2, 0);
}

// A format-0 file at 96 ticks per quarter around one track's bytes.
std::vector<uint8_t> track(const std::vector<uint8_t>& body) {
  std::vector<uint8_t> out = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96,
                              'M', 'T', 'r', 'k', 0, 0, 0, static_cast<uint8_t>(body.size())};
  for (uint8_t b : body) out.push_back(b);
  return out;
}

// A valid format-0 file with one note, as a base for damage.
std::vector<uint8_t> oneNote() {
  MidiFileWriter w(0, 96);
  w.beginTrack();
  w.message(0, 0x90, 60, 100);
  w.message(96, 0x80, 60, 0);
  w.endTrack(96);
  return w.bytes();
}

TEST(MidiFileTest, WhatIsNoMidiFileIsRefusedWithAReason) {
  const std::vector<uint8_t> good = oneNote();
  const auto with = [&](size_t at, std::vector<uint8_t> bytes) {
    std::vector<uint8_t> out = good;
    for (size_t i = 0; i < bytes.size(); ++i) out[at + i] = bytes[i];
    return out;
  };
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"empty", {}},
      {"no MThd", with(0, {'R', 'I', 'F', 'F'})},
      {"header length 2", with(4, {0, 0, 0, 2})},
      {"header length past the end", with(4, {0x7F, 0xFF, 0xFF, 0xFF})},
      {"format 3", with(8, {0, 3})},
      {"SMPTE 23 fps", with(12, {0xE9, 40})},
      {"no track chunk", with(14, {'X', 'T', 'r', 'k'})},
      {"header cut inside the track header", std::vector<uint8_t>(good.begin(), good.begin() + 20)},
      {"longer than an hour", track({0x00, 0xFF, 0x51, 0x03, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0x90, 60, 100})},
  };
  for (const auto& c : cases) {
    MidiFile file;
    std::string error;
    EXPECT_FALSE(parseMidiFile(c.bytes.data(), c.bytes.size(), file, error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
  }
}

// Damage other players forgive is repaired where the intent is clear, with one warning line
// per kind of damage; the messages that survive are the ones a MIDI receiver would have heard.
TEST(MidiFileTest, DamagedFilesPlayWhatIsClearWithOneWarningPerKind) {
  const std::vector<uint8_t> good = oneNote();
  const auto with = [&](size_t at, std::vector<uint8_t> bytes) {
    std::vector<uint8_t> out = good;
    for (size_t i = 0; i < bytes.size(); ++i) out[at + i] = bytes[i];
    return out;
  };
  MidiFileWriter two(2, 96);
  for (int t = 0; t < 2; ++t) {
    two.beginTrack();
    two.message(0, 0x90, static_cast<uint8_t>(60 + t), 100);
    two.message(96, 0x80, static_cast<uint8_t>(60 + t), 0);
    two.endTrack(96);
  }
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    size_t messages;
    const char* warning;  // a word of the one warning line
  } cases[] = {
      {"status byte inside a note", track({0x00, 0x90, 0x3C, 0x90, 0x3E, 0x64, 0x10, 0x80, 0x3E, 0x00}), 2,
       "broken messages"},
      {"status byte as the first data byte", track({0x00, 0x90, 0xC0, 0x05, 0x00, 0x90, 0x3C, 0x64}), 2,
       "broken messages"},
      {"data byte first", track({0x00, 0x3C, 0x00, 0x90, 0x3C, 0x64}), 1, "without a status"},
      {"format 2", two.bytes(), 4, "one after another"},
      {"format 0 with two tracks declared", with(10, {0, 2}), 2, "declares 2"},
      {"no tracks declared", with(10, {0, 0}), 2, "declares 0"},
      {"missing second track", with(8, {0, 1, 0, 2}), 2, "the file has 1"},
      {"division 0", with(12, {0, 0}), 2, "480"},
      {"tempo 0", track({0x00, 0xFF, 0x51, 0x03, 0, 0, 0, 0x00, 0x90, 0x3C, 0x64}), 1, "tempo"},
      {"tempo of length 2", track({0x00, 0xFF, 0x51, 0x02, 1, 2, 0x00, 0x90, 0x3C, 0x64}), 1, "tempo"},
      {"note cut short", track({0x00, 0x90, 0x3C, 0x64, 0x10, 0x90, 0x3C}), 1, "end inside"},
      {"delta runs off the end", track({0x00, 0x90, 0x3C, 0x64, 0x81, 0x81}), 1, "end inside"},
      {"five-byte delta", track({0x00, 0x90, 0x3C, 0x64, 0x81, 0x81, 0x81, 0x81, 0x01, 0x80, 0x3C, 0}), 1,
       "end inside"},
      {"meta length past the end", track({0x00, 0x90, 0x3C, 0x64, 0x00, 0xFF, 0x01, 0x7F, 'a'}), 1, "end inside"},
      {"sysex length past the end", track({0x00, 0x90, 0x3C, 0x64, 0x00, 0xF0, 0x8F, 0x7F, 0xF7}), 1,
       "end inside"},
      {"track length past the end of the file", with(18, {0, 0, 1, 0}), 2, "end inside"},
      {"system message in a track", track({0x00, 0xF8, 0x00, 0x90, 0x3C, 0x64}), 1, "system messages"},
  };
  for (const auto& c : cases) {
    MidiFile file;
    std::string error;
    ASSERT_TRUE(parseMidiFile(c.bytes.data(), c.bytes.size(), file, error)) << c.what << ": " << error;
    EXPECT_EQ(file.messages.size(), c.messages) << c.what;
    ASSERT_EQ(file.warnings.size(), 1u) << c.what;
    EXPECT_NE(file.warnings[0].find(c.warning), std::string::npos) << c.what << ": " << file.warnings[0];
    for (const TimedMidiMessage& m : file.messages) {
      EXPECT_LT(m.data1, 0x80) << c.what;
      EXPECT_LT(m.data2, 0x80) << c.what;
    }
  }
  // The broken note is dropped and the message whose status byte cut into it plays.
  const std::vector<uint8_t> broken = track({0x00, 0x90, 0x3C, 0x90, 0x3E, 0x64});
  const MidiFile resynced = parseOk(broken);
  ASSERT_EQ(resynced.messages.size(), 1u);
  EXPECT_EQ(resynced.messages[0].data1, 0x3E);
  // Format 2: the second track starts where the first ended, a quarter note (0.5 s) later.
  const MidiFile sequence = parseOk(two.bytes());
  ASSERT_EQ(sequence.messages.size(), 4u);
  EXPECT_EQ(sequence.messages[2].data1, 61);
  EXPECT_NEAR(sequence.messages[2].seconds, 0.5, 1e-12);
  EXPECT_NEAR(sequence.lengthSeconds, 1.0, 1e-12);
  // Several kinds give one line each.
  const MidiFile several = parseOk(track({0x00, 0xFF, 0x51, 0x03, 0, 0, 0, 0x00, 0x3C, 0x00, 0xF8}));
  EXPECT_EQ(several.warnings.size(), 3u);
  EXPECT_TRUE(parseOk(good).warnings.empty());
  // Other chunk types are skipped and a missing end-of-track is tolerated.
  std::vector<uint8_t> extra = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96,
                                'X', 'Y', 'Z', 'W', 0, 0, 0, 2, 1, 2,
                                'M', 'T', 'r', 'k', 0, 0, 0, 4, 0x00, 0x90, 0x3C, 0x64};
  EXPECT_EQ(parseOk(extra).messages.size(), 1u);
}

}  // namespace
}  // namespace velkor
