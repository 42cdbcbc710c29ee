// Attaching WAV files to layers through the engine, and hearing them (and ROM keymaps) through
// the whole render path at both host rates and both oversampling factors.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/qz_engine.h"
#include "library/engine_options.h"
#include "library/session.h"
#include "library/wav_import.h"
#include "params/param_registry.h"
#include "tests/support/listen.h"
#include "tests/support/signal_analysis.h"
#include "tests/support/temp_folder.h"
#include "tests/support/wav_builder.h"

namespace velkor {
namespace {

// Each test gets a temp folder with two WAVs, an engine reset to the Init program, and a log of
// every row reported through onParamEdit.
class LayerWav : public testing::Test {
 protected:
  void SetUp() override {
    // A 441 Hz sine (100 frames a period) of two seconds, looped over its second half.
    looped_ = (dir_ / "looped.wav").string();
    // smplChunk(1, 44100, 88199) loops frames 44100 to 88199 of the 88200 written, which is the
    // second half. With 100 frames per period at 44100 Hz, the sine is 441 Hz.
    test::WavFormat format;
    test::writeFile(looped_, test::riff({test::fmtChunk(format), test::smplChunk(1, 44100, 88199),
                                         test::chunk("data", test::pcm16(test::sineSamples(88200, 100.0, 16000.0)))}));
    plainFile_ = (dir_ / "plain.wav").string();
    // Has no smpl chunk, so it carries no loop points.
    test::writeFile(plainFile_, test::monoWav16(test::sineSamples(1000, 100.0, 16000.0)));
    ProgramRecord init;  // from "Init", not from library program 0
    initProgram(init);
    engine_.replaceProgram(init);
    // Attaching reports its row changes here; the tests check which rows appear.
    engine_.callbacks.onParamEdit = [this](int row, float) { edited_.push_back(row); };
  }

  // The helpers convert through the registry, so tests read and write real units such as key 69
  // instead of normalized values.
  float real(int row) { return ParamRegistry::instance().fromNormalized(row, engine_.getParamNormalized(row)); }
  void setReal(int row, float value) { engine_.setParamNormalized(row, ParamRegistry::instance().toNormalized(row, value)); }

  test::TempFolder folder_{"layer-wav"};
  // Initialized from folder_, which works only because folder_ is declared first and so
  // constructed first.
  std::filesystem::path dir_ = folder_.path();
  std::string looped_, plainFile_;
  QzEngine engine_{Session::shared()};
  std::vector<int> edited_;
};

TEST_F(LayerWav, AttachingSetsPathHandleAndLayerRowsThroughTheEditorPath) {
  setReal(layerRow(2, kLayerOn), 0.0f);
  engine_.takeDirty();
  ASSERT_TRUE(engine_.loadLayerWav(2, looped_));
  EXPECT_TRUE(engine_.takeDirty());
  const ProgramRecord program = engine_.copyProgram();
  EXPECT_EQ(program.wavPaths[2], looped_);
  // Expects a second load of the same path to return the handle the program already holds.
  EXPECT_EQ(program.wavHandles[2], loadWav(looped_));
  EXPECT_EQ(real(layerRow(2, kLayerSrc)), 1.0f);
  EXPECT_EQ(real(layerRow(2, kLayerOn)), 1.0f);
  EXPECT_EQ(real(layerRow(2, kLayerLoop)), 1.0f);
  // Loop start at frame 44100 of 88200 gives 0.5, and the loop end at the last frame reads as 1.0
  // within the tolerance.
  EXPECT_NEAR(real(layerRow(2, kLayerLps)), 0.5f, 1e-6);
  EXPECT_NEAR(real(layerRow(2, kLayerLpe)), 1.0f, 1e-6);
  for (int offset : {kLayerSrc, kLayerOn, kLayerLoop, kLayerLps, kLayerLpe}) {
    EXPECT_NE(std::find(edited_.begin(), edited_.end(), layerRow(2, offset)), edited_.end()) << offset;
  }

  // A file without loop points: the loop rows go to their defaults, the Loop switch stays.
  edited_.clear();
  ASSERT_TRUE(engine_.loadLayerWav(5, plainFile_));
  EXPECT_EQ(real(layerRow(5, kLayerLoop)), 0.0f);
  EXPECT_NEAR(real(layerRow(5, kLayerLps)), 0.5f, 1e-6);
  EXPECT_NEAR(real(layerRow(5, kLayerLpe)), 1.0f, 1e-6);
  // The Loop switch is left alone for a file without loop points: no edit is reported for it.
  EXPECT_EQ(std::find(edited_.begin(), edited_.end(), layerRow(5, kLayerLoop)), edited_.end());
  EXPECT_EQ(engine_.copyProgram().wavPaths[2], looped_);  // the other layer keeps its WAV

  // Detaching: Source back to ROM, path and handle gone.
  engine_.clearLayerWav(2);
  const ProgramRecord cleared = engine_.copyProgram();
  EXPECT_TRUE(cleared.wavPaths[2].empty());
  EXPECT_EQ(cleared.wavHandles[2], nullptr);
  EXPECT_EQ(real(layerRow(2, kLayerSrc)), 0.0f);
  EXPECT_EQ(cleared.wavPaths[5], plainFile_);
}

// Indexes 8 and -1 fall outside the layers, the missing file fails to open, and a 15-frame file is
// too short. Afterwards no value, path or edit may have changed.
TEST_F(LayerWav, FailedAttachmentsChangeNothing) {
  const ProgramRecord before = engine_.copyProgram();
  std::string error;
  EXPECT_FALSE(engine_.loadLayerWav(8, looped_, &error));
  EXPECT_FALSE(engine_.loadLayerWav(-1, looped_, &error));
  EXPECT_FALSE(engine_.loadLayerWav(0, (dir_ / "missing.wav").string(), &error));
  EXPECT_EQ(error, "file not found");
  test::writeFile((dir_ / "short.wav").string(), test::monoWav16(std::vector<int16_t>(15, 0)));
  EXPECT_FALSE(engine_.loadLayerWav(0, (dir_ / "short.wav").string(), &error));
  EXPECT_EQ(error, "WAV too short");
  const ProgramRecord after = engine_.copyProgram();
  EXPECT_EQ(after.values, before.values);
  EXPECT_EQ(after.wavPaths, before.wavPaths);
  EXPECT_TRUE(edited_.empty());
  engine_.clearLayerWav(8);  // ignored
}

// Holds note 69 on a program whose layer 1 plays the source under test and returns the left
// output after the first 0.2 s.
std::vector<double> renderNote(QzEngine& engine, double rate, int seconds) {
  // The note-on is sent only in the first block and the list is then cleared, so the note is held
  // throughout.
  std::vector<MidiEvent> on = {{0, 0x90, 69, 100}};
  const int block = 512;
  std::vector<float> left(block), right(block);
  std::vector<double> out;
  // Whole blocks are rendered. At 44100 Hz for 2 s that is 173 blocks. Blocks starting before
  // frame 8820 are dropped, which is the first 18, leaving 155 × 512 = 79360 samples.
  for (int done = 0; done < static_cast<int>(rate) * seconds; done += block) {
    engine.processBlock(left.data(), right.data(), block, on.data(), static_cast<int>(on.size()), 120.0);
    on.clear();
    if (done >= rate * 0.2) out.insert(out.end(), left.begin(), left.end());
  }
  return out;
}

TEST_F(LayerWav, AnAttachedWavSoundsAtItsRootKeyAtEveryRate) {
  for (double rate : {44100.0, 48000.0}) {
    for (int oversample : {1, 2}) {
      // The oversampling option is set only around updateSampleRate and then restored to 2, so
      // later code sees the usual value.
      engineOptions().oversample = oversample;
      engine_.updateSampleRate(rate);
      engineOptions().oversample = 2;
      // The WAV is attached again after each rate change, before the layers are set up.
      ASSERT_TRUE(engine_.loadLayerWav(0, looped_));
      for (int layer = 1; layer < kLayerCount; ++layer) setReal(layerRow(layer, kLayerOn), 0.0f);
      // With the root at 69, playing note 69 should reproduce the file's own 441 Hz whatever the
      // host rate or oversampling.
      setReal(layerRow(0, kLayerRoot), 69.0f);
      const std::vector<double> out = renderNote(engine_, rate, 2);
      test::keepForListening(
          out, rate,
          std::to_string(static_cast<int>(rate)) + "-" + std::to_string(oversample) + "x");
      EXPECT_NEAR(test::centsBetween(test::measureFrequency(out, rate), 441.0), 0.0, 0.5)
          << rate << " Hz, " << oversample << "x";
      // Hard-stops the held voice so the next rate starts silent.
      engine_.allNotesOff(true);
    }
  }
}

TEST_F(LayerWav, PresetTextPlaysRomKeymapsAndWavFiles) {
  ProgramRecord program = engine_.copyProgram();
  // Layer 1 plays ROM keymap 0 and the seven other layers are off; any audible output (peak above
  // 0.001) passes.
  programFromText(program, "l1on=1\nl1src=0\nl1km=0\nl2on=0\nl3on=0\nl4on=0\nl5on=0\nl6on=0\nl7on=0\nl8on=0", "");
  engine_.replaceProgram(program);
  EXPECT_GT(test::peak(renderNote(engine_, 44100.0, 1)), 0.001);
  engine_.allNotesOff(true);

  // The test relies on this text changing only layer 1's source, root and file. Parsing l1wav
  // loads the file into the handle checked on the next line.
  programFromText(program, "l1src=1\nl1root=69\nl1wav=" + looped_, "");
  ASSERT_NE(program.wavHandles[0], nullptr);
  engine_.replaceProgram(program);
  const std::vector<double> out = renderNote(engine_, 44100.0, 2);
  EXPECT_NEAR(test::centsBetween(test::measureFrequency(out, 44100.0), 441.0), 0.0, 0.5);
}

}  // namespace
}  // namespace velkor
