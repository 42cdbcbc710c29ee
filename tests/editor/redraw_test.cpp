// The redraw policy: when the window host's timer and pointer moves lead to a repaint.
#include <gtest/gtest.h>

#include "tests/editor/editor_fixture.h"

namespace velkor::test {
namespace {

class RedrawTest : public EditorFixture {
 protected:
  // A freshly opened editor after its first check and paint: nothing pending.
  void settle() {
    engine->takeDirty();
    ui->needsRepaint();
    paint();
  }
};

TEST_F(RedrawTest, TheFirstCheckAfterOpeningRepaints) {
  ui->dirty = false;
  engine->takeDirty();
  EXPECT_TRUE(ui->needsRepaint()) << "the voice count is not known yet";
  EXPECT_EQ(ui->lastVoiceCount, 0);
  EXPECT_TRUE(ui->dirty);
  paint();
  EXPECT_FALSE(ui->needsRepaint());
}

TEST_F(RedrawTest, TheEngineFlagIsConsumedOnlyWhenTheEditorIsClean) {
  settle();
  engine->markDirty();
  ui->dirty = true;
  EXPECT_TRUE(ui->needsRepaint());
  EXPECT_EQ(engine->dirty.load(), 1u) << "left for the next check";
  paint();
  EXPECT_TRUE(ui->needsRepaint());
  EXPECT_EQ(engine->dirty.load(), 0u) << "consumed";
  EXPECT_TRUE(ui->dirty);
  paint();
  EXPECT_FALSE(ui->needsRepaint());
}

TEST_F(RedrawTest, MetersAndVoiceCount) {
  settle();
  struct Step {
    float peakL, peakR;
    int voices;
    bool repaint;
  };
  const Step steps[] = {
      {0.001f, 0.0f, 0, false},   // the sum moves by 0.001: not enough
      {0.0015f, 0.0015f, 0, true},  // by 0.003 from the last repaint's sum (0)
      {0.0025f, 0.0015f, 0, false},  // 0.001 from 0.003
      {0.0025f, 0.0015f, 3, true},   // a voice count change
      {0.0025f, 0.0015f, 3, false},
      {0.5f, 0.0015f, 3, true},
  };
  for (const Step& s : steps) {
    engine->peakL.store(s.peakL);
    engine->peakR.store(s.peakR);
    engine->activeVoices.store(s.voices);
    EXPECT_EQ(ui->needsRepaint(), s.repaint) << s.peakL << " " << s.voices;
    if (s.repaint) paint();
  }
  engine->activeVoices.store(0);
}

TEST_F(RedrawTest, CaretBlinksEvery15TicksWhileTextEntryIsActive) {
  settle();
  for (int i = 0; i < 40; ++i) EXPECT_FALSE(ui->needsRepaint());
  ui->overlay = kOverlayEntry;
  paint();
  int repaints = 0;
  for (int i = 0; i < 45; ++i) {
    if (ui->needsRepaint()) {
      ++repaints;
      EXPECT_EQ(ui->tickCount % 15, 0);
      paint();
    }
  }
  EXPECT_EQ(repaints, 3);
}

}  // namespace
}  // namespace velkor::test
