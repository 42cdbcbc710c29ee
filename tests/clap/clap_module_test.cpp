// The built Velkor.clap driven as a host drives it, through clap_entry: factory and
// descriptor, extensions, parameters, processing of CLAP notes, MIDI and parameter events,
// state, presets and note names, and the same notes rendered alike by the VST3 module; the
// editor's edits as output events, with the plug-in object in-process.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>

#include "clap/clap_factory.h"
#include "clap/qz_clap.h"
#include "clap_host.h"
#include "params/param_registry.h"
#include "tests/vst3/vst3_host.h"
#include "vst3/class_info.h"

namespace claptest {
namespace {

constexpr double kRate = 48000.0;
constexpr int kRowVolume = 0;
constexpr int kRowVoiceMode = 1;      // a list row: Poly, Mono, Legato
constexpr int kRowLayer1Keymap = 37;  // an integer row 0…511
constexpr int kRowLayer1Cutoff = 51;  // continuous, in Hz

LoadedModule& module() {
  static LoadedModule loaded(VELKOR_CLAP_MODULE);
  return loaded;
}

template <typename T>
const T* ext(const Plugin* plugin, const char* id) {
  return static_cast<const T*>(plugin->getExtension(plugin, id));
}

// One plug-in instance made, initialized and (with activate) activated at 48 kHz.
struct Instance {
  explicit Instance(TestHost& host, bool activate = true) {
    plugin = module().factory->createPlugin(module().factory, &host.host, "audio.velkor.velkor");
    if (plugin == nullptr || !plugin->init(plugin)) return;
    params = ext<PluginParams>(plugin, kExtParams);
    state = ext<PluginState>(plugin, kExtState);
    if (activate) active = plugin->activate(plugin, kRate, 1, 4096) && plugin->startProcessing(plugin);
  }
  ~Instance() {
    if (plugin == nullptr) return;
    if (active) {
      plugin->stopProcessing(plugin);
      plugin->deactivate(plugin);
    }
    plugin->destroy(plugin);
  }
  ProcessStatus run(Block& block) { return plugin->process(plugin, &block.process); }
  double value(Id id) const {
    double v = -1.0;
    EXPECT_TRUE(params->getValue(plugin, id, &v));
    return v;
  }
  const Plugin* plugin = nullptr;
  const PluginParams* params = nullptr;
  const PluginState* state = nullptr;
  bool active = false;
};

class ClapModule : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(module().error.empty()) << module().error;
    ASSERT_TRUE(module().initialized);
    ASSERT_NE(module().factory, nullptr);
  }
  TestHost host_;
};

TEST_F(ClapModule, ExportsOnlyTheEntryAndDescribesOnePlugin) {
  EXPECT_EQ(dlsym(module().handle, "GetPluginFactory"), nullptr);
  EXPECT_EQ(dlsym(module().handle, "_ZN6velkor6QzClap4initEv"), nullptr);  // internals stay hidden
  EXPECT_EQ(module().entry->clapVersion.major, 1u);
  EXPECT_EQ(module().entry->getFactory("clap.preset-discovery-factory/2"), nullptr);

  const PluginFactory* f = module().factory;
  ASSERT_EQ(f->getPluginCount(f), 1u);
  EXPECT_EQ(f->getPluginDescriptor(f, 1), nullptr);
  const PluginDescriptor* d = f->getPluginDescriptor(f, 0);
  ASSERT_NE(d, nullptr);
  EXPECT_STREQ(d->id, "audio.velkor.velkor");
  EXPECT_STREQ(d->name, "Velkor");
  EXPECT_STREQ(d->vendor, velkor::kVendorName);
  EXPECT_STREQ(d->features[0], "instrument");

  // Unknown ids, a null host and a host of another major version get no plug-in.
  EXPECT_EQ(f->createPlugin(f, &host_.host, "audio.velkor.other"), nullptr);
  EXPECT_EQ(f->createPlugin(f, nullptr, "audio.velkor.velkor"), nullptr);
  host_.host.clapVersion = Version{0, 9, 0};
  EXPECT_EQ(f->createPlugin(f, &host_.host, "audio.velkor.velkor"), nullptr);
  host_.host.clapVersion = kVersion;

  // A plug-in destroyed before init, and one before activation.
  const Plugin* early = f->createPlugin(f, &host_.host, "audio.velkor.velkor");
  ASSERT_NE(early, nullptr);
  early->destroy(early);
  Instance idle(host_, false);
  ASSERT_NE(idle.plugin, nullptr);
  Block block(64);
  EXPECT_EQ(idle.run(block), kProcessError);  // not active
  EXPECT_FALSE(idle.plugin->activate(idle.plugin, 0.0, 1, 64));
  EXPECT_FALSE(idle.plugin->activate(idle.plugin, std::nan(""), 1, 64));
}

TEST_F(ClapModule, OffersItsExtensionsWithPortsLatencyAndTail) {
  Instance p(host_);
  ASSERT_TRUE(p.active);
  for (const char* id : {kExtAudioPorts, kExtNotePorts, kExtParams, kExtState, kExtLatency, kExtTail,
                         kExtGui, kExtTimerSupport, kExtPosixFdSupport, kExtNoteName, kExtPresetLoad,
                         kExtPresetLoadCompat}) {
    EXPECT_NE(p.plugin->getExtension(p.plugin, id), nullptr) << id;
  }
  EXPECT_EQ(p.plugin->getExtension(p.plugin, "clap.voice-info"), nullptr);
  EXPECT_EQ(p.plugin->getExtension(p.plugin, nullptr), nullptr);

  const auto* audio = ext<PluginAudioPorts>(p.plugin, kExtAudioPorts);
  EXPECT_EQ(audio->count(p.plugin, true), 0u);
  ASSERT_EQ(audio->count(p.plugin, false), 1u);
  AudioPortInfo port{};
  ASSERT_TRUE(audio->get(p.plugin, 0, false, &port));
  EXPECT_EQ(port.channelCount, 2u);
  EXPECT_STREQ(port.portType, kPortStereo);
  EXPECT_EQ(port.flags & kAudioPortIsMain, kAudioPortIsMain);
  EXPECT_FALSE(audio->get(p.plugin, 1, false, &port));
  EXPECT_FALSE(audio->get(p.plugin, 0, true, &port));

  const auto* notes = ext<PluginNotePorts>(p.plugin, kExtNotePorts);
  EXPECT_EQ(notes->count(p.plugin, false), 0u);
  ASSERT_EQ(notes->count(p.plugin, true), 1u);
  NotePortInfo note{};
  ASSERT_TRUE(notes->get(p.plugin, 0, true, &note));
  EXPECT_EQ(note.supportedDialects, kNoteDialectClap | kNoteDialectMidi);
  EXPECT_EQ(note.preferredDialect, kNoteDialectClap);

  EXPECT_EQ(ext<PluginLatency>(p.plugin, kExtLatency)->get(p.plugin), 0u);
  EXPECT_EQ(ext<PluginTail>(p.plugin, kExtTail)->get(p.plugin), 20u * 48000u);
}

TEST_F(ClapModule, ParametersStepsRangesTextsAndEntry) {
  Instance p(host_);
  ASSERT_EQ(p.params->count(p.plugin), 658u);
  ParamInfo info{};
  EXPECT_FALSE(p.params->getInfo(p.plugin, 658, &info));

  struct Case {
    int row;
    uint32_t flags;
    double min, max;
    const char* module;
  };
  const Case cases[] = {
      {kRowVolume, kParamIsAutomatable, 0.0, 1.0, "Program"},
      {kRowVoiceMode, kParamIsAutomatable | kParamIsStepped | kParamIsEnum, 0.0, 2.0, "Program"},
      {kRowLayer1Keymap, kParamIsAutomatable | kParamIsStepped, 0.0, 511.0, "Layer 1"},
      {kRowLayer1Cutoff, kParamIsAutomatable, 0.0, 1.0, "Layer 1"},
      {657, kParamIsAutomatable, 0.0, 1.0, "Effects"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(p.params->getInfo(p.plugin, static_cast<uint32_t>(c.row), &info)) << c.row;
    EXPECT_EQ(info.id, static_cast<Id>(c.row));
    EXPECT_EQ(info.flags, c.flags) << c.row;
    EXPECT_EQ(info.minValue, c.min) << c.row;
    EXPECT_EQ(info.maxValue, c.max) << c.row;
    EXPECT_STREQ(info.module, c.module) << c.row;
    EXPECT_GE(info.defaultValue, c.min);
    EXPECT_LE(info.defaultValue, c.max);
    EXPECT_GT(std::strlen(info.name), 0u);
  }

  // Texts come from the registry's display and go back through its entry.
  char text[64];
  ASSERT_TRUE(p.params->valueToText(p.plugin, kRowVoiceMode, 1.0, text, sizeof text));
  EXPECT_STREQ(text, "Mono");
  double value = -1.0;
  ASSERT_TRUE(p.params->textToValue(p.plugin, kRowVoiceMode, "Legato", &value));
  EXPECT_EQ(value, 2.0);
  ASSERT_TRUE(p.params->valueToText(p.plugin, kRowLayer1Keymap, 291.0, text, sizeof text));
  ASSERT_TRUE(p.params->textToValue(p.plugin, kRowLayer1Keymap, text, &value));
  EXPECT_EQ(value, 291.0);
  for (double v : {0.0, 0.25, 0.8, 1.0}) {
    ASSERT_TRUE(p.params->valueToText(p.plugin, kRowLayer1Cutoff, v, text, sizeof text));
    ASSERT_TRUE(p.params->textToValue(p.plugin, kRowLayer1Cutoff, text, &value));
    EXPECT_NEAR(value, v, 0.01) << text;
  }
  // A small buffer gets a cut, terminated text; bad ids and buffers are refused.
  char small[4] = {'x', 'x', 'x', 'x'};
  ASSERT_TRUE(p.params->valueToText(p.plugin, kRowVoiceMode, 0.0, small, sizeof small));
  EXPECT_EQ(small[3], '\0');
  EXPECT_FALSE(p.params->valueToText(p.plugin, 658, 0.0, text, sizeof text));
  EXPECT_FALSE(p.params->valueToText(p.plugin, 0, 0.0, text, 0));
  EXPECT_FALSE(p.params->textToValue(p.plugin, 658, "1", &value));
  EXPECT_FALSE(p.params->getValue(p.plugin, 658, &value));

  // Values set by flush (not processing) are read back in published units, clamped.
  InputList in;
  in.param(0, kRowVoiceMode, 7.0);
  in.param(0, kRowLayer1Cutoff, std::nan(""));
  in.param(0, kRowVolume, 0.5);
  in.param(0, 100000, 1.0);  // no such parameter
  OutputList out;
  p.params->flush(p.plugin, &in.list, &out.list);
  EXPECT_EQ(p.value(kRowVoiceMode), 2.0);
  EXPECT_EQ(p.value(kRowLayer1Cutoff), 0.0);
  EXPECT_NEAR(p.value(kRowVolume), 0.5, 1e-6);
  EXPECT_TRUE(out.events.empty());
}

// Notes as CLAP note events with ids, as MIDI 1 and with parameter events all sound; an off by
// note id alone ends exactly the notes a key-and-channel off ends.
TEST_F(ClapModule, ProcessesNotesMidiAndParameterEvents) {
  Instance byId(host_), byKey(host_), held(host_);
  ASSERT_TRUE(byId.active && byKey.active && held.active);
  float lastPeak[3] = {};
  Instance* all[3] = {&byId, &byKey, &held};
  for (int b = 0; b < 400; ++b) {
    for (int i = 0; i < 3; ++i) {
      Block block(240);
      if (b == 0) {
        block.in.note(kEventNoteOn, 0, 11, 0, 60, 1.0);
        block.in.note(kEventNoteOn, 17, 12, 2, 64, 0.5);
        block.in.midi(30, 0x93, 67, 90);
        block.in.param(40, kRowVolume, 0.6);
        // A sustaining synthesis layer with the shortest release and no reverb or effect.
        const velkor::ParamRegistry& registry = velkor::ParamRegistry::instance();
        block.in.param(0, static_cast<Id>(registry.indexOfKey("l1src")), 2.0);
        block.in.param(0, static_cast<Id>(registry.indexOfKey("l1as")), 1.0);
        block.in.param(0, static_cast<Id>(registry.indexOfKey("l1ar")), 0.0);
        block.in.param(0, static_cast<Id>(registry.indexOfKey("rvm")), 0.0);
        block.in.param(0, static_cast<Id>(registry.indexOfKey("fx1m")), 0.0);
      }
      if (b == 50 && i == 0) {
        block.in.note(kEventNoteOff, 0, 11, -1, -1);
        block.in.note(kEventNoteChoke, 3, 12, -1, -1);
        block.in.note(kEventNoteOff, 5, -1, 3, -1);  // every note on channel 4
      }
      if (b == 50 && i == 1) {
        block.in.note(kEventNoteOff, 0, -1, 0, 60);
        block.in.note(kEventNoteOff, 3, -1, 2, 64);
        block.in.midi(5, 0x83, 67, 0);
      }
      ASSERT_EQ(all[i]->run(block), kProcessContinue);
      EXPECT_EQ(block.buffer.constantMask, 0u);
      if (b == 0) {
        EXPECT_GT(block.peak(), 0.0f) << i;
      }
      lastPeak[i] = block.peak();
    }
  }
  EXPECT_NEAR(byId.value(kRowVolume), 0.6, 1e-6);
  EXPECT_EQ(lastPeak[0], lastPeak[1]);
  EXPECT_GT(lastPeak[2], 0.01f) << "the held notes still sound";
  EXPECT_LT(lastPeak[0], 1e-4f) << "the released notes ended";

  // Blocks without outputs or frames still take their events; bad events are skipped.
  Block none(64);
  none.process.audioOutputsCount = 0;
  none.in.note(kEventNoteOn, 0, 1, 0, 200, 1.0);  // key out of range
  none.in.midi(0, 0x45, 1, 2);                    // no status byte
  EventNote shortNote{};
  shortNote.header = {8, 0, kCoreEventSpaceId, kEventNoteOn, 0};
  none.in.add(shortNote);
  EXPECT_EQ(byId.run(none), kProcessError);
  Block empty(0);
  empty.in.note(kEventNoteOn, 0, 2, 0, 60, 1.0);
  EXPECT_EQ(byId.run(empty), kProcessContinue);
  Block mono(64);
  mono.buffer.channelCount = 1;
  EXPECT_EQ(byId.run(mono), kProcessError);
}

// The same notes through both modules give the same samples.
TEST_F(ClapModule, RendersAsTheVst3ModuleDoes) {
  Instance clapPlugin(host_);
  ASSERT_TRUE(clapPlugin.active);
  vst3test::LoadedModule vst3Module(VELKOR_VST3_BUNDLE_PATH);
  ASSERT_NE(vst3Module.factory, nullptr) << vst3Module.error;
  void* obj = nullptr;
  ASSERT_EQ(vst3Module.factory->createInstance(reinterpret_cast<const char*>(velkor::kQzVst3ClassId.bytes),
                                               reinterpret_cast<const char*>(vst3::iid::IComponent.bytes), &obj),
            vst3::kResultOk);
  auto* component = static_cast<vst3::IComponent*>(obj);
  component->queryInterface(reinterpret_cast<const char*>(vst3::iid::IAudioProcessor.bytes), &obj);
  auto* processor = static_cast<vst3::IAudioProcessor*>(obj);
  vst3test::HostApplication app;
  ASSERT_EQ(component->initialize(&app), vst3::kResultOk);
  vst3::ProcessSetup setup{vst3::kRealtime, vst3::kSample32, 4096, kRate};
  ASSERT_EQ(processor->setupProcessing(setup), vst3::kResultOk);
  ASSERT_EQ(component->setActive(1), vst3::kResultOk);

  double maxDiff = 0.0, peak = 0.0;
  for (int b = 0; b < 300; ++b) {
    const int frames = 256;
    Block c(frames);
    vst3test::ProcessBlock v(frames);
    auto both = [&](int offset, bool on, int channel, int key, double velocity) {
      c.in.note(on ? kEventNoteOn : kEventNoteOff, static_cast<uint32_t>(offset), -1,
                static_cast<int16_t>(channel), static_cast<int16_t>(key), velocity);
      if (on) v.events.noteOn(offset, static_cast<int16_t>(channel), static_cast<int16_t>(key), static_cast<float>(velocity));
      else v.events.noteOff(offset, static_cast<int16_t>(channel), static_cast<int16_t>(key));
    };
    if (b == 0) {
      both(0, true, 0, 48, 0.9);
      both(100, true, 0, 55, 0.4);
      both(200, true, 1, 64, 0.7);
      c.in.param(0, kRowLayer1Cutoff, 0.6);
      v.changes.add(kRowLayer1Cutoff, {{0, 0.6}});
    }
    if (b == 120) {
      both(10, false, 0, 48, 0.0);
      both(11, false, 0, 55, 0.0);
      both(128, false, 1, 64, 0.0);
    }
    ASSERT_EQ(clapPlugin.run(c), kProcessContinue);
    ASSERT_EQ(processor->process(v.data), vst3::kResultOk);
    for (int i = 0; i < frames; ++i) {
      maxDiff = std::max({maxDiff, std::fabs(double(c.left[i]) - v.left[i]), std::fabs(double(c.right[i]) - v.right[i])});
      peak = std::max(peak, std::fabs(double(c.left[i])));
    }
  }
  EXPECT_GT(peak, 0.01);
  EXPECT_EQ(maxDiff, 0.0);
  component->setActive(0);
  component->terminate();
  processor->release();
  component->release();
}

TEST_F(ClapModule, StateTravelsWithShortAndFailingStreams) {
  Instance a(host_), b(host_);
  InputList in;
  in.param(0, kRowVoiceMode, 1.0);
  in.param(0, kRowLayer1Cutoff, 0.3);
  OutputList out;
  a.params->flush(a.plugin, &in.list, &out.list);

  Stream saved;
  saved.piece = 100;  // a host that takes short writes
  ASSERT_TRUE(a.state->save(a.plugin, &saved.out));
  EXPECT_EQ(saved.data.rfind("VELKORSTATE=1", 0), 0u);
  saved.piece = 7;    // and hands out short reads
  ASSERT_TRUE(b.state->load(b.plugin, &saved.in));
  EXPECT_EQ(b.value(kRowVoiceMode), 1.0);
  EXPECT_NEAR(b.value(kRowLayer1Cutoff), 0.3, 1e-6);
  Stream again;
  ASSERT_TRUE(b.state->save(b.plugin, &again.out));
  EXPECT_EQ(again.data, saved.data);

  // Refused: a failing read, a foreign text, an oversized text, a failing write.
  Instance c(host_);
  Stream failing;
  failing.data = saved.data;
  failing.piece = 10;
  failing.failAfter = 3;
  EXPECT_FALSE(c.state->load(c.plugin, &failing.in));
  Stream foreign;
  foreign.data = "not a state";
  EXPECT_FALSE(c.state->load(c.plugin, &foreign.in));
  Stream huge;
  huge.data = saved.data + std::string(5 << 20, ' ');
  EXPECT_FALSE(c.state->load(c.plugin, &huge.in));
  EXPECT_EQ(c.value(kRowVoiceMode), 0.0);
  Stream broken;
  broken.failWrites = true;
  EXPECT_FALSE(c.state->save(c.plugin, &broken.out));
}

// Library programs by index or name and program files load; a drum kit names its keys and the
// host hears of new values and names on its main thread.
TEST_F(ClapModule, PresetsProgramChangesAndNoteNames) {
  Instance p(host_);
  const auto* presets = ext<PluginPresetLoad>(p.plugin, kExtPresetLoad);
  const auto* names = ext<PluginNoteName>(p.plugin, kExtNoteName);
  EXPECT_EQ(names->count(p.plugin), 0u);  // program 0 is no kit

  ASSERT_TRUE(presets->fromLocation(p.plugin, kPresetLocationPlugin, nullptr, "Studio Kit 2"));
  EXPECT_TRUE(host_.called("preset loaded Studio Kit 2"));
  ASSERT_TRUE(host_.callbackRequested);
  p.plugin->onMainThread(p.plugin);
  EXPECT_TRUE(host_.called("rescan " + std::to_string(kParamRescanValues | kParamRescanText)));
  EXPECT_TRUE(host_.called("note names"));
  ASSERT_EQ(names->count(p.plugin), 61u);  // keys 27–87
  NoteName name{};
  ASSERT_TRUE(names->get(p.plugin, 36 - 27, &name));
  EXPECT_EQ(name.key, 36);
  EXPECT_STREQ(name.name, "Bass Drum 1");
  EXPECT_EQ(name.channel, -1);
  EXPECT_FALSE(names->get(p.plugin, 61, &name));
  EXPECT_EQ(p.value(kRowLayer1Keymap), 291.0);

  EXPECT_FALSE(presets->fromLocation(p.plugin, kPresetLocationPlugin, nullptr, "No Such Program"));
  EXPECT_TRUE(host_.called("preset error No Such Program"));
  EXPECT_FALSE(presets->fromLocation(p.plugin, kPresetLocationPlugin, nullptr, "1018"));
  EXPECT_FALSE(presets->fromLocation(p.plugin, kPresetLocationFile, "/nonexistent/x.qzp", nullptr));

  // A MIDI program change in a block selects library program 0 again.
  host_.callbackRequested = false;
  Block block(64);
  block.in.midi(0, 0xC0, 0, 0);
  ASSERT_EQ(p.run(block), kProcessContinue);
  ASSERT_TRUE(host_.callbackRequested);
  p.plugin->onMainThread(p.plugin);
  EXPECT_EQ(names->count(p.plugin), 0u);
  EXPECT_NE(p.value(kRowLayer1Keymap), 291.0);

  // A program file.
  const std::string path = std::string(std::getenv("HOME")) + "/clap-test.qzp";
  std::ofstream(path) << "name=Kit From File\nl1on=1\nl1km=289\nl1klo=27\nl1khi=87\nl1xp=1\n";
  ASSERT_TRUE(presets->fromLocation(p.plugin, kPresetLocationFile, path.c_str(), nullptr));
  EXPECT_EQ(p.value(kRowLayer1Keymap), 289.0);
  ASSERT_EQ(names->count(p.plugin), 60u);  // transposed up by one key: 27–86
  ASSERT_TRUE(names->get(p.plugin, 35 - 27, &name));
  EXPECT_EQ(name.key, 35);
  EXPECT_STREQ(name.name, "Bass Drum 1");
}

// CLAP note expressions reach the voice of their note: by note id as by key and channel, also
// in the release; an unknown id reaches nothing. Tuning moves the pitch, volume the level.
TEST_F(ClapModule, NoteExpressionsReachTheVoiceOfTheirNote) {
  // Renders notes id 1 (key 60) and id 2 (key 67) for 0.5 s with the given expressions in the
  // first block after the notes, then releases id 1 and sends late ones; returns both halves.
  struct Take {
    std::vector<float> held, released;
  };
  auto render = [&](const std::function<void(InputList&)>& early,
                    const std::function<void(InputList&)>& late) {
    Instance p(host_);
    Take take;
    for (int b = 0; b < 200; ++b) {
      Block block(240);
      if (b == 0) {
        block.in.note(kEventNoteOn, 0, 1, 0, 60, 0.9);
        block.in.note(kEventNoteOn, 0, 2, 0, 67, 0.9);
      }
      if (b == 1 && early) early(block.in);
      if (b == 100) {
        block.in.note(kEventNoteOff, 0, 1, -1, -1);
        if (late) late(block.in);
      }
      EXPECT_EQ(p.run(block), kProcessContinue);
      auto& into = b < 100 ? take.held : take.released;
      into.insert(into.end(), block.left.begin(), block.left.end());
    }
    return take;
  };
  auto expression = [](int32_t kind, int32_t id, int16_t channel, int16_t key, double value) {
    return [=](InputList& in) {
      EventNoteExpression e{};
      e.header = {sizeof e, 10, kCoreEventSpaceId, kEventNoteExpression, 0};
      e.expressionId = kind;
      e.noteId = id;
      e.portIndex = 0;
      e.channel = channel;
      e.key = key;
      e.value = value;
      in.add(e);
    };
  };
  const Take plain = render(nullptr, nullptr);
  const Take silentById = render(expression(kNoteExpressionVolume, 1, -1, -1, 0.0), nullptr);
  const Take silentByKey = render(expression(kNoteExpressionVolume, -1, 0, 60, 0.0), nullptr);
  const Take unknownId = render(expression(kNoteExpressionVolume, 9, -1, -1, 0.0), nullptr);
  const Take panned = render(expression(kNoteExpressionPan, 1, -1, -1, 0.0), nullptr);
  EXPECT_EQ(silentById.held, silentByKey.held);
  EXPECT_NE(silentById.held, plain.held);
  EXPECT_EQ(unknownId.held, plain.held);
  EXPECT_EQ(panned.held, plain.held);  // pan has no voice target

  // Tuning an octave up halves the period of the note's waveform, measured alone (id 2
  // silenced) as the lag of the strongest autocorrelation over a held stretch.
  auto period = [](const std::vector<float>& x) {
    const size_t start = 4800, length = 4096;
    int best = 0;
    double bestScore = -1.0;
    for (int lag = 40; lag <= 400; ++lag) {
      double sum = 0.0, energy = 0.0;
      for (size_t i = start; i < start + length; ++i) {
        sum += double(x[i]) * x[i + static_cast<size_t>(lag)];
        energy += double(x[i + static_cast<size_t>(lag)]) * x[i + static_cast<size_t>(lag)];
      }
      const double score = energy > 0.0 ? sum / std::sqrt(energy) : 0.0;
      if (score > bestScore) {
        bestScore = score;
        best = lag;
      }
    }
    return best;
  };
  auto alone = expression(kNoteExpressionVolume, 2, -1, -1, 0.0);
  const Take base = render(alone, nullptr);
  auto octaveUp = expression(kNoteExpressionTuning, 1, 0, -1, 12.0);
  const Take up = render([&](InputList& in) { alone(in); octaveUp(in); }, nullptr);
  EXPECT_NEAR(48000.0 / period(base.held), 261.6, 261.6 * 0.03);
  EXPECT_NEAR(static_cast<double>(period(base.held)) / period(up.held), 2.0, 0.06);

  // A note in its release still takes an expression by its id.
  const Take releasedSilenced = render(nullptr, expression(kNoteExpressionVolume, 1, -1, -1, 0.0));
  const Take releasedBothSilenced = render(alone, expression(kNoteExpressionVolume, 1, -1, -1, 0.0));
  EXPECT_NE(releasedSilenced.released, plain.released);
  float tail = 0.0f;
  for (size_t i = 240 * 4; i < releasedBothSilenced.released.size(); ++i) {
    tail = std::max(tail, std::fabs(releasedBothSilenced.released[i]));
  }
  EXPECT_LT(tail, 0.05f) << "only effect tails remain";
}

// Edits made in the editor (through the engine's notifications) reach the host as parameter
// events inside gesture brackets, from process while processing and from flush otherwise.
TEST_F(ClapModule, EditorEditsReachTheHostAsEventsWithGestures) {
  const Plugin* plugin = velkor::kClapFactory.createPlugin(&velkor::kClapFactory, &host_.host,
                                                           velkor::kClapDescriptor.id);
  ASSERT_NE(plugin, nullptr);
  ASSERT_TRUE(plugin->init(plugin));
  ASSERT_TRUE(plugin->activate(plugin, kRate, 1, 512));
  velkor::QzEngine& engine = velkor::QzClap::fromPlugin(plugin)->instance()->engine();
  const auto* params = ext<PluginParams>(plugin, kExtParams);

  auto edit = [&](int row, float value) {
    engine.callbacks.onBeginEdit(row);
    engine.setParamFromEditor(row, value);
    engine.callbacks.onEndEdit(row);
  };
  edit(kRowVoiceMode, 0.5f);  // Mono
  EXPECT_TRUE(host_.flushRequested);
  Block block(64);
  ASSERT_EQ(plugin->process(plugin, &block.process), kProcessContinue);
  ASSERT_EQ(block.out.events.size(), 3u);
  EXPECT_EQ(block.out.at(0).type, kEventParamGestureBegin);
  EXPECT_EQ(block.out.at(2).type, kEventParamGestureEnd);
  ASSERT_EQ(block.out.at(1).type, kEventParamValue);
  const auto& change = reinterpret_cast<const EventParamValue&>(block.out.at(1));
  EXPECT_EQ(change.paramId, static_cast<Id>(kRowVoiceMode));
  EXPECT_EQ(change.value, 1.0);  // in the row's own steps
  EXPECT_EQ(change.noteId, -1);
  EXPECT_EQ(reinterpret_cast<const EventParamGesture&>(block.out.at(0)).paramId, static_cast<Id>(kRowVoiceMode));

  plugin->deactivate(plugin);
  edit(kRowLayer1Cutoff, 0.25f);
  OutputList out;
  params->flush(plugin, nullptr, &out.list);
  ASSERT_EQ(out.events.size(), 3u);
  EXPECT_NEAR(reinterpret_cast<const EventParamValue&>(out.events[1][0]).value, 0.25, 1e-6);
  // More edits than the queue holds before the host takes them: the overflow is dropped, the
  // values are still set and nothing blocks.
  for (int i = 0; i < 2000; ++i) engine.setParamFromEditor(kRowVolume, (i % 100) / 100.0f);
  OutputList many;
  params->flush(plugin, nullptr, &many.list);
  EXPECT_EQ(many.events.size(), static_cast<size_t>(velkor::EditQueue::kCapacity));
  EXPECT_NEAR(engine.getParamNormalized(kRowVolume), 0.99, 1e-6);
  plugin->destroy(plugin);
}

}  // namespace
}  // namespace claptest
