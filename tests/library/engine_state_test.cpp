// The plug-in state chunk through the engine (save, restore, refusals) and program changes that
// reach the audio thread as MIDI.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "engine/qz_engine.h"
#include "library/engine_options.h"
#include "library/factory_bank.h"
#include "library/session.h"
#include "library/state_chunk.h"
#include "params/param_registry.h"
#include "params/param_rows.h"
#include "tests/library/temp_home.h"

namespace velkor {
namespace {

int activeVoices(const QzEngine& engine) {
  int active = 0;
  for (const Voice& voice : engine.voices) active += voice.active ? 1 : 0;
  return active;
}

void playNote(QzEngine& engine) {
  std::vector<float> l(64), r(64);
  const MidiEvent on{0, 0x90, 60, 100};
  engine.processBlock(l.data(), r.data(), 64, &on, 1, 120.0);
}

// Replaces the line that starts with key= by key=value.
std::string withLine(std::string chunk, const std::string& key, const std::string& value) {
  const size_t at = chunk.find("\n" + key + "=");
  const size_t end = chunk.find('\n', at + 1);
  return chunk.replace(at + 1, end - at - 1, key + "=" + value);
}

TEST(PluginState, SaveThenLoadGivesTheSameState) {
  TempHome home;
  QzEngine source{Session::shared()};
  source.selectProgram(1);
  source.setParamNormalized(kRowVol, 0.123456789f);
  source.setParamNormalized(layerRow(2, kLayerOn), 1.0f);
  source.storedCombiIndex = 7;
  const std::string chunk = source.saveState();
  EXPECT_TRUE(chunk.starts_with("VELKORSTATE=1\nmode=0\nprog=1\ncombi=7\nedit=0\npname=" +
                                std::string(kFactoryPrograms[1].name) + "\npcat="));
  int lines = 0;
  for (const char c : chunk) lines += c == '\n';
  EXPECT_EQ(lines, 665);  // 7 header lines and 658 rows

  QzEngine restored{Session::shared()};
  int changes = 0;
  restored.callbacks.onProgramChanged = [&] { ++changes; };
  (void)restored.takeDirty();
  ASSERT_TRUE(restored.loadState(chunk));
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(restored.takeDirty());
  EXPECT_EQ(restored.saveState(), chunk);  // every value equal as a "%.6g" text
  EXPECT_EQ(restored.currentProgram.load(), 1);
  EXPECT_EQ(restored.storedCombiIndex, 7);

  // mode and edit carry nothing; CR-LF lines read like LF lines.
  std::string crlf = withLine(withLine(chunk, "mode", "1"), "edit", "5");
  for (size_t at = crlf.find('\n'); at != std::string::npos; at = crlf.find('\n', at + 2)) {
    crlf.insert(at, "\r");
  }
  QzEngine third{Session::shared()};
  ASSERT_TRUE(third.loadState(crlf));
  EXPECT_EQ(third.saveState(), chunk);
}

TEST(PluginState, HeadersAndPartialChunks) {
  TempHome home;
  QzEngine engine{Session::shared()};
  const std::string chunk = engine.saveState();
  const std::string body = chunk.substr(chunk.find('\n'));
  struct Case {
    std::string text;
    bool accepted;
  };
  const Case cases[] = {
      {"MORVATHSTATE=1" + body, true},
      {"VELKORSTATE=1", true},
      {"VELKORSTATE=1x" + body, true},  // only the beginning is compared
      {"VELKORSTATE=2" + body, false},
      {"velkorstate=1" + body, false},
      {" VELKORSTATE=1" + body, false},
      {"", false},
      {"VELKORSTATE=1\n" + std::string(kStateChunkLimit, 'x'), false},
  };
  for (const Case& c : cases) {
    QzEngine target{Session::shared()};
    target.setParamNormalized(kRowVol, 0.25f);
    playNote(target);
    ASSERT_GT(activeVoices(target), 0);
    EXPECT_EQ(target.loadState(c.text), c.accepted) << c.text.substr(0, 20);
    if (c.accepted) {
      EXPECT_EQ(activeVoices(target), 0) << "a restore cuts every note";
      EXPECT_NE(target.getParamNormalized(kRowVol), 0.25f);
    } else {
      EXPECT_GT(activeVoices(target), 0) << "a refused chunk changes nothing";
      EXPECT_EQ(target.getParamNormalized(kRowVol), 0.25f);
    }
  }

  // A header-only chunk loads "Init" and keeps the library position.
  QzEngine target{Session::shared()};
  target.selectProgram(3);
  ASSERT_TRUE(target.loadState("VELKORSTATE=1"));
  ProgramRecord init;
  initProgram(init);
  const ProgramRecord loaded = target.copyProgram();
  EXPECT_EQ(loaded.values, init.values);
  EXPECT_EQ(loaded.name, "Init");
  EXPECT_EQ(loaded.category, 12);
  EXPECT_EQ(target.currentProgram.load(), 3);

  // pcat is stored unclamped; missing p. lines leave Init under the chunk's name.
  ASSERT_TRUE(target.loadState("VELKORSTATE=1\nprog=-4\ncombi=x\npname=Mine\npcat=25\np.vol=0.5\n"));
  EXPECT_EQ(target.copyProgram().category, 25);
  EXPECT_EQ(target.currentName(), "Mine");
  EXPECT_EQ(target.currentProgram.load(), -4);
  EXPECT_EQ(target.storedCombiIndex, 0);
  EXPECT_FLOAT_EQ(ParamRegistry::instance().fromNormalized(kRowVol, target.getParamNormalized(kRowVol)), 0.5f);
}

TEST(PluginState, LineBreaksInTheNameStayInOneLine) {
  TempHome home;
  QzEngine engine{Session::shared()};
  ProgramRecord program = engine.copyProgram();
  program.name = "A\nprog=99\r\np.vol=0";
  program.wavPaths[0] = "/w\np.l2on=1";
  engine.replaceProgram(program);
  const std::string chunk = engine.saveState();
  int lines = 0;
  for (const char c : chunk) lines += c == '\n';
  EXPECT_EQ(lines, 666);  // 665 and one WAV line
  QzEngine restored{Session::shared()};
  ASSERT_TRUE(restored.loadState(chunk));
  EXPECT_EQ(restored.currentProgram.load(), 0);
  EXPECT_EQ(restored.currentName(), "A prog=99  p.vol=0");
  EXPECT_EQ(restored.getParamNormalized(kRowVol), engine.getParamNormalized(kRowVol));
}

// A name enters capped at 255 bytes, wherever it comes from: a huge name would otherwise make
// a chunk the plug-in then refuses to load, and a file name no file system takes.
TEST(PluginState, HugeNamesAreCappedWhereverTheyEnter) {
  TempHome home;
  const std::string huge(10 << 20, 'n');
  QzEngine engine{Session::shared()};
  ProgramRecord program = engine.copyProgram();
  program.name = huge;
  engine.replaceProgram(program);
  const std::string chunk = engine.saveState();
  EXPECT_LT(chunk.size(), 64u * 1024);
  QzEngine restored{Session::shared()};
  ASSERT_TRUE(restored.loadState(chunk));
  EXPECT_EQ(restored.currentName(), std::string(255, 'n'));

  // From a chunk written elsewhere, from program text, and cut before a split character.
  std::string foreign = chunk;
  foreign.replace(foreign.find("pname=") + 6, 255, std::string(3000, 'x'));
  ASSERT_TRUE(restored.loadState(foreign));
  EXPECT_EQ(restored.currentName(), std::string(255, 'x'));
  ProgramRecord fromText;
  initProgram(fromText);
  programFromText(fromText, "name=" + std::string(254, 'a') + "\xC3\xA9" + "\n", "");
  EXPECT_EQ(fromText.name, std::string(254, 'a'));

  // Saved under a typed name: the file (and the program in the list) get the capped name.
  ASSERT_TRUE(engine.saveProgramAs(huge));
  EXPECT_EQ(engine.currentName(), std::string(255, 'n'));
}

// A MIDI program change in a block selects the library program before the block renders; rows
// beyond the list are ignored and only the last valid change of a block counts.
TEST(ProgramChange, MidiSelectsTheReadyProgram) {
  TempHome home;
  QzEngine engine{Session::shared()};
  int changes = 0;
  engine.callbacks.onProgramChanged = [&] { ++changes; };
  std::vector<float> l(64), r(64);
  const MidiEvent events[] = {{10, 0xC3, 7, 0}, {20, 0x90, 60, 100}, {30, 0xC0, 2, 0}};
  engine.processBlock(l.data(), r.data(), 64, events, 3, 120.0);
  EXPECT_EQ(engine.currentProgram.load(), 2);
  EXPECT_EQ(changes, 1);
  ProgramRecord expected;
  ASSERT_TRUE(ProgramLibrary::instance().loadProgramRow(2, expected));
  EXPECT_EQ(engine.copyProgram().values, expected.values);
  EXPECT_EQ(engine.currentName(), expected.name);
  EXPECT_GT(activeVoices(engine), 0) << "the note of the same block sounds";

  // Many changes in a row (more than the engine keeps spare records for) all take effect.
  for (int program = 0; program < 40; ++program) {
    const MidiEvent change{0, 0xC0, static_cast<uint8_t>(program), 0};
    engine.processBlock(l.data(), r.data(), 64, &change, 1, 120.0);
    ASSERT_EQ(engine.currentProgram.load(), program);
    ASSERT_EQ(engine.currentName(), kFactoryPrograms[program].name);
  }

  // A user program (past the MIDI range) through the call a VST2 shell makes.
  home.writeProgramFile("User One.qzp", "name=User One\nvol=0.25\n");
  ProgramLibrary::instance().rebuild();
  // Its record is parsed off the audio thread: the change takes effect at once or, while the
  // record is not ready, at a later block.
  engine.selectProgramOnAudioThread(kFactoryProgramCount);
  for (int wait = 0; wait < 60000 && engine.currentProgram.load() != kFactoryProgramCount; ++wait) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    engine.processBlock(l.data(), r.data(), 64, nullptr, 0, 120.0);
  }
  ASSERT_EQ(engine.currentProgram.load(), kFactoryProgramCount);
  EXPECT_EQ(engine.currentName(), "User One");
  EXPECT_FALSE(engine.selectProgramOnAudioThread(kFactoryProgramCount + 1));
  EXPECT_FALSE(engine.selectProgramOnAudioThread(-1));
  EXPECT_EQ(engine.currentProgram.load(), kFactoryProgramCount);
}

// Rate and option changes from another thread while blocks render: no block may see a half
// change (TSan checks the data), and every block is either rendered or silent.
TEST(ProgramChange, OptionsAndRatesChangeWhileRendering) {
  TempHome home;
  QzEngine engine{Session::shared()};
  std::atomic<bool> stop{false};
  std::atomic<int> blocks{0};
  std::thread audio([&] {
    std::vector<float> l(128), r(128);
    int n = 0;
    while (!stop.load() || blocks.load() < 200) {
      const MidiEvent events[] = {{0, 0x90, static_cast<uint8_t>(40 + n % 40), 100},
                                  {64, 0x80, static_cast<uint8_t>(40 + (n + 20) % 40), 0}};
      engine.processBlock(l.data(), r.data(), 128, events, 2, 120.0);
      ++n;
      blocks.fetch_add(1);
    }
  });
  for (int round = 0; round < 60; ++round) {
    engineOptions().oversample = round % 2 + 1;
    engineOptions().polyphony = 16 + round % 4 * 32;
    if (round % 3 == 0) {
      engine.updateSampleRate(round % 2 ? 48000.0 : 44100.0);
    } else {
      engine.applyOptions();
    }
  }
  stop = true;
  audio.join();
  engineOptions().oversample = 2;
  engineOptions().polyphony = 64;
  engine.applyOptions();
  EXPECT_EQ(engine.osFactor, 2);
  EXPECT_EQ(engine.polyphony, 64);
}

}  // namespace
}  // namespace velkor
