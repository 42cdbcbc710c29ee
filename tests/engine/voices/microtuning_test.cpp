// Microtuning through the engine: keys rendered with a sine synthesis layer sound within a
// cent of hand-computed tables (equal temperament, 19-EDO, a just scale on the white keys
// with A4 at 440 Hz and silent black keys); sample layers take the tuned pitch while their
// keymap zone stays that of the played key; bad files keep the tuning in force.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/qz_engine.h"
#include "library/program_record.h"
#include "library/session.h"
#include "library/wav_sample.h"
#include "params/param_registry.h"
#include "params/param_rows.h"
#include "tests/engine/voices/sine_program.h"
#include "tests/support/listen.h"
#include "tests/support/signal_analysis.h"

namespace velkor {
namespace {

std::string dataFile(const std::string& name) {
  std::ifstream in("tests/data/tuning/" + name, std::ios::binary);
  EXPECT_TRUE(in.good()) << name;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The frequency of key alone, measured over 0.4 s after 0.1 s; 0 when it is silent.
double renderedHz(QzEngine& engine, int key) {
  constexpr int kRate = 44100;
  std::vector<float> left(kRate / 2), right(kRate / 2);
  const MidiEvent on{0, 0x90, static_cast<uint8_t>(key), 100};
  engine.processBlock(left.data(), right.data(), static_cast<int>(left.size()), &on, 1, 120.0);
  const MidiEvent off{0, 0xB0, 120, 0};  // all sound off for the next key
  float spare[1];
  engine.processBlock(spare, spare, 0, &off, 1, 120.0);
  test::keepForListening(left, right, kRate, "key" + std::to_string(key));
  std::vector<double> x(left.begin() + kRate / 10, left.end());
  if (test::peak(x) < 1e-4) return 0.0;
  return test::measureFrequency(x, kRate);
}

struct TableCase {
  const char* scl;
  const char* kbm;  // "" for the default mapping
  std::vector<std::pair<int, double>> keys;  // key and its frequency (0: silent)
};

TEST(Microtuning, RenderedKeysMatchHandComputedTables) {
  const TableCase cases[] = {
      {"12tet.scl", "", {{48, 130.8128}, {57, 220.0}, {60, 261.6256}, {69, 440.0}, {72, 523.2511}, {81, 880.0}}},
      {"19edo.scl", "", {{41, 130.8128}, {50, 181.6533}, {60, 261.6256}, {61, 271.3463}, {70, 376.8053}, {79, 523.2511}}},
      {"ptolemy.scl", "white_keys_a440.kbm",
       {{57, 220.0}, {60, 264.0}, {61, 0.0}, {62, 297.0}, {63, 0.0}, {64, 330.0}, {65, 352.0}, {66, 0.0},
        {67, 396.0}, {69, 440.0}, {71, 495.0}, {72, 528.0}, {84, 1056.0}}},
  };
  QzEngine engine{Session::shared()};
  engine.updateSampleRate(44100.0);
  engine.replaceProgram(sineProgram());
  for (const TableCase& c : cases) {
    SCOPED_TRACE(c.scl);
    std::string error;
    ASSERT_TRUE(engine.setTuning(dataFile(c.scl), *c.kbm ? dataFile(c.kbm) : "", c.scl, &error)) << error;
    for (const auto& [key, hz] : c.keys) {
      const double measured = renderedHz(engine, key);
      if (hz == 0.0) {
        EXPECT_EQ(measured, 0.0) << "key " << key << " is unmapped";
      } else {
        EXPECT_NEAR(test::centsBetween(measured, hz), 0.0, 1.0) << "key " << key << ": " << measured << " Hz";
      }
    }
  }
  engine.resetTuning();
  EXPECT_NEAR(test::centsBetween(renderedHz(engine, 61), 277.1826), 0.0, 1.0);
}

TEST(Microtuning, SampleLayersKeepThePlayedKeysZoneAndTakeTheTunedPitch) {
  for (int source : {0, 1}) {  // ROM, WAV
    SCOPED_TRACE(source == 0 ? "ROM" : "WAV");
    QzEngine engine{Session::shared()};
    ProgramRecord p = sineProgram();
    setReal(p, layerRow(0, kLayerSrc), static_cast<float>(source));
    setReal(p, layerRow(0, kLayerFt), 0.0f);
    WavSample wav;
    wav.sampleRate = 44100.0f;
    wav.frameCount = 4000;
    for (auto& copy : wav.copies) copy.assign(4000, 1000);
    if (source == 1) p.wavHandles[0] = &wav;
    engine.replaceProgram(p);
    const auto slotOf = [&](int key) {
      float out[64];
      const MidiEvent on{0, 0x90, static_cast<uint8_t>(key), 100};
      engine.processBlock(out, out, 32, &on, 1, 120.0);
      const SampleSlot slot = engine.voices[0].sampleSlots[0];
      const MidiEvent off{0, 0xB0, 120, 0};
      engine.processBlock(out, out, 0, &off, 1, 120.0);
      return slot;
    };
    const SampleSlot equal = slotOf(70);
    ASSERT_TRUE(equal.active);
    ASSERT_TRUE(engine.setTuning(dataFile("19edo.scl"), "", "19edo"));
    const SampleSlot tuned = slotOf(70);
    // Key 70 of 19-EDO sits 10 steps above middle C: 1000 · 12/19 − 1000 cents from 12-TET
    // (the pitch path resolves whole cents).
    EXPECT_EQ(tuned.header.start, equal.header.start);
    EXPECT_NEAR(std::log2(static_cast<double>(tuned.taps[0].step) / equal.taps[0].step) * 1200.0,
                1000.0 * 12.0 / 19.0 - 1000.0, 0.5);
  }
}

TEST(Microtuning, BadFilesNameTheirFaultAndKeepTheTuning) {
  const struct {
    const char* scl;
    const char* kbm;
    const char* message;
  } cases[] = {
      {"", "", "Scale file: the scale needs a description line and a pitch count"},
      {"d\n3\n100.0\n200.0\n", "", "Scale file: the scale has 2 of its 3 pitches"},
      {"d\n2\n100.0\n-3/2\n", "", "Scale file: line 4: \"-3/2\" is not a positive ratio"},
      {"d\n1\nabc.\n", "", "Scale file: line 3: \"abc.\" is not a pitch in cents"},
      {"d\n2\n100.0\n-5.0\n", "", "Scale file: line 4: the last pitch (the period) must be above 1/1"},
      {"d\nmany\n", "", "Scale file: line 2: the pitch count must be a whole number from 1 to 1024"},
      {"d\n1\n2/1\n", "12\n0\n127\n60\n69\n440\n", "Mapping file: the mapping needs seven lines"},
      {"d\n1\n2/1\n", "1\n0\n200\n60\n69\n440\n1\n0\n", "Mapping file: line 3: the last key must be a whole number from 0 to 127"},
      {"d\n1\n2/1\n", "1\n0\n127\n60\n69\n-440\n1\n0\n", "Mapping file: line 6: the reference frequency"},
      {"d\n1\n2/1\n", "2\n0\n127\n60\n69\n440\n1\n0\n", "Mapping file: the mapping has 1 of its 2 keys"},
  };
  QzEngine engine{Session::shared()};
  ASSERT_TRUE(engine.setTuning(dataFile("19edo.scl"), "", "19edo"));
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(engine.setTuning(c.scl, c.kbm, "bad", &error));
    EXPECT_EQ(error.rfind(c.message, 0), 0u) << error;
  }
  EXPECT_EQ(engine.playingSettings().tuningName, "19edo");
  EXPECT_EQ(engine.tuningDescription(), "19 equal divisions of the octave");
}

TEST(Microtuning, StateKeepsTheTextsAndMpeAndOlderChunksResetThem) {
  QzEngine engine{Session::shared()};
  ASSERT_TRUE(engine.setTuning(dataFile("ptolemy.scl"), dataFile("white_keys_a440.kbm"), "ptolemy"));
  engine.setMpe(true, 7, 24);
  const std::string chunk = engine.saveState();
  QzEngine restored{Session::shared()};
  ASSERT_TRUE(restored.loadState(chunk));
  const PlayingSettings settings = restored.playingSettings();
  EXPECT_EQ(settings, engine.playingSettings());
  EXPECT_EQ(settings.tuningKbm, dataFile("white_keys_a440.kbm"));
  EXPECT_TRUE(settings.mpe);
  // A chunk without the new lines (as an older version wrote it) is equal temperament, no MPE.
  const std::string older = chunk.substr(0, chunk.find("\ntname=") + 1);
  ASSERT_TRUE(restored.loadState(older));
  EXPECT_EQ(restored.playingSettings(), PlayingSettings{});
}

}  // namespace
}  // namespace velkor
