// Every format's process call, driven in-process through the format's own entry: blocks of any
// size up to the one the host prepared take nothing from the heap on the rendering thread,
// and a block that throws inside the engine reaches the host as silence, never as an exception,
// with the engine rendering (and reconfigurable) again afterwards.
#include <gtest/gtest.h>

#include <lv2/core/lv2.h>
#include <lv2/urid/urid.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "lv2/lv2_ports.h"
#include "lv2/qz_lv2.h"
#include "plugin/plugin_instance.h"
#include "standalone/block_renderer.h"
#include "tests/support/alloc_counter.h"
#include "tests/support/signal_analysis.h"
#include "vst2/qz_vst2.h"
#include "vst2/vst2_abi.h"
#include "vst3/qz_vst3.h"
#include "vst3_host.h"

namespace velkor {
namespace {

constexpr int kPrepared = 512;
// Full, single-frame, odd and just-below sizes, all within the prepared size.
constexpr int kBlockSizes[] = {kPrepared, 1, 37, 256, kPrepared - 1, kPrepared, 64};

// Output buffers of one block, made before anything is counted.
struct Buffers {
  explicit Buffers(int frames) : left(static_cast<size_t>(frames)), right(static_cast<size_t>(frames)) {}
  void fill(float v) {
    std::fill(left.begin(), left.end(), v);
    std::fill(right.begin(), right.end(), v);
  }
  float peak() const { return static_cast<float>(velkor::test::peak(left, right)); }
  std::vector<float> left, right;
};

// ---- one driver per format: engine(), process(buffers) ----

class Vst3Shell {
 public:
  Vst3Shell() : plugin_(new QzVst3()) {
    vst3::IComponent& component = *plugin_;
    component.initialize(&host_);
    vst3::ProcessSetup setup{vst3::kRealtime, vst3::kSample32, kPrepared, 48000.0};
    plugin_->setupProcessing(setup);
    plugin_->setActive(1);
    for (int frames : kBlockSizes) blocks_.push_back(std::make_unique<vst3test::ProcessBlock>(frames));
  }
  ~Vst3Shell() {
    static_cast<vst3::IComponent*>(plugin_)->terminate();
    static_cast<vst3::IComponent*>(plugin_)->release();
  }
  QzEngine& engine() { return plugin_->instance().engine(); }
  float process(size_t block, float fill) {
    vst3test::ProcessBlock& b = *blocks_[block];
    std::fill(b.left.begin(), b.left.end(), fill);
    std::fill(b.right.begin(), b.right.end(), fill);
    plugin_->process(b.data);
    return b.peak();
  }

 private:
  vst3test::HostApplication host_;
  QzVst3* plugin_;
  std::vector<std::unique_ptr<vst3test::ProcessBlock>> blocks_;
};

class Vst2Shell {
 public:
  // The record VSTPluginMain returns, without a host to ask.
  Vst2Shell() : effect_(&(new QzVst2(nullptr))->effect) {
    dispatch(vst2::effSetSampleRate, 0, nullptr, 48000.0f);
    dispatch(vst2::effSetBlockSize, kPrepared, nullptr, 0.0f);
    dispatch(vst2::effMainsChanged, 1, nullptr, 0.0f);
    for (int frames : kBlockSizes) buffers_.emplace_back(frames);
  }
  ~Vst2Shell() { dispatch(vst2::effClose, 0, nullptr, 0.0f); }
  QzEngine& engine() { return QzVst2::fromEffect(effect_)->engine(); }
  float process(size_t block, float fill) {
    Buffers& b = buffers_[block];
    b.fill(fill);
    float* outputs[] = {b.left.data(), b.right.data()};
    effect_->processReplacing(effect_, nullptr, outputs, static_cast<int32_t>(b.left.size()));
    return b.peak();
  }

 private:
  void dispatch(int32_t opcode, intptr_t value, void* ptr, float opt) {
    effect_->dispatcher(effect_, opcode, 0, value, ptr, opt);
  }
  vst2::AEffect* effect_;
  std::vector<Buffers> buffers_;
};

LV2_URID mapUri(LV2_URID_Map_Handle, const char* uri) {
  static std::vector<std::string> uris;
  for (size_t i = 0; i < uris.size(); ++i) {
    if (uris[i] == uri) return static_cast<LV2_URID>(i + 1);
  }
  uris.emplace_back(uri);
  return static_cast<LV2_URID>(uris.size());
}

class Lv2Shell {
 public:
  Lv2Shell() {
    const LV2_Feature* features[] = {&mapFeature_, nullptr};
    plugin_ = QzLv2::create(48000.0, features);
    plugin_->activate();
    for (int frames : kBlockSizes) buffers_.emplace_back(frames);
  }
  ~Lv2Shell() { delete plugin_; }
  QzEngine& engine() { return plugin_->engine(); }
  float process(size_t block, float fill) {
    Buffers& b = buffers_[block];
    b.fill(fill);
    plugin_->connectPort(kLv2OutLeftPort, b.left.data());
    plugin_->connectPort(kLv2OutRightPort, b.right.data());
    plugin_->run(static_cast<uint32_t>(b.left.size()));
    return b.peak();
  }

 private:
  LV2_URID_Map map_{nullptr, mapUri};
  LV2_Feature mapFeature_{LV2_URID__map, &map_};
  QzLv2* plugin_ = nullptr;
  std::vector<Buffers> buffers_;
};

// The standalone's JACK callback renders through its BlockRenderer after the host sized the
// engine for JACK's buffer size.
class StandaloneShell {
 public:
  StandaloneShell() : renderer_(instance_) {
    instance_.engine().updateSampleRate(48000.0);
    renderer_.setSampleRate(48000.0);
    instance_.engine().prepareBlockSize(kPrepared);
    for (int frames : kBlockSizes) buffers_.emplace_back(frames);
  }
  QzEngine& engine() { return instance_.engine(); }
  float process(size_t block, float fill) {
    Buffers& b = buffers_[block];
    b.fill(fill);
    instance_.events().clear();
    renderer_.render(b.left.data(), b.right.data(), static_cast<int>(b.left.size()), 120.0);
    return b.peak();
  }

 private:
  PluginInstance instance_;
  BlockRenderer renderer_;
  std::vector<Buffers> buffers_;
};

template <typename Shell>
class ShellProcess : public testing::Test {};
using Shells = testing::Types<Vst3Shell, Vst2Shell, Lv2Shell, StandaloneShell>;
TYPED_TEST_SUITE(ShellProcess, Shells);

TYPED_TEST(ShellProcess, BlocksUpToThePreparedSizeAllocateNothing) {
  TypeParam shell;
  using test::allocations;
  using test::countAllocationsOnThisThread;
  allocations = 0;
  float loudest = 0.0f;
  for (int round = 0; round < 4; ++round) {
    for (size_t b = 0; b < std::size(kBlockSizes); ++b) {
      // Notes from the editor's keyboard, queued as the UI thread would, outside the count.
      shell.engine().postUiMidi(0x90, static_cast<uint8_t>(48 + b + round), 100);
      if (b % 2 == 1) shell.engine().postUiMidi(0x80, static_cast<uint8_t>(47 + b + round), 0);
      countAllocationsOnThisThread(true);
      loudest = std::max(loudest, shell.process(b, 0.0f));
      countAllocationsOnThisThread(false);
    }
  }
  EXPECT_EQ(allocations.load(), 0);
  EXPECT_GT(loudest, 0.0f) << "the notes sound";
}

void throwingProbe(void*, const MidiEvent&, int) { throw std::runtime_error("failing block"); }

TYPED_TEST(ShellProcess, AFailingBlockIsSilentAndTheNextOnesRender) {
  TypeParam shell;
  shell.engine().eventProbe = throwingProbe;
  shell.engine().postUiMidi(0x90, 60, 100);
  float peak = -1.0f;
  EXPECT_NO_THROW(peak = shell.process(0, 1.0f));  // the buffers start full of non-silence
  EXPECT_EQ(peak, 0.0f);

  // The engine is not left inside the failed block: reconfiguring it waits for no one, and
  // notes sound again.
  shell.engine().eventProbe = nullptr;
  shell.engine().updateSampleRate(48000.0);
  float loudest = 0.0f;
  for (int block = 0; block < 20 && loudest == 0.0f; ++block) {
    if (block == 0) shell.engine().postUiMidi(0x90, 64, 100);
    loudest = shell.process(0, 0.0f);
  }
  EXPECT_GT(loudest, 0.0f);
}

}  // namespace
}  // namespace velkor
