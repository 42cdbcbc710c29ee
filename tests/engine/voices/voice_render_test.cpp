// Voices in the render loop: a synthesis layer starts, sounds tick after tick, is released and
// frees its voice when its amplitude envelope has finished; activeVoices follows.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/engine/voices/engine_fixture.h"
#include "tests/support/signal_analysis.h"

namespace velkor {
namespace {

using VoiceRender = EngineFixture;

using test::peak;

TEST_F(VoiceRender, VoicesStartTickAndEnd) {
  set(layerRow(0, kLayerOn), 1.0f);
  set(layerRow(0, kLayerSrc), 2.0f);  // Synth
  set(synthRow(0, kSynthAa), 0.005f);
  set(synthRow(0, kSynthAs), 1.0f);
  set(synthRow(0, kSynthAr), 0.05f);
  set(kRowRvT, 0.0f);  // no reverb tail in the output
  const int block = 441;  // 10 ms at 44.1 kHz

  render(block, {{0, 0x90, 60, 100}, {0, 0x90, 64, 100}, {0, 0x90, 67, 100}});
  EXPECT_EQ(engine->activeVoices.load(), 3);
  for (int i = 0; i < 10; ++i) render(block);
  EXPECT_EQ(engine->activeVoices.load(), 3);
  EXPECT_GT(peak(left), 0.01);

  render(block, {{0, 0x80, 60, 0}, {0, 0x80, 64, 0}, {0, 0x80, 67, 0}});
  for (int i = 0; i < 4; ++i) render(block);
  EXPECT_EQ(engine->activeVoices.load(), 3);  // 50 ms into a 50 ms release: still fading

  // The release covers 60 dB in 50 ms and reaches zero after about twice that.
  for (int i = 0; i < 8; ++i) render(block);
  EXPECT_EQ(engine->activeVoices.load(), 0);
  EXPECT_EQ(activeCount(), 0);
  render(block);
  EXPECT_LT(peak(left), 1e-4);
}

TEST_F(VoiceRender, ALayerDelayKeepsTheVoiceWaiting) {
  set(layerRow(0, kLayerOn), 1.0f);
  set(layerRow(0, kLayerSrc), 2.0f);
  set(layerRow(0, kLayerDly), 0.1f);
  set(kRowRvT, 0.0f);
  render(441, {{0, 0x90, 60, 100}});
  EXPECT_EQ(engine->activeVoices.load(), 1);
  EXPECT_EQ(peak(left), 0.0);  // silent while the delay counts down
  for (int i = 0; i < 10; ++i) render(441);
  EXPECT_GT(peak(left), 0.001);
}

}  // namespace
}  // namespace velkor
