// The built Velkor.lv2 bundle driven through lilv as LV2 hosts drive it: what the Turtle files
// say, rendering compared sample for sample with the VST3 module, state through the host's
// Turtle and across formats, presets and program changes, and bad host input.
#include <gtest/gtest.h>

#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>
#include <lv2/ui/ui.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "lv2_host.h"
#include "lv2/atom_property.h"
#include "library/state_chunk.h"
#include "params/param_registry.h"
#include "vst3/class_info.h"
#include "vst3/vst3_host.h"

namespace lv2test {
namespace {

using velkor::ParamKind;
using velkor::ParamRegistry;

// One VST3 instance from the built bundle, started at 48 kHz.
struct Vst3Plugin {
  explicit Vst3Plugin(vst3test::IPluginFactory* factory) {
    void* obj = nullptr;
    factory->createInstance(reinterpret_cast<const char*>(velkor::kQzVst3ClassId.bytes),
                            reinterpret_cast<const char*>(vst3::iid::IComponent.bytes), &obj);
    component = static_cast<vst3::IComponent*>(obj);
    component->queryInterface(reinterpret_cast<const char*>(vst3::iid::IAudioProcessor.bytes), &obj);
    processor = static_cast<vst3::IAudioProcessor*>(obj);
    component->initialize(&host);
    vst3::ProcessSetup setup{vst3::kRealtime, vst3::kSample32, Instance::kMaxFrames, 48000.0};
    processor->setupProcessing(setup);
    component->setActive(1);
    processor->setProcessing(1);
  }
  ~Vst3Plugin() {
    processor->setProcessing(0);
    component->setActive(0);
    component->terminate();
    processor->release();
    component->release();
  }
  std::string chunk() {
    vst3test::MemoryStream stream;
    component->getState(&stream);
    return stream.data;
  }
  vst3test::HostApplication host;
  vst3::IComponent* component = nullptr;
  vst3::IAudioProcessor* processor = nullptr;
};

// The chunk line "key=value"'s value, or "" when absent.
std::string chunkValue(const std::string& chunk, const std::string& key) {
  const size_t at = chunk.find("\n" + key + "=");
  if (at == std::string::npos) return "";
  const size_t start = at + key.size() + 2;
  return chunk.substr(start, chunk.find('\n', start) - start);
}

class Lv2Module : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    world_ = new World(VELKOR_LV2_BUNDLE_PATH);
    vst3_ = new vst3test::LoadedModule(VELKOR_VST3_BUNDLE_PATH);
  }
  static void TearDownTestSuite() {
    delete vst3_;
    delete world_;
  }
  void SetUp() override {
    ASSERT_NE(world_->plugin, nullptr);
    ASSERT_TRUE(vst3_->error.empty()) << vst3_->error;
  }
  static World* world_;
  static vst3test::LoadedModule* vst3_;
  UridMap map_;
};
World* Lv2Module::world_ = nullptr;
vst3test::LoadedModule* Lv2Module::vst3_ = nullptr;

TEST_F(Lv2Module, BundleDescribesPortsFeaturesUiAndPresetsFromTheRegistry) {
  const LilvPlugin* plugin = world_->plugin;
  ASSERT_EQ(lilv_plugin_get_num_ports(plugin), velkor::kLv2PortCount);
  LilvWorld* w = world_->world;
  auto node = [&](const char* uri) { return std::unique_ptr<LilvNode, void (*)(LilvNode*)>(lilv_new_uri(w, uri), lilv_node_free); };
  const auto atomPort = node(LV2_ATOM__AtomPort), audioPort = node(LV2_CORE__AudioPort),
             input = node(LV2_CORE__InputPort), output = node(LV2_CORE__OutputPort),
             midiEvent = node(LV2_MIDI__MidiEvent), enumeration = node(LV2_CORE__enumeration),
             integer = node(LV2_CORE__integer), toggled = node(LV2_CORE__toggled);
  const LilvPort* events = lilv_plugin_get_port_by_index(plugin, velkor::kLv2EventsPort);
  EXPECT_TRUE(lilv_port_is_a(plugin, events, atomPort.get()));
  EXPECT_TRUE(lilv_port_is_a(plugin, events, input.get()));
  EXPECT_TRUE(lilv_port_supports_event(plugin, events, midiEvent.get()));
  for (uint32_t p : {velkor::kLv2OutLeftPort, velkor::kLv2OutRightPort}) {
    const LilvPort* port = lilv_plugin_get_port_by_index(plugin, p);
    EXPECT_TRUE(lilv_port_is_a(plugin, port, audioPort.get()) && lilv_port_is_a(plugin, port, output.get()));
  }

  // Every control port carries its row's range and default; list rows their items.
  std::vector<float> min(velkor::kLv2PortCount), max(velkor::kLv2PortCount), def(velkor::kLv2PortCount);
  lilv_plugin_get_port_ranges_float(plugin, min.data(), max.data(), def.data());
  const ParamRegistry& registry = ParamRegistry::instance();
  for (int row = 0; row < velkor::kParamCount; ++row) {
    const velkor::ParamInfo& info = registry.info(row);
    const uint32_t p = velkor::lv2ParamPort(row);
    ASSERT_EQ(min[p], info.min) << info.key;
    ASSERT_EQ(max[p], info.max) << info.key;
    ASSERT_EQ(def[p], info.defaultValue) << info.key;
    const LilvPort* port = lilv_plugin_get_port_by_index(plugin, p);
    const bool stepped = info.kind == ParamKind::Integer || info.kind == ParamKind::List;
    ASSERT_EQ(lilv_port_has_property(plugin, port, integer.get()), stepped) << info.key;
    if (info.kind != ParamKind::List) continue;
    const bool isToggle = lilv_port_has_property(plugin, port, toggled.get());
    ASSERT_NE(lilv_port_has_property(plugin, port, enumeration.get()), isToggle) << info.key;
    if (isToggle) continue;
    LilvScalePoints* points = lilv_port_get_scale_points(plugin, port);
    ASSERT_EQ(lilv_scale_points_size(points), info.items.size()) << info.key;
    lilv_scale_points_free(points);
  }

  LilvNodes* required = lilv_plugin_get_required_features(plugin);
  ASSERT_EQ(lilv_nodes_size(required), 1u);
  EXPECT_STREQ(lilv_node_as_uri(lilv_nodes_get_first(required)), LV2_URID__map);
  lilv_nodes_free(required);

  LilvUIs* uis = lilv_plugin_get_uis(plugin);
  ASSERT_EQ(lilv_uis_size(uis), 1u);
  EXPECT_STREQ(lilv_node_as_uri(lilv_ui_get_uri(lilv_uis_get(uis, lilv_uis_begin(uis)))), velkor::kLv2UiUri);
  lilv_uis_free(uis);
  // The UI works without instance-access (through port writes and the notify port's reports).
  const auto uiUri = node(velkor::kLv2UiUri);
  auto uiFeatures = [&](const char* predicate) {
    std::vector<std::string> uris;
    const auto p = node(predicate);
    LilvNodes* found = lilv_world_find_nodes(w, uiUri.get(), p.get(), nullptr);
    LILV_FOREACH(nodes, i, found) uris.push_back(lilv_node_as_uri(lilv_nodes_get(found, i)));
    lilv_nodes_free(found);
    std::sort(uris.begin(), uris.end());
    return uris;
  };
  EXPECT_EQ(uiFeatures(LV2_CORE__requiredFeature),
            (std::vector<std::string>{LV2_UI__idleInterface, LV2_UI__parent}));
  const auto optional = uiFeatures(LV2_CORE__optionalFeature);
  EXPECT_NE(std::find(optional.begin(), optional.end(), "http://lv2plug.in/ns/ext/instance-access"),
            optional.end());
  const LilvPort* notify = lilv_plugin_get_port_by_index(plugin, velkor::kLv2NotifyPort);
  EXPECT_TRUE(lilv_port_is_a(plugin, notify, atomPort.get()) && lilv_port_is_a(plugin, notify, output.get()));

  const auto presetClass = node(LV2_PRESETS__Preset);
  LilvNodes* presets = lilv_plugin_get_related(plugin, presetClass.get());
  EXPECT_EQ(lilv_nodes_size(presets), 1018u);
  lilv_nodes_free(presets);
}

// Notes and ports automated at block starts, with the arpeggiator following a host tempo, in
// blocks of changing size: the LV2 instance and the VST3 module (the same notes, the same
// normalized values, the same tempo) agree on every sample, and end with the same state chunk.
TEST_F(Lv2Module, RendersBitForBitLikeTheVst3Module) {
  Instance lv2(*world_, map_);
  ASSERT_NE(lv2.instance, nullptr);
  Vst3Plugin vst3(vst3_->factory);
  const ParamRegistry& registry = ParamRegistry::instance();
  const int volumeRow = 0;  // "vol"
  const int arpRow = registry.indexOfKey("arpon");
  ASSERT_GE(arpRow, 0);
  const float volume = 0.37f;
  const int sizes[] = {256, 37, 512, 1, 1024, 300, 256, 4096};
  size_t compared = 0;
  float peak = 0.0f;
  for (int b = 0; b < 24; ++b) {
    const int frames = sizes[b % 8];
    vst3test::ProcessBlock block(frames);
    block.data.processContext = &block.context;
    block.context.state = vst3::ProcessContext::kTempoValid;
    block.context.tempo = 93.0;  // the LV2 host sends it once
    if (b == 0) {
      lv2.events.tempo(0, 93.0f);
      lv2.param(arpRow) = 1.0f;
      block.changes.add(arpRow, {{0, 1.0}});
      lv2.events.midi(0, {0x90, 60, 100});
      lv2.events.midi(frames / 2, {0x90, 64, 127});
      block.events.noteOn(0, 0, 60, 100 / 127.0f);
      block.events.noteOn(frames / 2, 0, 64, 1.0f);
    }
    if (b == 5) {
      lv2.param(volumeRow) = volume;
      block.changes.add(volumeRow, {{0, registry.toNormalized(volumeRow, volume)}});
      lv2.events.midi(3, {0x90, 67, 80});
      block.events.noteOn(3, 0, 67, 80 / 127.0f);
    }
    if (b == 12) {
      for (int key : {60, 64, 67}) {
        lv2.events.midi(frames - 1, {0x80, static_cast<uint8_t>(key), 0});
        block.events.noteOff(frames - 1, 0, static_cast<int16_t>(key));
      }
    }
    lv2.run(frames);
    ASSERT_EQ(vst3.processor->process(block.data), vst3::kResultOk);
    for (int i = 0; i < frames; ++i) {
      ASSERT_EQ(lv2.left[static_cast<size_t>(i)], block.left[static_cast<size_t>(i)]) << b << " " << i;
      ASSERT_EQ(lv2.right[static_cast<size_t>(i)], block.right[static_cast<size_t>(i)]) << b << " " << i;
      peak = std::max(peak, std::fabs(block.left[static_cast<size_t>(i)]));
    }
    compared += static_cast<size_t>(frames);
  }
  EXPECT_GT(peak, 0.01f);
  EXPECT_GT(compared, 10000u);
  EXPECT_EQ(lv2.saveChunk(), vst3.chunk());
}

// Plays a held chord for a few blocks and returns the left output.
std::vector<float> playChord(Instance& instance) {
  std::vector<float> out;
  for (int b = 0; b < 6; ++b) {
    if (b == 0) {
      for (uint8_t key : {48, 55, 64}) instance.events.midi(0, {0x90, key, 110});
    }
    instance.run(512);
    out.insert(out.end(), instance.left.begin(), instance.left.begin() + 512);
  }
  return out;
}

// A changed program goes out through the host's own state (lilv, Turtle text) into a fresh
// instance, which then plays exactly as the first; a VST3 chunk restores into LV2 unchanged.
TEST_F(Lv2Module, StateTravelsThroughTheHostAndAcrossFormats) {
  auto source = std::make_unique<Instance>(*world_, map_);
  const int cutoffRow = ParamRegistry::instance().indexOfKey("l1cut");
  ASSERT_GE(cutoffRow, 0);
  source->param(cutoffRow) = 800.0f;
  source->events.midi(0, {0xC0, 3});
  source->run(64);
  const std::string chunk = source->saveChunk();
  EXPECT_EQ(chunkValue(chunk, "prog"), "3");

  // No port values go into the state: the chunk alone must carry the program.
  auto noPortValue = [](const char*, void*, uint32_t* size, uint32_t* type) -> const void* {
    *size = 0;
    *type = 0;
    return nullptr;
  };
  LilvState* saved = lilv_state_new_from_instance(
      world_->plugin, source->instance, map_.mapInterface(), nullptr, nullptr, nullptr, nullptr,
      noPortValue, nullptr, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, nullptr);
  ASSERT_NE(saved, nullptr);
  char* text = lilv_state_to_string(world_->world, map_.mapInterface(), map_.unmapInterface(),
                                    saved, "urn:velkor:test:state", nullptr);
  lilv_state_free(saved);
  ASSERT_NE(text, nullptr);
  LilvState* loaded = lilv_state_new_from_string(world_->world, map_.mapInterface(), text);
  lilv_free(text);
  ASSERT_NE(loaded, nullptr);

  const std::vector<float> expected = playChord(*source);
  source.reset();
  Instance copy(*world_, map_);
  copy.param(0) = 0.2f;  // a port value the host restores beside the state does not win over it
  lilv_state_restore(loaded, copy.instance, nullptr, nullptr, 0, nullptr);
  lilv_state_free(loaded);
  EXPECT_EQ(copy.saveChunk(), chunk);
  EXPECT_EQ(playChord(copy), expected);

  // The VST3 module's chunk, restored into a fresh LV2 instance, is saved back byte for byte.
  Vst3Plugin vst3(vst3_->factory);
  const std::string vst3Chunk = vst3.chunk();
  Instance fromVst3(*world_, map_);
  fromVst3.events.midi(0, {0xC0, 9});
  fromVst3.run(64);
  ASSERT_EQ(fromVst3.restoreProperty(velkor::kLv2StateChunkUri, LV2_ATOM__Chunk, vst3Chunk), LV2_STATE_SUCCESS);
  EXPECT_EQ(fromVst3.saveChunk(), vst3Chunk);
}

TEST_F(Lv2Module, PresetsAndProgramChangesSelectLibraryPrograms) {
  Instance instance(*world_, map_);
  const auto presetUri = std::string(velkor::kLv2PresetUriPrefix) + "17";
  LilvNode* preset = world_->uri(presetUri.c_str());
  ASSERT_GE(lilv_world_load_resource(world_->world, preset), 0);
  LilvState* state = lilv_state_new_from_world(world_->world, map_.mapInterface(), preset);
  lilv_node_free(preset);
  ASSERT_NE(state, nullptr);
  lilv_state_restore(state, instance.instance, nullptr, nullptr, 0, nullptr);
  lilv_state_free(state);
  EXPECT_EQ(chunkValue(instance.saveChunk(), "prog"), "17");

  instance.events.midi(10, {0xC5, 42});  // any channel
  instance.run(128);
  EXPECT_EQ(chunkValue(instance.saveChunk(), "prog"), "42");
}

// The editor model's messages on the events port and the plug-in's reports on the notify port.
TEST_F(Lv2Module, UiMessagesSelectProgramsAndNotifyReportsTheProgram) {
  Instance instance(*world_, map_);
  const ParamRegistry& registry = ParamRegistry::instance();
  const int volume = registry.indexOfKey("vol");
  instance.param(volume) = 0.25f;
  instance.run(64);  // a new instance reports once, with the port value applied
  auto report = instance.report();
  ASSERT_TRUE(report.has_value());
  EXPECT_EQ(report->program, 0);
  ASSERT_EQ(report->values.size(), size_t(velkor::kParamCount));
  EXPECT_FLOAT_EQ(report->values[size_t(volume)], registry.toNormalized(volume, 0.25f));
  instance.run(64);
  EXPECT_FALSE(instance.report().has_value());  // nothing changed

  instance.events.message(velkor::kLv2MsgSelectProgram, 42);
  instance.run(64);
  EXPECT_EQ(chunkValue(instance.saveChunk(), "prog"), "42");
  report = instance.report();
  ASSERT_TRUE(report.has_value());
  EXPECT_EQ(report->program, 42);

  // Rows outside the library, a missing or mistyped program: nothing changes.
  instance.events.message(velkor::kLv2MsgSelectProgram, -1);
  instance.events.message(velkor::kLv2MsgSelectProgram, 1 << 30);
  instance.events.message(velkor::kLv2MsgSelectProgram);
  instance.run(64);
  EXPECT_EQ(chunkValue(instance.saveChunk(), "prog"), "42");
  EXPECT_FALSE(instance.report().has_value());

  // A MIDI program change and a restored state are reported; a report waits for a buffer
  // large enough to hold it.
  instance.events.midi(3, {0xC0, 7});
  instance.notifyCapacity = 256;
  instance.run(64);
  EXPECT_FALSE(instance.report().has_value());
  instance.notifyCapacity = velkor::kLv2NotifyMinimumSize - sizeof(LV2_Atom);
  instance.run(64);
  report = instance.report();
  ASSERT_TRUE(report.has_value());
  EXPECT_EQ(report->program, 7);
  Instance other(*world_, map_);
  other.events.message(velkor::kLv2MsgSelectProgram, 17);
  other.run(16);
  ASSERT_EQ(instance.restoreProperty(velkor::kLv2StateChunkUri, LV2_ATOM__Chunk, other.saveChunk()),
            LV2_STATE_SUCCESS);
  instance.run(64);
  report = instance.report();
  ASSERT_TRUE(report.has_value());
  EXPECT_EQ(report->program, 17);

  instance.events.message(velkor::kLv2MsgReport);
  instance.run(64);
  EXPECT_TRUE(instance.report().has_value());
}

// Properties are found only where the object's size holds their header and their value.
TEST(Lv2AtomProperty, LooksUpOnlyWithinTheObject) {
  UridMap map;
  std::vector<uint64_t> storage(64);
  LV2_Atom_Forge forge;
  lv2_atom_forge_init(&forge, map.mapInterface());
  lv2_atom_forge_set_buffer(&forge, reinterpret_cast<uint8_t*>(storage.data()), storage.size() * 8);
  LV2_Atom_Forge_Frame frame;
  lv2_atom_forge_object(&forge, &frame, 0, map.map(velkor::kLv2MsgSelectProgram));
  lv2_atom_forge_key(&forge, 11);
  lv2_atom_forge_int(&forge, 5);
  lv2_atom_forge_key(&forge, 12);
  lv2_atom_forge_int(&forge, 6);
  lv2_atom_forge_pop(&forge, &frame);
  auto* object = reinterpret_cast<LV2_Atom_Object*>(storage.data());
  const uint32_t size = object->atom.size;  // 8 + 2 × 24
  auto* second = reinterpret_cast<LV2_Atom_Property_Body*>(reinterpret_cast<uint8_t*>(&object->body) + 8 + 24);
  struct Case { const char* what; uint32_t objectSize, secondValueSize; bool first, second; };
  const Case cases[] = {
      {"whole object", size, 4, true, true},
      {"second value cut off", size - 5, 4, true, false},
      {"second header cut off", size - 16, 4, true, false},
      {"second value claims more than is left", size, 1000, true, false},
      {"value size near 2^32", size, 0xFFFFFFF8u, true, false},
      {"no room for any property", 8, 4, false, false},
      {"smaller than its body", 4, 4, false, false},
  };
  for (const Case& c : cases) {
    object->atom.size = c.objectSize;
    second->value.size = c.secondValueSize;
    EXPECT_EQ(velkor::lv2FindProperty(object, 11) != nullptr, c.first) << c.what;
    EXPECT_EQ(velkor::lv2FindProperty(object, 12) != nullptr, c.second) << c.what;
    EXPECT_EQ(velkor::lv2FindProperty(object, 13), nullptr) << c.what;
  }
}

TEST_F(Lv2Module, RefusesOrClampsBadHostInput) {
  // Missing urid:map, or a rate that is no rate: no instance.
  const LV2_Feature* none[] = {nullptr};
  EXPECT_EQ(lilv_plugin_instantiate(world_->plugin, 48000.0, none), nullptr);
  EXPECT_EQ(lilv_plugin_instantiate(world_->plugin, 48000.0, nullptr), nullptr);
  EXPECT_EQ(lilv_plugin_instantiate(world_->plugin, 0.0, map_.features()), nullptr);
  EXPECT_EQ(lilv_plugin_instantiate(world_->plugin, std::nan(""), map_.features()), nullptr);

  // A value set before the first block counts (jalv -c, sessions); NaN and infinities are
  // ignored, enumerations are clamped to their items.
  Instance instance(*world_, map_);
  const ParamRegistry& registry = ParamRegistry::instance();
  const int volume = registry.indexOfKey("vol");
  const int voiceMode = registry.indexOfKey("poly");  // a list row: Poly, Mono, Legato
  ASSERT_GE(voiceMode, 0);
  instance.param(voiceMode) = 1.0f;
  instance.run(16);
  EXPECT_EQ(chunkValue(instance.saveChunk(), "p.poly"), "1");
  const std::string before = chunkValue(instance.saveChunk(), "p.vol");
  instance.param(volume) = std::numeric_limits<float>::quiet_NaN();
  instance.param(voiceMode) = 99.0f;
  instance.run(16);
  EXPECT_EQ(chunkValue(instance.saveChunk(), "p.vol"), before);  // NaN ignored
  EXPECT_EQ(chunkValue(instance.saveChunk(), "p.poly"), "2");     // clamped to the last item
  instance.param(voiceMode) = -5.6f;
  instance.run(16);
  EXPECT_EQ(chunkValue(instance.saveChunk(), "p.poly"), "0");
  instance.param(volume) = std::numeric_limits<float>::infinity();
  instance.run(16);
  EXPECT_EQ(chunkValue(instance.saveChunk(), "p.vol"), before);

  // A sequence with truncated and non-channel messages, times outside the block and more
  // events than a block takes: the first note still plays, nothing crashes.
  instance.events.midi(-100, {0x90, 60, 120});
  instance.events.midi(5, {0x90});
  instance.events.midi(6, {0xF0, 1, 2, 3, 0xF7});
  instance.events.midi(1 << 30, {0x80, 61, 0});
  for (int i = 0; i < 3000; ++i) instance.events.midi(7, {0xB0, 1, static_cast<uint8_t>(i & 127)});
  instance.run(2048);
  float peak = 0.0f;
  for (int i = 0; i < 2048; ++i) peak = std::max(peak, std::fabs(instance.left[static_cast<size_t>(i)]));
  EXPECT_GT(peak, 0.001f);

  // An event whose size runs past the sequence ends the walk before it.
  LV2_Atom_Sequence* sequence = instance.events.data();
  instance.events.midi(0, {0x80, 60, 0});
  auto* event = lv2_atom_sequence_begin(&sequence->body);
  event->body.size = 1u << 30;
  instance.run(64);
  instance.events.begin();
  lilv_instance_connect_port(instance.instance, velkor::kLv2EventsPort, nullptr);
  lilv_instance_connect_port(instance.instance, velkor::kLv2OutLeftPort, nullptr);
  instance.run(64);  // no event input, no output: nothing happens
  lilv_instance_connect_port(instance.instance, velkor::kLv2EventsPort, instance.events.data());
  lilv_instance_connect_port(instance.instance, velkor::kLv2OutLeftPort, instance.left.data());

  // A sequence claiming more than the buffer size the host announced (bufsz:sequenceSize) is
  // read only within that size (the sanitizer flavour catches a read past the 256 bytes). The
  // largest block length a host can announce prepares capped buffers, not gigabytes.
  {
    const int32_t capacity = 256;
    const int32_t maxBlock = INT32_MAX;
    const LV2_Options_Option options[] = {
        {LV2_OPTIONS_INSTANCE, 0, map_.map(LV2_BUF_SIZE__sequenceSize), sizeof capacity,
         map_.map(LV2_ATOM__Int), &capacity},
        {LV2_OPTIONS_INSTANCE, 0, map_.map(LV2_BUF_SIZE__maxBlockLength), sizeof maxBlock,
         map_.map(LV2_ATOM__Int), &maxBlock},
        {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr}};
    LV2_Feature optionsFeature{LV2_OPTIONS__options, const_cast<LV2_Options_Option*>(options)};
    const LV2_Feature* features[] = {map_.features()[0], &optionsFeature, nullptr};
    LilvInstance* small = lilv_plugin_instantiate(world_->plugin, 48000.0, features);
    ASSERT_NE(small, nullptr);
    auto buffer = std::make_unique<uint64_t[]>(capacity / 8);
    LV2_Atom_Forge forge;
    lv2_atom_forge_init(&forge, map_.mapInterface());
    lv2_atom_forge_set_buffer(&forge, reinterpret_cast<uint8_t*>(buffer.get()), capacity);
    LV2_Atom_Forge_Frame frame;
    lv2_atom_forge_sequence_head(&forge, &frame, 0);
    const uint8_t noteOn[3] = {0x90, 60, 120};
    lv2_atom_forge_frame_time(&forge, 0);
    lv2_atom_forge_atom(&forge, 3, map_.map(LV2_MIDI__MidiEvent));
    lv2_atom_forge_write(&forge, noteOn, 3);
    auto* claimed = reinterpret_cast<LV2_Atom_Sequence*>(buffer.get());
    claimed->atom.size = 1u << 31;
    std::vector<float> left(256), right(256);
    lilv_instance_connect_port(small, velkor::kLv2EventsPort, claimed);
    lilv_instance_connect_port(small, velkor::kLv2OutLeftPort, left.data());
    lilv_instance_connect_port(small, velkor::kLv2OutRightPort, right.data());
    lilv_instance_activate(small);
    lilv_instance_run(small, 256);
    EXPECT_GT(*std::max_element(left.begin(), left.end()), 0.0f);  // the note inside still plays
    lilv_instance_deactivate(small);
    lilv_instance_free(small);
  }

  // State: a wrong type, a refused chunk and one over the size limit change nothing.
  const std::string chunk = instance.saveChunk();
  EXPECT_EQ(instance.restoreProperty(velkor::kLv2StateChunkUri, LV2_ATOM__Int, "1234"), LV2_STATE_ERR_BAD_TYPE);
  EXPECT_EQ(instance.restoreProperty(velkor::kLv2StateChunkUri, LV2_ATOM__Chunk, "not a chunk"), LV2_STATE_ERR_UNKNOWN);
  std::string huge(velkor::kStateChunkLimit + 1, 'x');
  huge.replace(0, 13, "VELKORSTATE=1");
  EXPECT_EQ(instance.restoreProperty(velkor::kLv2StateChunkUri, LV2_ATOM__Chunk, huge), LV2_STATE_ERR_UNKNOWN);
  EXPECT_EQ(instance.restoreProperty(velkor::kLv2StateProgramUri, LV2_ATOM__Int, std::string(4, '\xff')), LV2_STATE_ERR_UNKNOWN);
  EXPECT_EQ(instance.restoreProperty("urn:velkor:test:other", LV2_ATOM__Int, "1234"), LV2_STATE_ERR_NO_PROPERTY);
  EXPECT_EQ(instance.saveChunk(), chunk);
}

}  // namespace
}  // namespace lv2test
