// The built Velkor.vst3 bundle driven as a host drives it: load, factory, instance life cycle,
// buses, parameters, processing, state and MIDI mapping, through the exported entry points only.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "vst3/class_info.h"
#include "vst3_host.h"

namespace vst3test {
namespace {

// Spells the class id as uppercase hex, two digits per byte with the high nibble first (byte 0x3A
// gives "3A"), to match the CID string in moduleinfo.json.
std::string classIdHex() {
  static const char digits[] = "0123456789ABCDEF";
  std::string hex;
  for (uint8 b : velkor::kQzVst3ClassId.bytes) {
    hex += digits[b >> 4];
    hex += digits[b & 15];
  }
  return hex;
}

// Narrows each UTF-16 unit to one char, stopping at the first zero.
std::string utf8(const char16* text) {
  std::string out;
  for (; *text != 0; ++text) out += static_cast<char>(*text);  // ASCII in these tests
  return out;
}

// One plug-in object with the interfaces a host takes from it.
struct Plugin {
  // The instance is created asking for IComponent, and the other three interfaces come from
  // queries on it. Each success adds one reference on the plug-in object, which the destructor
  // gives back. If creation fails, result keeps the code and the pointers stay null.
  explicit Plugin(IPluginFactory* factory) {
    void* obj = nullptr;
    result = factory->createInstance(reinterpret_cast<const char*>(velkor::kQzVst3ClassId.bytes),
                                     reinterpret_cast<const char*>(iid::IComponent.bytes), &obj);
    component = static_cast<IComponent*>(obj);
    if (component == nullptr) return;
    component->queryInterface(reinterpret_cast<const char*>(iid::IAudioProcessor.bytes), &obj);
    processor = static_cast<IAudioProcessor*>(obj);
    component->queryInterface(reinterpret_cast<const char*>(iid::IEditController.bytes), &obj);
    controller = static_cast<IEditController*>(obj);
    component->queryInterface(reinterpret_cast<const char*>(iid::IMidiMapping.bytes), &obj);
    mapping = static_cast<IMidiMapping*>(obj);
  }
  ~Plugin() {
    // Releases in the reverse order of taking, so the component reference goes last.
    for (FUnknown* i : std::initializer_list<FUnknown*>{mapping, controller, processor, component}) {
      if (i != nullptr) i->release();
    }
  }
  // initialize, setupProcessing at rate, setActive(true), setProcessing(true).
  void start(FUnknown* context, double rate = 48000.0, int32 maxBlock = 4096) {
    // A failed ASSERT here returns from start only, not from the calling test, so the test goes on
    // and reports its own failures as well.
    ASSERT_EQ(component->initialize(context), kResultOk);
    ProcessSetup setup{kRealtime, kSample32, maxBlock, rate};
    ASSERT_EQ(processor->setupProcessing(setup), kResultOk);
    ASSERT_EQ(component->setActive(1), kResultOk);
    ASSERT_EQ(processor->setProcessing(1), kResultOk);
  }
  void stop() {
    // EXPECT rather than ASSERT, so all three steps run even if one fails; the order undoes start.
    EXPECT_EQ(processor->setProcessing(0), kResultOk);
    EXPECT_EQ(component->setActive(0), kResultOk);
    EXPECT_EQ(component->terminate(), kResultOk);
  }
  tresult result = kResultFalse;
  IComponent* component = nullptr;
  IAudioProcessor* processor = nullptr;
  IEditController* controller = nullptr;
  IMidiMapping* mapping = nullptr;
};

class Vst3Module : public testing::Test {
 protected:
  void SetUp() override {
    // Each test loads the bundle afresh and stops before its body if the library, its entry
    // points, ModuleEntry or the factory fail.
    module_ = std::make_unique<LoadedModule>(VELKOR_VST3_BUNDLE_PATH);
    ASSERT_TRUE(module_->error.empty()) << module_->error;
    ASSERT_TRUE(module_->entered);
    ASSERT_NE(module_->factory, nullptr);
  }
  IPluginFactory* factory() { return module_->factory; }
  std::unique_ptr<LoadedModule> module_;
  // The one host context handed to the plug-in; its refs show how many references the plug-in
  // holds.
  HostApplication host_;
};

TEST_F(Vst3Module, ExportsOnlyTheEntryPointsAndDescribesOneClass) {
  void* handle = module_->handle;
  // Only the VST entry points may be found by name; the mangled constructor symbol must not be
  // visible.
  EXPECT_EQ(dlsym(handle, "InitDll"), nullptr);
  EXPECT_EQ(dlsym(handle, "_ZN6velkor6QzVst3C1Ev"), nullptr);  // internals stay hidden

  PFactoryInfo info{};
  ASSERT_EQ(factory()->getFactoryInfo(&info), kResultOk);
  EXPECT_STREQ(info.vendor, velkor::kVendorName);
  EXPECT_EQ(info.flags, 16);
  EXPECT_EQ(factory()->getFactoryInfo(nullptr), kInvalidArgument);
  EXPECT_EQ(factory()->countClasses(), 1);

  PClassInfo c1{};
  ASSERT_EQ(factory()->getClassInfo(0, &c1), kResultOk);
  EXPECT_EQ(std::memcmp(c1.cid, velkor::kQzVst3ClassId.bytes, 16), 0);
  EXPECT_EQ(c1.cardinality, 0x7FFFFFFF);
  EXPECT_STREQ(c1.category, "Audio Module Class");
  EXPECT_STREQ(c1.name, "Velkor");
  // Index 1 is past the single class and -1 is before it; both are refused.
  EXPECT_EQ(factory()->getClassInfo(1, &c1), kInvalidArgument);
  EXPECT_EQ(factory()->getClassInfo(-1, &c1), kInvalidArgument);

  void* obj = nullptr;
  // This query adds a reference to the factory, which the release below gives back.
  ASSERT_EQ(factory()->queryInterface(reinterpret_cast<const char*>(iid::IPluginFactory3.bytes), &obj), kResultOk);
  auto* f3 = static_cast<IPluginFactory3*>(obj);
  PClassInfo2 c2{};
  ASSERT_EQ(f3->getClassInfo2(0, &c2), kResultOk);
  EXPECT_STREQ(c2.subCategories, "Instrument|Synth|Sampler");
  EXPECT_STREQ(c2.version, "1.0.0");
  EXPECT_STREQ(c2.sdkVersion, "VST 3.6.10");
  EXPECT_EQ(c2.classFlags, 0u);
  PClassInfoW cw{};
  ASSERT_EQ(f3->getClassInfoUnicode(0, &cw), kResultOk);
  EXPECT_EQ(utf8(cw.name), "Velkor");
  EXPECT_EQ(utf8(cw.version), "1.0.0");
  EXPECT_EQ(f3->getClassInfoUnicode(1, &cw), kInvalidArgument);

  // The host context is held by the factory until its last reference goes.
  EXPECT_EQ(f3->setHostContext(&host_), kResultOk);
  // 2 is the test's own reference plus the factory's.
  EXPECT_EQ(host_.refs, 2u);
  f3->release();
  // Dropping the factory's last reference and calling ModuleExit must give back the host context,
  // returning refs to 1.
  module_.reset();
  EXPECT_EQ(host_.refs, 1u);

  // moduleinfo.json names the same class.
  std::ifstream json(std::string(VELKOR_VST3_BUNDLE_PATH) + "/Contents/Resources/moduleinfo.json");
  std::stringstream text;
  text << json.rdbuf();
  // Matches the exact text with one space after the colon, so a change in the layout of
  // moduleinfo.json fails this check too.
  EXPECT_NE(text.str().find("\"CID\": \"" + classIdHex() + "\""), std::string::npos);
  EXPECT_NE(text.str().find("\"Name\": \"Velkor\""), std::string::npos);
}

TEST_F(Vst3Module, CreatesInstancesOnlyForItsClassAndKnownInterfaces) {
  const char* cid = reinterpret_cast<const char*>(velkor::kQzVst3ClassId.bytes);
  const char* other = reinterpret_cast<const char*>(iid::IComponent.bytes);
  // The out pointer starts non-null so the checks can see each refusal write null into it.
  void* obj = reinterpret_cast<void*>(1);
  // A class id other than the plug-in's is answered with kNoInterface, as is the plug-in's class
  // asked for IPlugView.
  EXPECT_EQ(factory()->createInstance(other, other, &obj), kNoInterface);
  EXPECT_EQ(obj, nullptr);
  EXPECT_EQ(factory()->createInstance(cid, reinterpret_cast<const char*>(iid::IPlugView.bytes), &obj), kNoInterface);
  EXPECT_EQ(obj, nullptr);
  // A null out pointer or a null class id is an invalid argument rather than a missing interface.
  EXPECT_EQ(factory()->createInstance(cid, other, nullptr), kInvalidArgument);
  EXPECT_EQ(factory()->createInstance(nullptr, other, &obj), kInvalidArgument);

  // Every interface is the same object: FUnknown from any of them is one pointer.
  Plugin plugin(factory());
  ASSERT_EQ(plugin.result, kResultOk);
  const Uid ids[] = {iid::IComponent, iid::IAudioProcessor, iid::IEditController, iid::IMidiMapping,
                     iid::IUnitInfo, iid::IConnectionPoint, iid::IPluginBase};
  void* identity = nullptr;
  // identity holds one reference, released after the loop.
  plugin.component->queryInterface(reinterpret_cast<const char*>(iid::FUnknown.bytes), &identity);
  for (const Uid& id : ids) {
    void* a = nullptr;
    // Each interface is reached through the controller and then asked for FUnknown. Both
    // references taken per round are released, so the count is back to Plugin's four afterwards.
    ASSERT_EQ(plugin.controller->queryInterface(reinterpret_cast<const char*>(id.bytes), &a), kResultOk);
    void* unknown = nullptr;
    static_cast<FUnknown*>(a)->queryInterface(reinterpret_cast<const char*>(iid::FUnknown.bytes), &unknown);
    EXPECT_EQ(unknown, identity);
    static_cast<FUnknown*>(unknown)->release();
    static_cast<FUnknown*>(a)->release();
  }
  static_cast<FUnknown*>(identity)->release();
  EXPECT_EQ(plugin.component->queryInterface(reinterpret_cast<const char*>(iid::IPlugView.bytes), &obj), kNoInterface);
  EXPECT_EQ(obj, nullptr);
  EXPECT_EQ(plugin.component->queryInterface(reinterpret_cast<const char*>(iid::IComponent.bytes), nullptr),
            kInvalidArgument);
  // Four references are held by Plugin: one more and back.
  EXPECT_EQ(plugin.component->addRef(), 5u);
  EXPECT_EQ(plugin.component->release(), 4u);
}

TEST_F(Vst3Module, LifeCycleBusesAndRefusals) {
  // The handler outlives the plug-in's scope, so its refs can be checked after the plug-in is
  // gone.
  ComponentHandler handler;
  {
    Plugin plugin(factory());
    ASSERT_EQ(plugin.result, kResultOk);
    // Buses exist only after initialize.
    EXPECT_EQ(plugin.component->getBusCount(kAudio, kOutput), 0);  // nothing before initialize
    ASSERT_EQ(plugin.component->initialize(&host_), kResultOk);
    // A second initialize is refused and takes no second reference to the host, so refs stays at
    // 2.
    EXPECT_EQ(plugin.component->initialize(&host_), kResultFalse);
    EXPECT_EQ(host_.refs, 2u);
    // setComponentHandler takes a reference, making 2 with the test's own.
    EXPECT_EQ(plugin.controller->setComponentHandler(&handler), kResultTrue);
    EXPECT_EQ(handler.refs, 2u);

    EXPECT_EQ(plugin.component->getBusCount(kAudio, kOutput), 1);
    EXPECT_EQ(plugin.component->getBusCount(kAudio, kInput), 0);
    EXPECT_EQ(plugin.component->getBusCount(kEvent, kInput), 1);
    EXPECT_EQ(plugin.component->getBusCount(kEvent, kOutput), 0);
    BusInfo bus{};
    ASSERT_EQ(plugin.component->getBusInfo(kAudio, kOutput, 0, bus), kResultOk);
    EXPECT_EQ(utf8(bus.name), "Stereo Out");
    EXPECT_EQ(bus.channelCount, 2);
    EXPECT_EQ(bus.busType, kMain);
    EXPECT_EQ(bus.flags, 1u);
    ASSERT_EQ(plugin.component->getBusInfo(kEvent, kInput, 0, bus), kResultOk);
    EXPECT_EQ(utf8(bus.name), "MIDI In");
    EXPECT_EQ(bus.channelCount, 16);
    // Bus index 1 on the single audio output, any audio input and a negative index are all
    // refused.
    EXPECT_EQ(plugin.component->getBusInfo(kAudio, kOutput, 1, bus), kInvalidArgument);
    EXPECT_EQ(plugin.component->getBusInfo(kAudio, kInput, 0, bus), kInvalidArgument);
    EXPECT_EQ(plugin.component->getBusInfo(kEvent, kInput, -1, bus), kInvalidArgument);
    EXPECT_EQ(plugin.component->activateBus(kAudio, kOutput, 0, 1), kResultOk);
    EXPECT_EQ(plugin.component->activateBus(kAudio, kOutput, 3, 1), kInvalidArgument);

    SpeakerArrangement stereo = kStereo, mono = kSpeakerL;
    SpeakerArrangement two[2] = {kStereo, kStereo};
    struct Case {
      SpeakerArrangement* ins;
      int32 numIns;
      SpeakerArrangement* outs;
      int32 numOuts;
      tresult expected;
    } cases[] = {{nullptr, 0, &stereo, 1, kResultTrue},  {nullptr, 0, &mono, 1, kResultFalse},
                 {&stereo, 1, &stereo, 1, kResultFalse}, {nullptr, 0, two, 2, kResultFalse},
                 {nullptr, 0, nullptr, 1, kResultFalse}, {nullptr, 0, nullptr, 0, kResultFalse}};
    // The only arrangement accepted is one stereo output with no inputs; mono, an input, two
    // outputs, a null output list and no outputs at all are refused.
    for (const Case& c : cases) {
      EXPECT_EQ(plugin.processor->setBusArrangements(c.ins, c.numIns, c.outs, c.numOuts), c.expected);
    }
    SpeakerArrangement arrangement = 0;
    EXPECT_EQ(plugin.processor->getBusArrangement(kOutput, 0, arrangement), kResultTrue);
    EXPECT_EQ(arrangement, kStereo);
    EXPECT_EQ(plugin.processor->getBusArrangement(kInput, 0, arrangement), kInvalidArgument);
    EXPECT_EQ(plugin.processor->canProcessSampleSize(kSample32), kResultTrue);
    // Only 32-bit samples are accepted, and setupProcessing keeps the same rule.
    EXPECT_EQ(plugin.processor->canProcessSampleSize(kSample64), kResultFalse);
    ProcessSetup wide{kRealtime, kSample64, 512, 48000.0};
    EXPECT_EQ(plugin.processor->setupProcessing(wide), kResultFalse);

    // Activation toggles freely; every activation renders afterwards.
    ProcessSetup setup{kRealtime, kSample32, 512, 48000.0};
    ASSERT_EQ(plugin.processor->setupProcessing(setup), kResultOk);
    for (int round = 0; round < 3; ++round) {
      ASSERT_EQ(plugin.component->setActive(1), kResultOk);
      ASSERT_EQ(plugin.processor->setProcessing(1), kResultOk);
      // A fresh block each round holds a note-on at offset 0, so every activation must produce
      // sound and clear both silence bits.
      ProcessBlock block(512);
      block.events.noteOn(0, 0, 60, 0.8f);
      ASSERT_EQ(plugin.processor->process(block.data), kResultOk);
      EXPECT_GT(block.peak(), 0.0f) << round;
      EXPECT_EQ(block.bus.silenceFlags, 0u);
      ASSERT_EQ(plugin.processor->setProcessing(0), kResultOk);
      ASSERT_EQ(plugin.component->setActive(0), kResultOk);
    }
    // terminate answers kResultOk also when already terminated; after it the host and handler
    // references are back and the parameter list is empty.
    EXPECT_EQ(plugin.component->terminate(), kResultOk);
    EXPECT_EQ(plugin.component->terminate(), kResultOk);
    EXPECT_EQ(host_.refs, 1u);
    EXPECT_EQ(handler.refs, 1u);
    EXPECT_EQ(plugin.controller->getParameterCount(), 0);

    // A second life in the same object.
    plugin.start(&host_);
    // Parameters exist only while initialized: 789 rows after start against 0 after terminate.
    EXPECT_EQ(plugin.controller->getParameterCount(), 789);
    // After terminate the handler must be set again; this takes the reference that the end of
    // scope must give back.
    EXPECT_EQ(plugin.controller->setComponentHandler(&handler), kResultTrue);
    // Only "editor" yields a view, and its reference is released at once; other names and null
    // give null.
    IPlugView* view = plugin.controller->createView("editor");
    ASSERT_NE(view, nullptr);
    view->release();
    EXPECT_EQ(plugin.controller->createView("generic"), nullptr);
    EXPECT_EQ(plugin.controller->createView(nullptr), nullptr);
  }
  // Released without terminate: the object gives back what it held.
  EXPECT_EQ(host_.refs, 1u);
  EXPECT_EQ(handler.refs, 1u);
}

TEST_F(Vst3Module, ParametersTitlesStepsDisplayAndEntry) {
  Plugin plugin(factory());
  plugin.start(&host_);
  IEditController* c = plugin.controller;
  // Layout checked below: ids 0 to 657 are the engine's rows, indexes 658 to 787 carry ids 100000
  // to 100129, and index 788 is the last.
  ASSERT_EQ(c->getParameterCount(), 789);

  struct Case {
    int32 index;
    ParamID id;
    const char* title;
    int32 steps;
    double defaultValue;
    int32 flags;
  } cases[] = {
      {0, 0, "Volume", 0, c->getParamNormalized(0), 1},
      {3, 3, "Bend Up", 24, c->getParamNormalized(3), 1},
      {657, 657, nullptr, -1, c->getParamNormalized(657), 1},
      {658, 100000, "MIDI CC 0", 0, 0.0, 0},
      {786, 100128, "MIDI CC 128", 0, 0.5, 0},
      {787, 100129, "MIDI CC 129", 0, 0.0, 0},
  };
  // Engine rows report as default the value they held right after start, which is why the expected
  // values are read live. A null title or steps of -1 skips that check, as for row 657. Index 786
  // is 658 + 128, so its id is 100128, the only mapping row whose default is 0.5.
  for (const Case& k : cases) {
    ParameterInfo info{};
    ASSERT_EQ(c->getParameterInfo(k.index, info), kResultOk) << k.index;
    EXPECT_EQ(info.id, k.id);
    if (k.title != nullptr) {
      EXPECT_EQ(utf8(info.title), k.title);
    }
    if (k.steps >= 0) {
      EXPECT_EQ(info.stepCount, k.steps);
    }
    EXPECT_EQ(info.defaultNormalizedValue, k.defaultValue);
    EXPECT_EQ(info.flags, k.flags);
    EXPECT_EQ(info.unitId, 0);
    EXPECT_EQ(info.shortTitle[0], 0);
    EXPECT_EQ(info.units[0], 0);
  }
  ParameterInfo info{};
  // The count is 789, so index 789 is one past the end.
  EXPECT_EQ(c->getParameterInfo(789, info), kResultFalse);
  EXPECT_EQ(c->getParameterInfo(-1, info), kResultFalse);

  String128 text{};
  ASSERT_EQ(c->getParamStringByValue(3, 0.5, text), kResultOk);
  // Row 3 has 24 steps, so 0.5 shows as 12 semitones with a sign.
  EXPECT_EQ(utf8(text), "+12 st");
  ASSERT_EQ(c->getParamStringByValue(100128, 0.5, text), kResultOk);
  // Mapping rows show the bare normalized value with four decimals.
  EXPECT_EQ(utf8(text), "0.5000");
  EXPECT_EQ(c->getParamStringByValue(5000, 0.5, text), kResultFalse);
  EXPECT_EQ(c->getParamStringByValue(3, 0.5, nullptr), kInvalidArgument);

  // Widens an ASCII string into a zero-filled 64-unit buffer, so the terminator is present for
  // inputs shorter than 64 characters.
  const auto typed = [&](ParamID id, const char* s, ParamValue& value) {
    char16 buffer[64] = {};
    for (int i = 0; s[i] != 0; ++i) buffer[i] = static_cast<char16>(s[i]);
    return c->getParamValueByString(id, buffer, value);
  };
  ParamValue value = -1.0;
  ASSERT_EQ(typed(3, "12", value), kResultOk);
  // "12" of 24 steps reads back as 0.5, the inverse of the display above.
  EXPECT_EQ(value, 0.5);
  ASSERT_EQ(typed(3, "junk", value), kResultOk);  // no number reads as 0: the row's minimum
  EXPECT_EQ(value, 0.0);
  ASSERT_EQ(typed(100001, "0.25", value), kResultOk);
  EXPECT_EQ(value, 0.25);
  // Mapping rows take a plain number and refuse text that is not one; ids in neither row set are
  // refused.
  EXPECT_EQ(typed(100001, "x", value), kResultFalse);
  EXPECT_EQ(typed(999, "1", value), kResultFalse);
  EXPECT_EQ(c->getParamValueByString(3, nullptr, value), kInvalidArgument);

  // Rows read and write the engine's live values; mapping parameters keep their own.
  EXPECT_EQ(c->setParamNormalized(51, 0.375), kResultOk);
  EXPECT_EQ(c->getParamNormalized(51), 0.375);
  // Values above 1 are clamped to 1.
  EXPECT_EQ(c->setParamNormalized(51, 7.0), kResultOk);
  EXPECT_EQ(c->getParamNormalized(51), 1.0);
  EXPECT_EQ(c->setParamNormalized(100005, 0.75), kResultOk);
  EXPECT_EQ(c->getParamNormalized(100005), 0.75);
  // The untouched mapping row 100128 keeps its 0.5 default while 100005 took 0.75.
  EXPECT_EQ(c->getParamNormalized(100128), 0.5);
  // 100130 is past the last mapping id 100129, so setting it fails.
  EXPECT_EQ(c->setParamNormalized(100130, 0.5), kResultFalse);
  // Reading an id between the two row sets gives 0 rather than a failure.
  EXPECT_EQ(c->getParamNormalized(700), 0.0);
  // For row 3, plain and normalized values are the same number.
  EXPECT_EQ(c->normalizedParamToPlain(3, 0.25), 0.25);
  EXPECT_EQ(c->plainParamToNormalized(3, 0.25), 0.25);
  plugin.stop();
}

TEST_F(Vst3Module, MidiMappingAssignsControllersPressureAndBend) {
  Plugin plugin(factory());
  plugin.start(&host_);
  struct Case {
    int32 bus;
    int16 controller;
    tresult result;
    ParamID id;
  } cases[] = {{0, 0, kResultTrue, 100000},   {0, 1, kResultTrue, 100001},
               {0, 127, kResultTrue, 100127}, {0, 128, kResultTrue, 100129},
               {0, 129, kResultTrue, 100128}, {0, 130, kResultTrue, 200000},
               {0, 131, kResultFalse, 0},
               {0, -1, kResultFalse, 0},      {1, 1, kResultFalse, 0}};
  // Each case is tried on channels 0 and 15 with the same expected answer, so assignment ignores
  // the channel. Controllers 0 to 127 map to 100000 plus the number. 128 and 129 map to the last
  // two mapping ids in swapped order, and 130 maps to the program id 200000. 131, negative
  // controllers and bus 1 are refused.
  for (const Case& k : cases) {
    for (int16 channel : {int16{0}, int16{15}}) {
      ParamID id = 0;
      EXPECT_EQ(plugin.mapping->getMidiControllerAssignment(k.bus, channel, k.controller, id), k.result)
          << k.controller;
      if (k.result == kResultTrue) {
      EXPECT_EQ(id, k.id);
    }
    }
  }
  plugin.stop();
}

TEST_F(Vst3Module, ProcessesNotesAndChangesAtEveryBlockSize) {
  Plugin plugin(factory());
  plugin.start(&host_, 48000.0, 4096);
  for (int frames : {1, 32, 4096}) {
    float peak = 0.0f;
    // Runs at most 64 blocks and never more than 4096 frames in all: 64 blocks of 1 frame, 64 of
    // 32, and one of 4096.
    for (int b = 0; b < 4096 / frames && b < 64; ++b) {
      ProcessBlock block(frames);
      if (b == 0) {
        block.events.noteOn(0, 0, 60, 1.0f);
        // With 1 frame, frames / 2 is 0, so both notes and all three points of parameter 51 land
        // on offset 0.
        block.events.noteOn(frames / 2, 0, 64, 0.5f);
        block.events.noteOn(frames + 100, 3, 67, 0.001f);  // late: moved into the block
        block.changes.add(100001, {{0, 0.5}, {frames - 1, 1.0}});
        block.changes.add(51, {{0, 0.2}, {frames / 2, 0.4}, {frames - 1, 0.6}});
      }
      block.data.processContext = &block.context;  // tempo not valid: 120
      ASSERT_EQ(plugin.processor->process(block.data), kResultOk);
      peak = std::max(peak, block.peak());
      if (b == 0) {
      // The last point of parameter 51, 0.6 at the final frame, is what the controller reads after
      // the first block.
      EXPECT_NEAR(plugin.controller->getParamNormalized(51), 0.6, 1e-6);
    }
    }
    // The peak is taken over all blocks of one size, so sound in any of them passes.
    EXPECT_GT(peak, 0.001f) << frames;
    ProcessBlock off(frames);
    // Notes are released so the next size starts from silence; pitch 67 is released on channel 0
    // and on channel 3.
    for (int16 key : {60, 64, 67}) off.events.noteOff(0, 0, key);
    off.events.noteOff(0, 3, 67);
    ASSERT_EQ(plugin.processor->process(off.data), kResultOk);
  }

  // Zero frames, no outputs, one channel, no buffers: nothing is written and nothing fails.
  ProcessBlock empty(0);
  empty.events.noteOn(0, 0, 60, 1.0f);
  empty.bus.channelBuffers32 = nullptr;
  // Zero frames with null channel buffers still takes the event list without failing.
  EXPECT_EQ(plugin.processor->process(empty.data), kResultOk);
  ProcessBlock noBus(64);
  noBus.data.numOutputs = 0;
  noBus.data.outputs = nullptr;
  noBus.data.inputEvents = nullptr;
  noBus.data.inputParameterChanges = nullptr;
  EXPECT_EQ(plugin.processor->process(noBus.data), kResultOk);
  ProcessBlock mono(64);
  mono.bus.numChannels = 1;
  // One channel is not stereo: nothing is written, the peak stays 0 and both silence bits stay
  // set.
  EXPECT_EQ(plugin.processor->process(mono.data), kResultOk);
  EXPECT_EQ(mono.peak(), 0.0f);
  EXPECT_EQ(mono.bus.silenceFlags, 3u);
  ProcessBlock wide(64);
  wide.data.symbolicSampleSize = kSample64;
  // 64-bit processing is refused outright.
  EXPECT_EQ(plugin.processor->process(wide.data), kResultFalse);
  plugin.stop();
}

// A host that re-applies its own (perhaps rounded) parameter values and program before the
// plug-in's state on reopen: the state, loaded last, wins for the rows and the program alike.
TEST_F(Vst3Module, StateLoadedAfterTheHostsOwnValuesWins) {
  Plugin plugin(factory());
  plugin.start(&host_);
  IEditController* c = plugin.controller;
  const ParamID program = 200000;
  ParameterInfo info{};
  // The last parameter is the program row, id 200000; nine is the normalized value of step 9 among
  // its stepCount steps.
  ASSERT_EQ(c->getParameterInfo(c->getParameterCount() - 1, info), kResultOk);
  ASSERT_EQ(info.id, program);
  const double nine = 9.0 / info.stepCount;
  ASSERT_EQ(c->setParamNormalized(program, nine), kResultOk);
  ASSERT_EQ(c->setParamNormalized(3, 0.75), kResultOk);
  MemoryStream saved;
  // The write leaves saved positioned at its end.
  ASSERT_EQ(plugin.component->getState(&saved), kResultOk);

  ASSERT_EQ(c->setParamNormalized(program, 0.0), kResultOk);  // rounded to an integer on 0–1
  ASSERT_EQ(c->setParamNormalized(3, 1.0), kResultOk);
  // Rewound so that setState reads the state from the start.
  saved.position = 0;
  ASSERT_EQ(plugin.component->setState(&saved), kResultOk);
  // Both the program and row 3 come back from the state, not from the values just set.
  EXPECT_DOUBLE_EQ(c->getParamNormalized(program), nine);
  EXPECT_DOUBLE_EQ(c->getParamNormalized(3), 0.75);
  plugin.stop();
}

TEST_F(Vst3Module, StateTravelsThroughStreamsWithShortAndFailingReads) {
  ComponentHandler handler;
  Plugin a(factory());
  a.start(&host_);
  a.controller->setParamNormalized(51, 0.25);
  a.controller->setParamNormalized(3, 0.75);
  MemoryStream saved;
  ASSERT_EQ(a.component->getState(&saved), kResultOk);
  // The whole state goes out in a single write.
  EXPECT_EQ(saved.writes, 1);
  ASSERT_TRUE(saved.data.starts_with("VELKORSTATE=1\n"));
  MemoryStream controllerState;
  EXPECT_EQ(a.controller->getState(&controllerState), kResultOk);
  EXPECT_TRUE(controllerState.data.empty());  // the whole state travels once, as component state
  EXPECT_EQ(a.component->getState(nullptr), kResultFalse);
  MemoryStream broken;
  broken.failWrites = true;
  // A refused write and a short one of 100 bytes, less than the state text, both make getState
  // fail.
  EXPECT_EQ(a.component->getState(&broken), kResultFalse);
  MemoryStream shortWrite;
  shortWrite.writeLimit = 100;
  EXPECT_EQ(a.component->getState(&shortWrite), kResultFalse);

  Plugin b(factory());
  b.start(&host_);
  b.controller->setComponentHandler(&handler);
  MemoryStream before;
  // b's untouched state is the baseline that every refused input below must leave unchanged.
  b.component->getState(&before);

  // Refused or empty input leaves everything as it was.
  MemoryStream nothing;
  // An empty stream, a stream whose first read fails, a foreign header and an oversized text each
  // return kResultOk without changing anything.
  EXPECT_EQ(b.component->setState(&nothing), kResultOk);
  MemoryStream failing(saved.data);
  failing.failAfter = 0;
  EXPECT_EQ(b.component->setState(&failing), kResultOk);
  MemoryStream foreign("SOMETHINGELSE=1\np.vol=0\n");
  EXPECT_EQ(b.component->setState(&foreign), kResultOk);
  MemoryStream huge("VELKORSTATE=1\n" + std::string(5u << 20, '#'));
  EXPECT_EQ(b.component->setState(&huge), kResultOk);
  // (4 << 20) / 4096 + 2 is 1026 reads, far fewer than the 5 MiB text would need in 4096-byte
  // pieces.
  EXPECT_LE(huge.reads, (4 << 20) / 4096 + 2);  // reading stops past the limit
  EXPECT_EQ(b.component->setState(nullptr), kResultFalse);
  MemoryStream unchanged;
  b.component->getState(&unchanged);
  EXPECT_EQ(unchanged.data, before.data);
  // No refused input sent restartComponent.
  EXPECT_TRUE(handler.calls.empty());

  // Short reads of 7 bytes still bring the whole chunk.
  MemoryStream trickle(saved.data);
  trickle.readPiece = 7;
  ASSERT_EQ(b.component->setState(&trickle), kResultOk);
  // More reads than there are 7-byte pieces in the data shows the short reads were repeated until
  // all of it was read.
  EXPECT_GT(trickle.reads, static_cast<int>(saved.data.size() / 7));
  EXPECT_NEAR(b.controller->getParamNormalized(51), 0.25, 1e-5);
  EXPECT_NEAR(b.controller->getParamNormalized(3), 0.75, 1e-5);
  // A state that applies sends exactly one restart, recorded as "restart 4".
  ASSERT_EQ(handler.calls.size(), 1u);
  EXPECT_EQ(handler.calls[0], "restart 4");
  MemoryStream again;
  b.component->getState(&again);
  // Saving again gives exactly the bytes that a saved, so the round trip loses nothing.
  EXPECT_EQ(again.data, saved.data);
  a.stop();
  b.stop();
}

}  // namespace
}  // namespace vst3test
