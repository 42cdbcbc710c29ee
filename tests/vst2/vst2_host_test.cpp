// The VST 2.4 module as a host sees it: loaded with dlopen, created through VSTPluginMain,
// driven only through the effect record, its dispatcher and its process callbacks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "library/program_library.h"
#include "params/param_registry.h"
#include "plugin/param_bridge.h"
#include "rom/sound_rom.h"
#include "tests/support/signal_analysis.h"
#include "tests/vst2/vst2_host.h"

namespace velkor::test {
namespace {

using Midi = Vst2Instance::Midi;

Vst2Module& module() { return Vst2Module::instance(VELKOR_VST2_MODULE); }

class Vst2HostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(module().handle, nullptr) << module().error;
    ASSERT_NE(module().pluginMain, nullptr);
    hostState().reset();
  }
  std::unique_ptr<Vst2Instance> create() const {
    auto plugin = std::make_unique<Vst2Instance>(module().pluginMain);
    EXPECT_NE(plugin->effect(), nullptr);
    return plugin;
  }
};

int rowOf(const char* key) { return ParamRegistry::instance().indexOfKey(key); }

// ---- entry point and effect record ----

TEST_F(Vst2HostTest, EffectRecordDescribesTheInstrument) {
  const auto plugin = create();
  const AEffect& e = *plugin->effect();
  EXPECT_EQ(e.magic, 0x56737450);  // "VstP"
  EXPECT_EQ(e.numParams, 658);
  EXPECT_EQ(e.numPrograms, ProgramLibrary::instance().count());
  EXPECT_EQ(e.numInputs, 0);
  EXPECT_EQ(e.numOutputs, 2);
  EXPECT_EQ(e.flags, 305);
  EXPECT_EQ(e.uniqueID, 'V' << 24 | 'l' << 16 | 'k' << 8 | 'r');
  EXPECT_EQ(e.version, 1000);
  EXPECT_NE(e.object, nullptr);
  EXPECT_NE(e.dispatcher, nullptr);
  EXPECT_NE(e.process, nullptr);
  EXPECT_NE(e.processReplacing, nullptr);
  EXPECT_NE(e.setParameter, nullptr);
  EXPECT_NE(e.getParameter, nullptr);
  EXPECT_EQ(e.processDoubleReplacing, nullptr);
  EXPECT_EQ(e.initialDelay, 0);
}

TEST_F(Vst2HostTest, EntryPointsAskTheHostVersionFirst) {
  EXPECT_EQ(module().main, module().pluginMain) << "main is the same entry point";

  hostState().version = 0;
  EXPECT_EQ(module().pluginMain(hostCallback), nullptr) << "a host answering 0 gets nothing";

  AEffect* standalone = module().pluginMain(nullptr);
  ASSERT_NE(standalone, nullptr) << "no host callback: the instance still works";
  float left[16], right[16];
  float* outputs[2] = {left, right};
  standalone->processReplacing(standalone, nullptr, outputs, 16);
  EXPECT_EQ(standalone->dispatcher(standalone, vst2::effClose, 0, 0, nullptr, 0.0f), 0);
}

// ---- dispatcher ----

TEST_F(Vst2HostTest, FixedAnswers) {
  const auto plugin = create();
  struct Case {
    int32_t opcode;
    int32_t index;
    intptr_t expected;
  };
  const Case cases[] = {
      {vst2::effGetPlugCategory, 0, 2},
      {vst2::effGetVendorVersion, 0, 1000},
      {vst2::effGetVstVersion, 0, 2400},
      {vst2::effGetNumMidiInputChannels, 0, 16},
      {vst2::effCanBeAutomated, 5, 1},
      {vst2::effProcessEvents, 0, 1},  // null list: nothing queued
      {vst2::effOpen, 0, 0},
      {vst2::effEditIdle, 0, 0},
      {vst2::effEditClose, 0, 0},
      {vst2::effEditOpen, 0, 0},  // no parent window
      {vst2::effEditKeyDown, 'a', 0},  // no editor window
      {vst2::effEditKeyUp, 'a', 0},
      {vst2::effGetTailSize, 0, 0},
      {vst2::effGetNumMidiOutputChannels, 0, 0},
      {9999, 0, 0},
      {-1, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(plugin->dispatch(c.opcode, c.index), c.expected) << "opcode " << c.opcode;
  }
  const std::pair<const char*, intptr_t> canDo[] = {
      {"receiveVstEvents", 1}, {"receiveVstMidiEvent", 1}, {"receiveVstTimeInfo", 1},
      {"sendVstEvents", -1},   {"offline", -1},            {"", -1}};
  for (const auto& [what, expected] : canDo) {
    EXPECT_EQ(plugin->dispatch(vst2::effCanDo, 0, 0, const_cast<char*>(what)), expected) << what;
  }
  EXPECT_EQ(plugin->dispatch(vst2::effCanDo), -1) << "null text";
}

TEST_F(Vst2HostTest, NamesAndStrings) {
  const auto plugin = create();
  EXPECT_EQ(plugin->text(vst2::effGetEffectName), "Velkor");
  EXPECT_EQ(plugin->text(vst2::effGetProductString), "Velkor");
  const std::string vendor = plugin->text(vst2::effGetVendorString);
  EXPECT_FALSE(vendor.empty());
  EXPECT_LT(vendor.size(), 64u);
  EXPECT_EQ(plugin->dispatch(vst2::effGetEffectName, 0, 0, nullptr), 0) << "null buffer";

  for (int32_t index = 0; index < 2; ++index) {
    vst2::VstPinProperties pin{};
    EXPECT_EQ(plugin->dispatch(vst2::effGetOutputProperties, index, 0, &pin), 1);
    EXPECT_STREQ(pin.label, index == 0 ? "Out L" : "Out R");
    EXPECT_EQ(pin.flags, 3);
    EXPECT_EQ(pin.arrangementType, 1);
  }
  vst2::VstPinProperties pin{};
  EXPECT_EQ(plugin->dispatch(vst2::effGetOutputProperties, 2, 0, &pin), 0);
  EXPECT_EQ(plugin->dispatch(vst2::effGetInputProperties, 0, 0, &pin), 0);
}

// Names and value texts of every row: the row's text as every format shows it (keymaps by
// name) cut to 23 bytes, never a byte past the terminator; rows outside the table leave the
// buffer alone.
TEST_F(Vst2HostTest, ParameterNamesAndDisplays) {
  const auto plugin = create();
  const ParamRegistry& registry = ParamRegistry::instance();
  ASSERT_TRUE(SoundRom::instance().loadBuiltIn());  // for the keymap names of this process
  const int keymapRow = registry.indexOfKey("l1km");
  EXPECT_EQ(plugin->text(vst2::effGetParamDisplay, keymapRow),
            SoundRom::instance().keymaps()[static_cast<size_t>(std::lround(registry.fromNormalized(
                keymapRow, plugin->effect()->getParameter(plugin->effect(), keymapRow))))].name);
  for (int row = 0; row < 658; ++row) {
    for (const int32_t opcode : {vst2::effGetParamName, vst2::effGetParamDisplay}) {
      char buffer[64];
      std::memset(buffer, 0x55, sizeof buffer);
      EXPECT_EQ(plugin->dispatch(opcode, row, 0, buffer), 0);
      const std::string full = opcode == vst2::effGetParamName
                                   ? registry.info(row).name
                                   : paramDisplayText(row, plugin->effect()->getParameter(
                                                               plugin->effect(), row));
      const size_t length = std::strlen(buffer);
      ASSERT_LE(length, 23u) << row;
      EXPECT_EQ(std::string(buffer), full.substr(0, length)) << row;
      if (full.size() <= 23) {
        EXPECT_EQ(length, full.size()) << row;
      }
      EXPECT_EQ(buffer[24], 0x55) << "wrote past 24 bytes, row " << row;
    }
  }
  EXPECT_EQ(plugin->text(vst2::effGetParamName, 0), registry.info(0).name);
  EXPECT_EQ(plugin->text(vst2::effGetParamLabel, 3), "");

  for (const int32_t row : {658, 1000, -1}) {
    for (const int32_t opcode : {vst2::effGetParamName, vst2::effGetParamDisplay}) {
      char buffer[8] = "keep";
      EXPECT_EQ(plugin->dispatch(opcode, row, 0, buffer), 0);
      EXPECT_STREQ(buffer, "keep") << "row " << row << " opcode " << opcode;
    }
  }
}

TEST_F(Vst2HostTest, ParametersReadAndWriteTheEngineWithoutEcho) {
  const auto plugin = create();
  AEffect* e = plugin->effect();
  const int cutoff = rowOf("l1cut");
  ASSERT_GE(cutoff, 0);
  e->setParameter(e, cutoff, 0.25f);
  EXPECT_FLOAT_EQ(e->getParameter(e, cutoff), 0.25f);
  e->setParameter(e, cutoff, 7.0f);
  EXPECT_FLOAT_EQ(e->getParameter(e, cutoff), 1.0f) << "clamped";
  EXPECT_EQ(hostState().automateCalls, 0) << "host writes are not echoed";

  e->setParameter(e, 658, 0.5f);
  e->setParameter(e, -1, 0.5f);
  EXPECT_EQ(e->getParameter(e, 658), 0.0f);
  EXPECT_EQ(e->getParameter(e, -1), 0.0f);

  // The display follows the value.
  e->setParameter(e, cutoff, 0.0f);
  const std::string low = plugin->text(vst2::effGetParamDisplay, cutoff);
  e->setParameter(e, cutoff, 1.0f);
  EXPECT_NE(plugin->text(vst2::effGetParamDisplay, cutoff), low);
}

// ---- programs ----

TEST_F(Vst2HostTest, ProgramsFollowTheLibrary) {
  const auto plugin = create();
  AEffect* e = plugin->effect();
  const ProgramLibrary& library = ProgramLibrary::instance();
  const int count = library.count();
  ASSERT_EQ(e->numPrograms, count);

  for (const int index : {0, count - 1}) {
    char name[32];
    std::memset(name, 0x55, sizeof name);
    EXPECT_EQ(plugin->dispatch(vst2::effGetProgramNameIndexed, index, 0, name), 1);
    EXPECT_EQ(std::string(name), library.name(index).substr(0, std::strlen(name)));
    EXPECT_LE(std::strlen(name), 23u) << "fits a 24-byte buffer";
  }
  for (const int index : {-1, count}) {
    char name[32] = "keep";
    EXPECT_EQ(plugin->dispatch(vst2::effGetProgramNameIndexed, index, 0, name), 0);
    EXPECT_STREQ(name, "keep");
  }

  // Indexes outside the list change nothing.
  const int volume = rowOf("vol");
  const float original = e->getParameter(e, volume);
  e->setParameter(e, volume, original > 0.5f ? 0.1f : 0.9f);
  const float edited = e->getParameter(e, volume);
  for (const intptr_t outside : {intptr_t{-1}, intptr_t{count}, intptr_t{1} << 40}) {
    EXPECT_EQ(plugin->dispatch(vst2::effSetProgram, 0, outside), 0);
    EXPECT_EQ(e->getParameter(e, volume), edited) << outside;
  }
  // Selecting a program loads it whole, on a host's UI thread (before any process call: the
  // test's thread) or on the thread that runs the process callbacks, where the library's
  // ready-made record is taken; both give the same program.
  const auto onAudioThread = create();
  std::vector<float> left, right;
  onAudioThread->render(left, right, 64);
  for (const int program : {count - 1, count / 2, 0}) {
    hostState().updateDisplayCalls = 0;
    EXPECT_EQ(plugin->dispatch(vst2::effSetProgram, 0, program), 0);
    EXPECT_EQ(plugin->dispatch(vst2::effGetProgram), program);
    EXPECT_EQ(plugin->text(vst2::effGetProgramName), library.name(program).substr(0, 23));
    EXPECT_GE(hostState().updateDisplayCalls, 1) << "the host is told to re-read";

    EXPECT_EQ(onAudioThread->dispatch(vst2::effSetProgram, 0, program), 0);
    EXPECT_EQ(onAudioThread->dispatch(vst2::effGetProgram), program);
    EXPECT_EQ(onAudioThread->chunk(), plugin->chunk()) << "program " << program;
  }
  // Another thread than the process callbacks' loads the ordinary way.
  std::thread([&] { onAudioThread->dispatch(vst2::effSetProgram, 0, count - 1); }).join();
  EXPECT_EQ(onAudioThread->dispatch(vst2::effGetProgram), count - 1);
  EXPECT_EQ(onAudioThread->text(vst2::effGetProgramName), library.name(count - 1).substr(0, 23));
}

// A MIDI program change inside the process callback does not call the host back from its
// audio thread: the display update waits for the next call from the host's main thread.
TEST_F(Vst2HostTest, ProgramChangesInTheProcessCallbackTellTheHostAtItsNextMainThreadCall) {
  const auto plugin = create();
  std::vector<float> left, right;
  plugin->render(left, right, 64);
  hostState().updateDisplayCalls = 0;
  plugin->sendMidi({{0, 0xC0, 5, 0}});
  plugin->render(left, right, 64);
  EXPECT_EQ(plugin->dispatch(vst2::effGetProgram), 5);
  EXPECT_EQ(hostState().updateDisplayCalls, 0);
  plugin->dispatch(vst2::effEditIdle);
  EXPECT_EQ(hostState().updateDisplayCalls, 1);
  plugin->dispatch(vst2::effEditIdle);
  EXPECT_EQ(hostState().updateDisplayCalls, 1);

  // Without an editor: the host renders on its audio thread and polls from its main thread.
  // The update comes with the first main-thread call, never from the process callback.
  std::thread([&] {
    plugin->sendMidi({{0, 0xC0, 7, 0}});
    plugin->render(left, right, 64);
  }).join();
  EXPECT_EQ(hostState().updateDisplayCalls, 1);
  EXPECT_EQ(plugin->dispatch(vst2::effGetProgram), 7);
  EXPECT_EQ(hostState().updateDisplayCalls, 2);
  plugin->dispatch(vst2::effGetProgram);
  EXPECT_EQ(hostState().updateDisplayCalls, 2);
  std::thread([&] {
    plugin->sendMidi({{0, 0xC0, 8, 0}});
    plugin->render(left, right, 64);
  }).join();
  plugin->dispatch(vst2::effIdle);
  EXPECT_EQ(hostState().updateDisplayCalls, 3);

  // A block far longer than announced renders in pieces of the prepared size (capped).
  plugin->dispatch(vst2::effSetBlockSize, 0, intptr_t{1} << 31);
  plugin->dispatch(vst2::effSetBlockSize, 0, 64);
  plugin->sendMidi({{0, 0x90, 60, 120}});
  plugin->render(left, right, 20000, true);
  EXPECT_GT(peak(left), 0.001f);
}

TEST_F(Vst2HostTest, ProgramNameFromTheHost) {
  const auto plugin = create();
  struct Case {
    const char* given;
    const char* read;
  };
  const Case cases[] = {
      {"My Pad", "My Pad"},
      {"Line\nbreak=1\r", "Linebreak=1"},
      {"A name of exactly thirty characters", "A name of exactly thirt"},  // 24 read, 23 shown
  };
  for (const Case& c : cases) {
    EXPECT_EQ(plugin->dispatch(vst2::effSetProgramName, 0, 0, const_cast<char*>(c.given)), 0);
    EXPECT_EQ(plugin->text(vst2::effGetProgramName), c.read) << c.given;
  }
  EXPECT_EQ(plugin->dispatch(vst2::effSetProgramName, 0, 0, nullptr), 0);
  EXPECT_NE(plugin->chunk().find("\npname=A name of exactly thirty\n"), std::string::npos)
      << "the state keeps the 24 characters the host gave";
}

// ---- audio ----

constexpr Midi kNoteOn{0, 0x90, 60, 100};

TEST_F(Vst2HostTest, ProcessReplacingOverwritesAndPlaysNotes) {
  const auto plugin = create();
  std::vector<float> left(512, NAN), right(512, NAN);
  plugin->render(left, right, 512);
  EXPECT_EQ(peak(left), 0.0f) << "silence before any note, every sample written";
  EXPECT_EQ(peak(right), 0.0f);

  plugin->sendMidi({kNoteOn});
  plugin->render(left, right, 512);
  EXPECT_GT(peak(left), 1e-3f);
  EXPECT_GT(peak(right), 1e-3f);
  EXPECT_GE(hostState().timeRequests, 2);
  EXPECT_EQ(hostState().lastTimeRequestFlags, vst2::kVstTempoValid);
}

// The accumulating callback adds exactly what the replacing one writes.
TEST_F(Vst2HostTest, ProcessAccumulatingAddsToTheBuffers) {
  const auto replacing = create();
  const auto accumulating = create();
  for (const int frames : {64, 512, 10000}) {  // 10000: longer than the prepared scratch
    std::vector<float> l1, r1;
    std::vector<float> l2(static_cast<size_t>(frames)), r2(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i) {
      l2[static_cast<size_t>(i)] = 0.25f;
      r2[static_cast<size_t>(i)] = -0.5f + 1e-4f * static_cast<float>(i % 7);
    }
    const std::vector<float> heldL = l2, heldR = r2;
    replacing->sendMidi({{3, 0x90, 64, 90}});
    accumulating->sendMidi({{3, 0x90, 64, 90}});
    replacing->render(l1, r1, frames);
    accumulating->render(l2, r2, frames, /*accumulating=*/true);
    ASSERT_GT(peak(l1), 1e-3f);
    for (size_t i = 0; i < static_cast<size_t>(frames); ++i) {
      ASSERT_EQ(l2[i], heldL[i] + l1[i]) << frames << " " << i;
      ASSERT_EQ(r2[i], heldR[i] + r1[i]) << frames << " " << i;
    }
  }
}

// At most 1024 events wait for a process call, across effProcessEvents calls; the excess is
// dropped, and the process call empties the list.
TEST_F(Vst2HostTest, PendingEventsAreBoundedAt1024) {
  struct Case {
    int quietEvents;  // harmless note-offs queued first
    bool split;       // sent in two effProcessEvents calls
    bool plays;       // whether the note-on after them survives
  };
  const Case cases[] = {{1023, false, true}, {1024, false, false}, {1023, true, true},
                        {1024, true, false}, {3000, false, false}};
  for (const Case& c : cases) {
    const auto plugin = create();
    std::vector<Midi> quiet(static_cast<size_t>(c.quietEvents), Midi{0, 0x80, 1, 0});
    if (c.split) {
      plugin->sendMidi(std::vector<Midi>(quiet.begin(), quiet.begin() + 500));
      quiet.erase(quiet.begin(), quiet.begin() + 500);
    }
    quiet.push_back(kNoteOn);
    EXPECT_EQ(plugin->sendMidi(quiet), 1);
    std::vector<float> left, right;
    plugin->render(left, right, 256);
    EXPECT_EQ(peak(left) > 1e-3f, c.plays) << c.quietEvents << (c.split ? " split" : "");

    // Consumed by the process call: a note in the next block gets through.
    plugin->sendMidi({kNoteOn});
    plugin->render(left, right, 256);
    EXPECT_GT(peak(left), 1e-3f);
  }
}

// Events are clamped into the block, other event types are ignored, and a second batch that
// starts earlier than the first still reaches the engine in time order.
TEST_F(Vst2HostTest, EventOffsetsAndTypes) {
  const auto plugin = create();
  std::vector<float> left, right;

  // Offsets past the block land on its last sample, negative ones on its first.
  struct Case {
    int32_t sent, expected;
  };
  for (const Case c : {Case{5000, 63}, Case{64, 63}, Case{-20, 0}}) {
    const auto late = create();
    const auto exact = create();
    std::vector<float> l1, r1, l2, r2;
    late->sendMidi({{c.sent, 0x90, 60, 100}});
    exact->sendMidi({{c.expected, 0x90, 60, 100}});
    for (int block = 0; block < 2; ++block) {
      late->render(l1, r1, 64);
      exact->render(l2, r2, 64);
      EXPECT_EQ(l1, l2) << c.sent;
    }
    EXPECT_GT(peak(l1), 0.0f);
  }

  const auto other = create();
  vst2::VstEvent sysex{};
  sysex.type = vst2::kVstSysExType;
  sysex.deltaFrames = 0;
  std::vector<intptr_t> storage(4);
  auto* list = reinterpret_cast<vst2::VstEvents*>(storage.data());
  list->numEvents = 1;
  list->events[0] = &sysex;
  EXPECT_EQ(other->dispatch(vst2::effProcessEvents, 0, 0, list), 1);
  other->render(left, right, 64);
  EXPECT_EQ(peak(left), 0.0f);

  // A note-off at 30 sent first, then its note-on at 10 in a second batch: plays like the two
  // sent in order.
  const auto batches = create();
  batches->sendMidi({{30, 0x80, 60, 0}});
  batches->sendMidi({{10, 0x90, 60, 100}});
  batches->render(left, right, 64);
  batches->render(left, right, 8192);
  const auto held = create();
  held->sendMidi({{10, 0x90, 60, 100}, {30, 0x80, 60, 0}});
  std::vector<float> heldL, heldR;
  held->render(heldL, heldR, 64);
  held->render(heldL, heldR, 8192);
  EXPECT_EQ(left, heldL);
}

// Tempo comes from audioMasterGetTime when its tempo is valid, else 120 BPM; the arpeggiator
// shows it.
TEST_F(Vst2HostTest, TempoFromTheHost) {
  auto renderArp = [](bool answers, double tempo, int32_t flags) {
    hostState().answersTime = answers;
    hostState().time.tempo = tempo;
    hostState().time.flags = flags;
    auto plugin = std::make_unique<Vst2Instance>(module().pluginMain);
    AEffect* e = plugin->effect();
    e->setParameter(e, rowOf("arpon"), 1.0f);
    plugin->sendMidi({{0, 0x90, 60, 100}, {0, 0x90, 64, 100}, {0, 0x90, 67, 100}});
    std::vector<float> all, left, right;
    for (int block = 0; block < 40; ++block) {
      plugin->render(left, right, 512);
      all.insert(all.end(), left.begin(), left.end());
    }
    return all;
  };
  const std::vector<float> at120 = renderArp(true, 120.0, vst2::kVstTempoValid);
  ASSERT_GT(peak(at120), 1e-3f);
  EXPECT_EQ(renderArp(false, 0.0, 0), at120) << "no time info";
  EXPECT_EQ(renderArp(true, 60.0, 0), at120) << "tempo not valid";
  EXPECT_EQ(renderArp(true, -5.0, vst2::kVstTempoValid), at120) << "nonsense tempo";
  EXPECT_NE(renderArp(true, 60.0, vst2::kVstTempoValid), at120);
  EXPECT_EQ(renderArp(true, 60.0, vst2::kVstTempoValid | vst2::kVstPpqPosValid),
            renderArp(true, 60.0, vst2::kVstTempoValid));
}

// A resume re-applies the sample rate, which cuts every voice.
TEST_F(Vst2HostTest, ResumeCutsVoicesAndAppliesTheRate) {
  const auto plugin = create();
  std::vector<float> left, right;
  plugin->dispatch(vst2::effSetSampleRate, 0, 0, nullptr, 48000.0f);
  plugin->dispatch(vst2::effSetBlockSize, 0, 16384);
  plugin->sendMidi({kNoteOn});
  plugin->render(left, right, 512);
  ASSERT_GT(peak(left), 1e-3f);
  plugin->dispatch(vst2::effMainsChanged, 0, 0);
  plugin->render(left, right, 512);
  EXPECT_GT(peak(left), 1e-3f) << "suspend leaves voices alone";
  plugin->dispatch(vst2::effMainsChanged, 0, 1);
  plugin->render(left, right, 512);
  EXPECT_EQ(peak(left), 0.0f);

  // The same note at 48 kHz and at 44.1 kHz differ.
  const auto at44 = create();
  std::vector<float> l44, r44, l48, r48;
  plugin->sendMidi({kNoteOn});
  plugin->render(l48, r48, 512);
  at44->sendMidi({kNoteOn});
  at44->render(l44, r44, 512);
  EXPECT_NE(l44, l48);
}

// ---- state ----

TEST_F(Vst2HostTest, ChunkRoundTrip) {
  const auto source = create();
  AEffect* e = source->effect();
  e->setParameter(e, rowOf("l1cut"), 0.3f);
  e->setParameter(e, rowOf("arpon"), 1.0f);
  source->dispatch(vst2::effSetProgramName, 0, 0, const_cast<char*>("Moved"));
  const std::string chunk = source->chunk();
  ASSERT_EQ(chunk.rfind("VELKORSTATE=1\n", 0), 0u);
  EXPECT_EQ(chunk.find('\0'), std::string::npos) << "no terminator";

  const auto target = create();
  const std::string fresh = target->chunk();
  hostState().updateDisplayCalls = 0;
  target->setChunk(chunk);
  EXPECT_EQ(hostState().updateDisplayCalls, 1);
  EXPECT_EQ(target->chunk(), chunk);
  EXPECT_EQ(target->text(vst2::effGetProgramName), "Moved");
  EXPECT_EQ(target->effect()->getParameter(target->effect(), rowOf("arpon")), 1.0f);

  // The chunk holds the whole sound: equal chunks play equal notes. (The source's own values
  // pass through the text's six digits first.)
  source->setChunk(chunk);
  EXPECT_EQ(source->chunk(), chunk);
  std::vector<float> l1, r1, l2, r2;
  source->sendMidi({kNoteOn});
  target->sendMidi({kNoteOn});
  source->render(l1, r1, 2048);
  target->render(l2, r2, 2048);
  EXPECT_EQ(l1, l2);
  EXPECT_EQ(r1, r2);

  // Chunks that are not loaded: null, empty, negative length, another header, too large.
  const auto other = create();
  other->dispatch(vst2::effSetChunk, 0, 100, nullptr);
  other->dispatch(vst2::effSetChunk, 0, 0, const_cast<char*>(chunk.data()));
  other->dispatch(vst2::effSetChunk, 0, -5, const_cast<char*>(chunk.data()));
  other->setChunk("velkorstate=1\nprog=3\n");
  std::string huge = chunk;
  huge.resize((4u << 20) + 1, ' ');
  other->setChunk(huge);
  EXPECT_EQ(other->chunk(), fresh);
  EXPECT_EQ(other->dispatch(vst2::effGetChunk, 0, 0, nullptr), 0);
}

// A controller learned in the chunk moves its parameter; the host hears of it through
// audioMasterAutomate on its UI thread (effEditIdle), never from the process call.
TEST_F(Vst2HostTest, LearnedControllersAutomateFromTheIdleCall) {
  const auto plugin = create();
  plugin->setChunk(plugin->chunk() + "learn.74=l1cut\n");
  EXPECT_NE(plugin->chunk().find("\nlearn.74=l1cut\n"), std::string::npos);
  plugin->sendMidi({{0, 0xB3, 74, 127}});
  std::vector<float> left, right;
  plugin->render(left, right, 64);
  AEffect* e = plugin->effect();
  EXPECT_FLOAT_EQ(e->getParameter(e, rowOf("l1cut")), 1.0f);
  EXPECT_EQ(hostState().automateCalls, 0);
  plugin->dispatch(vst2::effEditIdle);
  EXPECT_EQ(hostState().automateCalls, 1);
  EXPECT_EQ(hostState().lastAutomateIndex, rowOf("l1cut"));
  EXPECT_FLOAT_EQ(hostState().lastAutomateValue, 1.0f);
  plugin->dispatch(vst2::effEditIdle);
  EXPECT_EQ(hostState().automateCalls, 1) << "once per move";
}

}  // namespace
}  // namespace velkor::test
