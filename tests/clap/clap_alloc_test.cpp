// The CLAP plug-in's process allocates nothing: blocks carrying notes with ids, offs by id,
// MIDI, parameter values, note expressions and a program change, and editor edits going out,
// all rendered with every operator new on the rendering thread counted.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

#include "clap/clap_factory.h"
#include "clap/qz_clap.h"
#include "tests/support/alloc_counter.h"
#include "tests/clap/clap_host.h"

namespace claptest {
namespace {

TEST(ClapAllocations, ProcessAllocatesNothing) {
  TestHost host;
  const Plugin* plugin = velkor::kClapFactory.createPlugin(&velkor::kClapFactory, &host.host,
                                                           velkor::kClapDescriptor.id);
  ASSERT_NE(plugin, nullptr);
  ASSERT_TRUE(plugin->init(plugin));
  ASSERT_TRUE(plugin->activate(plugin, 48000.0, 1, 512));
  velkor::QzEngine& engine = velkor::QzClap::fromPlugin(plugin)->instance()->engine();

  // Blocks made before counting; their buffers and event lists are the host's. Output events
  // are only counted: the test host's own list would allocate its copies.
  OutputEvents counting{};
  static int pushed = 0;
  counting.tryPush = [](const OutputEvents*, const EventHeader*) { return ++pushed > 0; };
  std::vector<std::unique_ptr<Block>> blocks;
  for (int b = 0; b < 64; ++b) {
    auto block = std::make_unique<Block>(512);
    block->process.outEvents = &counting;
    if (b % 16 == 0) {
      for (int16_t k = 0; k < 8; ++k) block->in.note(kEventNoteOn, static_cast<uint32_t>(k * 30), k, 0, static_cast<int16_t>(48 + 3 * k), 0.8);
      block->in.midi(10, 0x91, 72, 100);
      block->in.param(20, 51, 0.4);
      EventNoteExpression e{};
      e.header = {sizeof e, 300, kCoreEventSpaceId, kEventNoteExpression, 0};
      e.expressionId = kNoteExpressionTuning;
      e.noteId = 3;
      e.channel = e.key = -1;
      e.value = 0.5;
      block->in.add(e);
    }
    if (b % 16 == 8) {
      block->in.note(kEventNoteOff, 0, -1, -1, -1);  // every note
      block->in.midi(5, 0x81, 72, 0);
    }
    if (b == 40) block->in.midi(0, 0xC0, 5, 0);  // a program change from the library's records
    blocks.push_back(std::move(block));
  }
  using velkor::test::allocations;
  using velkor::test::countAllocationsOnThisThread;
  allocations = 0;
  for (int b = 0; b < 64; ++b) {
    if (b % 4 == 0) engine.callbacks.onBeginEdit(0);  // editor edits waiting to go out
    if (b % 4 == 0) engine.callbacks.onEndEdit(0);
    countAllocationsOnThisThread(true);
    const ProcessStatus status = plugin->process(plugin, &blocks[static_cast<size_t>(b)]->process);
    countAllocationsOnThisThread(false);
    ASSERT_EQ(status, kProcessContinue);
  }
  EXPECT_EQ(allocations.load(), 0);
  EXPECT_GT(blocks[1]->peak(), 0.0f);
  EXPECT_EQ(pushed, 32);  // 16 gesture pairs
  plugin->onMainThread(plugin);
  plugin->destroy(plugin);
}

// A block that throws inside the engine reaches the host as silence, never as an exception;
// the engine renders again afterwards.
TEST(ClapAllocations, AFailingBlockIsSilentAndTheNextOnesRender) {
  TestHost host;
  const Plugin* plugin = velkor::kClapFactory.createPlugin(&velkor::kClapFactory, &host.host,
                                                           velkor::kClapDescriptor.id);
  ASSERT_NE(plugin, nullptr);
  ASSERT_TRUE(plugin->init(plugin));
  ASSERT_TRUE(plugin->activate(plugin, 48000.0, 1, 512));
  velkor::QzEngine& engine = velkor::QzClap::fromPlugin(plugin)->instance()->engine();
  engine.eventProbe = [](void*, const velkor::MidiEvent&, int) { throw std::runtime_error("failing block"); };
  Block failing(256);
  failing.in.midi(0, 0x90, 60, 100);
  std::fill(failing.left.begin(), failing.left.end(), 1.0f);
  std::fill(failing.right.begin(), failing.right.end(), 1.0f);
  EXPECT_NO_THROW(plugin->process(plugin, &failing.process));
  EXPECT_EQ(failing.peak(), 0.0f);

  engine.eventProbe = nullptr;
  Block next(256);
  next.in.midi(0, 0x90, 64, 100);
  float loudest = 0.0f;
  for (int b = 0; b < 20 && loudest == 0.0f; ++b) {
    ASSERT_EQ(plugin->process(plugin, &next.process), kProcessContinue);
    loudest = next.peak();
  }
  EXPECT_GT(loudest, 0.0f);
  plugin->deactivate(plugin);
  plugin->destroy(plugin);
}

}  // namespace
}  // namespace claptest
