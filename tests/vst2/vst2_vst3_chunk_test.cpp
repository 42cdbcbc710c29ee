// A project moving between the two modules: the state the VST3 module writes loads into the
// VST 2.4 module, whose chunk loads back into a VST3 instance; all of them play the same notes
// bit for bit. Both modules are loaded the way hosts load them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "tests/vst2/vst2_host.h"
#include "tests/vst3/vst3_host.h"
#include "vst3/class_info.h"

namespace {

using velkor::test::Vst2Instance;
using velkor::test::Vst2Module;
using vst3test::LoadedModule;
using vst3test::MemoryStream;
using vst3test::ProcessBlock;

constexpr double kRate = 48000.0;
constexpr int kBlock = 256;
constexpr int kBlocks = 48;

// One VST3 instance, initialized and processing at kRate.
class Vst3Plugin {
 public:
  Vst3Plugin(vst3::IPluginFactory* factory, vst3::FUnknown* context) {
    void* obj = nullptr;
    factory->createInstance(reinterpret_cast<const char*>(velkor::kQzVst3ClassId.bytes),
                            reinterpret_cast<const char*>(vst3::iid::IComponent.bytes), &obj);
    component = static_cast<vst3::IComponent*>(obj);
    if (component == nullptr) return;
    component->queryInterface(reinterpret_cast<const char*>(vst3::iid::IAudioProcessor.bytes), &obj);
    processor = static_cast<vst3::IAudioProcessor*>(obj);
    component->queryInterface(reinterpret_cast<const char*>(vst3::iid::IEditController.bytes), &obj);
    controller = static_cast<vst3::IEditController*>(obj);
    component->initialize(context);
    vst3::ProcessSetup setup{vst3::kRealtime, vst3::kSample32, kBlock, kRate};
    processor->setupProcessing(setup);
    component->setActive(1);
    processor->setProcessing(1);
  }
  ~Vst3Plugin() {
    if (component == nullptr) return;
    processor->setProcessing(0);
    component->setActive(0);
    component->terminate();
    controller->release();
    processor->release();
    component->release();
  }
  std::string state() const {
    MemoryStream stream;
    component->getState(&stream);
    return stream.data;
  }
  void setState(const std::string& text) const {
    MemoryStream stream(text);
    component->setState(&stream);
  }
  // A chord at the start, released halfway; left then right channel of every block.
  std::vector<float> play() const {
    std::vector<float> out;
    for (int b = 0; b < kBlocks; ++b) {
      ProcessBlock block(kBlock);
      for (const int16_t key : {48, 60, 67}) {
        if (b == 0) block.events.noteOn(key - 40, 0, key, 100.0f / 127.0f);
        if (b == kBlocks / 2) block.events.noteOff(7, 0, key);
      }
      processor->process(block.data);
      out.insert(out.end(), block.left.begin(), block.left.end());
      out.insert(out.end(), block.right.begin(), block.right.end());
    }
    return out;
  }

  vst3::IComponent* component = nullptr;
  vst3::IAudioProcessor* processor = nullptr;
  vst3::IEditController* controller = nullptr;
};

std::unique_ptr<Vst2Instance> makeVst2() {
  auto plugin = std::make_unique<Vst2Instance>(Vst2Module::instance(VELKOR_VST2_MODULE).pluginMain);
  plugin->dispatch(velkor::vst2::effSetSampleRate, 0, 0, nullptr, static_cast<float>(kRate));
  plugin->dispatch(velkor::vst2::effSetBlockSize, 0, kBlock);
  plugin->dispatch(velkor::vst2::effMainsChanged, 0, 1);
  return plugin;
}

std::vector<float> play(const Vst2Instance& plugin) {
  std::vector<float> out, left, right;
  for (int b = 0; b < kBlocks; ++b) {
    std::vector<Vst2Instance::Midi> midi;
    for (const uint8_t key : {48, 60, 67}) {
      if (b == 0) midi.push_back({key - 40, 0x90, key, 100});
      if (b == kBlocks / 2) midi.push_back({7, 0x80, key, 0});
    }
    if (!midi.empty()) plugin.sendMidi(midi);
    plugin.render(left, right, kBlock);
    out.insert(out.end(), left.begin(), left.end());
    out.insert(out.end(), right.begin(), right.end());
  }
  return out;
}

TEST(Vst2Vst3Chunk, StateMovesBetweenModulesAndPlaysTheSame) {
  velkor::test::hostState().reset();
  ASSERT_NE(Vst2Module::instance(VELKOR_VST2_MODULE).handle, nullptr)
      << Vst2Module::instance(VELKOR_VST2_MODULE).error;
  // Kept loaded, like the VST 2.4 module: unloading would drop the module's process-wide
  // resources, which live until the module unloads, out of the leak checker's sight.
  static LoadedModule& vst3Module = *new LoadedModule(VELKOR_VST3_BUNDLE_PATH);
  ASSERT_TRUE(vst3Module.error.empty()) << vst3Module.error;
  vst3test::HostApplication host;

  // A sound edited in the VST3 module: filter, envelope and effect rows moved.
  Vst3Plugin original(vst3Module.factory, &host);
  ASSERT_NE(original.component, nullptr);
  for (const auto& [row, value] : {std::pair{3, 0.75}, {51, 0.25}, {200, 0.6}, {640, 0.4}}) {
    original.controller->setParamNormalized(static_cast<uint32_t>(row), value);
  }
  const std::string fromVst3 = original.state();
  ASSERT_EQ(fromVst3.rfind("VELKORSTATE=1\n", 0), 0u);

  const auto vst2 = makeVst2();
  vst2->setChunk(fromVst3);
  const std::string fromVst2 = vst2->chunk();
  EXPECT_EQ(fromVst2, fromVst3) << "the VST 2.4 module writes back what it read";

  Vst3Plugin reference(vst3Module.factory, &host);  // the VST3 state, read back by VST3
  reference.setState(fromVst3);
  Vst3Plugin returned(vst3Module.factory, &host);  // the state after its trip through VST 2.4
  returned.setState(fromVst2);
  EXPECT_EQ(returned.state(), fromVst3);

  const std::vector<float> expected = reference.play();
  float peak = 0.0f;
  for (const float s : expected) peak = std::max(peak, std::fabs(s));
  ASSERT_GT(peak, 1e-3f);
  EXPECT_TRUE(returned.play() == expected) << "VST3 → VST2 → VST3 renders differently";
  EXPECT_TRUE(play(*vst2) == expected) << "the VST 2.4 module renders the VST3 state differently";
}

}  // namespace
