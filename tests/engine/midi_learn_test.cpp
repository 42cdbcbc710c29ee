// MIDI learn through the engine: listening binds the next learnable controller, forgetting
// unbinds, 14-bit pairs, the rows handed to the shell, and the bindings in the state chunk
// (round trip, and a chunk with bindings loading its program in a reader without them).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/qz_engine.h"
#include "library/controller_bindings.h"
#include "library/session.h"
#include "library/state_chunk.h"
#include "params/number_text.h"
#include "params/param_rows.h"

namespace velkor {
namespace {

const int kCutoff = layerRow(0, kLayerCut);

void controller(QzEngine& engine, int cc, int value, int channel = 0) {
  std::vector<float> l(32), r(32);
  const MidiEvent event{0, static_cast<uint8_t>(0xB0 | channel), static_cast<uint8_t>(cc),
                        static_cast<uint8_t>(value)};
  engine.processBlock(l.data(), r.data(), 32, &event, 1, 120.0);
}

TEST(MidiLearn, ListeningBindsTheNextLearnableControllerOnly) {
  struct Case {
    int cc;
    bool learnable;
  };
  const Case cases[] = {{0, true},   {74, true},   {119, true}, {32, true},   {1, false},
                        {2, false},  {7, false},   {10, false}, {11, false},  {64, false},
                        {33, false}, {43, false},  {120, false}, {123, false}, {127, false}};
  for (const Case& c : cases) {
    QzEngine engine{Session::shared()};
    engine.setParamNormalized(kCutoff, 0.5f);
    engine.midiLearn.startLearning(kCutoff);
    controller(engine, c.cc, 127, 5);
    if (c.learnable) {
      EXPECT_EQ(engine.midiLearn.controllerOf(kCutoff), c.cc);
      EXPECT_EQ(engine.midiLearn.learningRow(), -1);
      EXPECT_FLOAT_EQ(engine.getParamNormalized(kCutoff), 1.0f) << c.cc;  // the move counts
      controller(engine, c.cc, 0, 9);  // any channel
      EXPECT_FLOAT_EQ(engine.getParamNormalized(kCutoff), 0.0f) << c.cc;
    } else {
      EXPECT_EQ(engine.midiLearn.controllerOf(kCutoff), -1) << c.cc;
      EXPECT_EQ(engine.midiLearn.learningRow(), kCutoff) << c.cc;  // still listening
      EXPECT_FLOAT_EQ(engine.getParamNormalized(kCutoff), 0.5f) << c.cc;
    }
  }
  // A fixed duty keeps working while a knob listens.
  QzEngine engine{Session::shared()};
  engine.midiLearn.startLearning(kCutoff);
  controller(engine, 1, 127);
  EXPECT_FLOAT_EQ(engine.play.modWheel, 1.0f);
}

TEST(MidiLearn, ForgettingRebindingAndClearing) {
  QzEngine engine{Session::shared()};
  const int volume = kRowVol;
  engine.midiLearn.startLearning(kCutoff);
  controller(engine, 74, 10);
  engine.midiLearn.startLearning(volume);
  controller(engine, 20, 10);
  // The cutoff learns another controller: 74 lets go of it.
  engine.midiLearn.startLearning(kCutoff);
  controller(engine, 21, 100);
  EXPECT_EQ(engine.midiLearn.controllerOf(kCutoff), 21);
  controller(engine, 74, 0);
  EXPECT_FLOAT_EQ(engine.getParamNormalized(kCutoff), 100.0f / 127.0f);
  // The volume learns 21: the cutoff loses it.
  engine.midiLearn.startLearning(volume);
  controller(engine, 21, 127);
  EXPECT_EQ(engine.midiLearn.controllerOf(kCutoff), -1);
  EXPECT_EQ(engine.midiLearn.controllerOf(volume), 21);

  engine.midiLearn.forget(volume);
  controller(engine, 21, 0);
  EXPECT_FLOAT_EQ(engine.getParamNormalized(volume), 1.0f);
  EXPECT_TRUE(engine.midiLearn.bindings().empty());

  engine.midiLearn.startLearning(kCutoff);
  controller(engine, 30, 5);
  engine.midiLearn.startLearning(volume);
  engine.midiLearn.clearAll();
  EXPECT_TRUE(engine.midiLearn.bindings().empty());
  EXPECT_EQ(engine.midiLearn.learningRow(), -1);
  controller(engine, 30, 99);
  EXPECT_FLOAT_EQ(engine.getParamNormalized(kCutoff), 5.0f / 127.0f);
}

TEST(MidiLearn, FourteenBitPairs) {
  QzEngine engine{Session::shared()};
  engine.midiLearn.startLearning(kCutoff);
  controller(engine, 20, 127);  // coarse alone: 7 bits
  EXPECT_FLOAT_EQ(engine.getParamNormalized(kCutoff), 1.0f);
  struct Step {
    int cc, value;
    float expected;
  };
  const Step steps[] = {
      {20, 64, 64 / 127.0f},           // no fine half seen yet: still 7 bits
      {52, 0, 64 * 128 / 16383.0f},    // the fine half arrives: 14 bits from here on
      {20, 10, 10 * 128 / 16383.0f},   // a coarse value clears the fine bits
      {52, 100, (10 * 128 + 100) / 16383.0f},
      {52, 127, (10 * 128 + 127) / 16383.0f},
      {20, 127, 127 * 128 / 16383.0f},
      {52, 127, 1.0f},
  };
  for (const Step& s : steps) {
    controller(engine, s.cc, s.value);
    EXPECT_FLOAT_EQ(engine.getParamNormalized(kCutoff), s.expected) << s.cc << " " << s.value;
  }
  // 52 is the pair's fine half, not a controller of its own: it is never learned away from it.
  engine.midiLearn.startLearning(kRowVol);
  controller(engine, 52, 3);
  EXPECT_EQ(engine.midiLearn.learningRow(), kRowVol);
  EXPECT_FLOAT_EQ(engine.getParamNormalized(kCutoff), (127 * 128 + 3) / 16383.0f);
  // A controller of 32–63 without a bound partner is learnable on its own.
  controller(engine, 60, 127);
  EXPECT_EQ(engine.midiLearn.controllerOf(kRowVol), 60);
}

TEST(MidiLearn, MovedRowsAreHandedOnOnce) {
  QzEngine engine{Session::shared()};
  engine.midiLearn.startLearning(kCutoff);
  controller(engine, 74, 1);
  engine.midiLearn.startLearning(kRowVol);
  controller(engine, 75, 1);
  controller(engine, 74, 2);
  std::vector<int> rows;
  engine.midiLearn.takeMovedRows([&](int row) { rows.push_back(row); });
  EXPECT_EQ(rows, (std::vector<int>{kRowVol, kCutoff}));
  rows.clear();
  engine.midiLearn.takeMovedRows([&](int row) { rows.push_back(row); });
  EXPECT_TRUE(rows.empty());
}

// The chunk reader as it was before bindings existed: the header keys and the "p." lines.
ProgramRecord readAsOlderReader(const std::string& text) {
  ProgramRecord program;
  initProgram(program);
  for (const auto& [key, value] : splitKeyValues(text, '\n')) {
    if (key == "pname") program.name = value;
    if (key == "pcat") program.category = readInt(value);
  }
  programFromText(program, text, "p.");
  return program;
}

TEST(MidiLearn, BindingsTravelInTheStateChunkAfterTheProgram) {
  QzEngine source{Session::shared()};
  source.selectProgram(2);
  source.midiLearn.startLearning(kCutoff);
  controller(source, 74, 64);
  source.midiLearn.startLearning(kRowVol);
  controller(source, 0, 90);
  const std::string with = source.saveState();
  const std::string without =
      stateChunkText(source.currentProgram.load(), source.storedCombiIndex, source.copyProgram());
  // Additive: the chunk without bindings, then one line per binding in controller order.
  ASSERT_TRUE(with.starts_with(without));
  EXPECT_EQ(with.substr(without.size()), "learn.0=vol\nlearn.74=l1cut\n");

  QzEngine restored{Session::shared()};
  ASSERT_TRUE(restored.loadState(with));
  EXPECT_EQ(restored.saveState(), with);
  EXPECT_EQ(restored.midiLearn.controllerOf(kCutoff), 74);
  controller(restored, 74, 127);
  EXPECT_FLOAT_EQ(restored.getParamNormalized(kCutoff), 1.0f);

  // An older chunk (no bindings) restores "no bindings", and a binding being learned stops.
  restored.midiLearn.startLearning(layerRow(1, kLayerCut));
  ASSERT_TRUE(restored.loadState(without));
  EXPECT_TRUE(restored.midiLearn.bindings().empty());
  EXPECT_EQ(restored.midiLearn.learningRow(), -1);

  // A reader without bindings loads the same sound from either chunk.
  const ProgramRecord older = readAsOlderReader(with);
  PluginState current;
  ASSERT_TRUE(parseStateChunk(without, current));
  EXPECT_EQ(older.values, current.program.values);
  EXPECT_EQ(older.name, current.program.name);
  EXPECT_EQ(older.category, current.program.category);
}

TEST(MidiLearn, StateLinesThatAreNotBindingsAreSkipped) {
  const std::string header = "VELKORSTATE=1\n";
  const char* refused[] = {"learn.7=l1cut",   "learn.64=l1cut", "learn.120=l1cut", "learn.-1=l1cut",
                           "learn.1000=vol",  "learn.=vol",     "learn.74x=vol",   "learn.74=nokey",
                           "learn.74=",       "Learn.74=vol",   "learn. 74=vol",   "learn.74"};
  for (const char* line : refused) {
    PluginState state;
    ASSERT_TRUE(parseStateChunk(header + line + "\n", state));
    EXPECT_TRUE(state.bindings.empty()) << line;
  }
  // A later line for the same row or controller wins; CR-LF lines read as LF lines.
  PluginState state;
  ASSERT_TRUE(parseStateChunk(header + "learn.20=vol\r\nlearn.21=vol\r\nlearn.21=l1cut\r\n", state));
  ControllerBindings expected;
  expected.rows[21] = static_cast<int16_t>(kCutoff);
  EXPECT_EQ(state.bindings, expected);
}

}  // namespace
}  // namespace velkor
