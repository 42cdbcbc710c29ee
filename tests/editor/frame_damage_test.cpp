// The partial repaint: after any change the canvas it keeps equals a whole paint of the same
// state, pixel for pixel, and it redraws only around what changed.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "editor/frame_damage.h"
#include "editor/frame_layout.h"
#include "editor/hit_region.h"
#include "library/session.h"
#include "tests/editor/editor_fixture.h"

namespace velkor::test {
namespace {

// Sums width times height of each rectangle in device pixels, in 64 bits so a large frame at scale
// 2 cannot overflow; overlapping rectangles are counted twice, so the sum can exceed the area
// actually redrawn.
int64_t totalArea(const std::vector<ClipRect>& rects) {
  int64_t sum = 0;
  for (const ClipRect& r : rects) sum += int64_t(r.x1 - r.x0) * (r.y1 - r.y0);
  return sum;
}

// Keeps one FrameDamage across repaints, so each repaint sees only what changed since the previous
// one; start must run before any test calls repaint.
class FrameDamageTest : public EditorFixture {
 protected:
  // Repaints what changed into canvas; the rectangles drawn.
  std::vector<ClipRect> repaint() {
    std::vector<ClipRect> changed;
    paintChanged(*ui, canvas, damage, changed);
    return changed;
  }
  // Number of pixels where canvas differs from a whole paint of the same state.
  size_t differingFromWholePaint() {
    // A fresh canvas at the same size and scale as the kept one, so the two pixel vectors line up
    // index by index.
    Canvas whole;
    whole.resize(kFrameWidth, kFrameHeight, canvas.scale);
    ui->paint(whole);
    size_t differing = 0;
    for (size_t i = 0; i < whole.pixels.size(); ++i) differing += whole.pixels[i] != canvas.pixels[i];
    return differing;
  }
  const HitRegion* firstKnob() const {
    for (const HitRegion& r : ui->regions)
      if (r.kind == kRegionKnob) return &r;
    return nullptr;
  }
  // A fresh engine and editor at scale, after the first repaint.
  void start(float scale) {
    // The old editor is dropped before its engine is replaced, since it still refers to that
    // engine while it goes.
    ui.reset();  // the editor tells its engine its tab when it goes
    engine = std::make_unique<QzEngine>(Session::shared());
    ui = std::make_unique<EditorUI>(*engine, host);
    canvas.resize(kFrameWidth, kFrameHeight, scale);
    // Invalidating makes the next repaint treat the whole frame as changed; the asserts check that
    // this yields exactly one rectangle covering every device pixel.
    damage.invalidate();
    std::vector<ClipRect> changed;
    paintChanged(*ui, canvas, damage, changed);
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(totalArea(changed), int64_t(canvas.pixelWidth) * canvas.pixelHeight)
        << "the first repaint draws everything";
  }

  FrameDamage damage;
};

// True when every rectangle lies within the logical box scaled by s, with one device pixel of
// slack; at s 2 the box 1060..1200 becomes 2119..2401 in x. An empty list passes, so callers first
// assert that something was drawn.
bool inside(const std::vector<ClipRect>& rects, float x0, float y0, float x1, float y1, float s) {
  for (const ClipRect& r : rects)
    if (r.x0 < x0 * s - 1 || r.y0 < y0 * s - 1 || r.x1 > x1 * s + 1 || r.y1 > y1 * s + 1) return false;
  return true;
}

TEST_F(FrameDamageTest, EveryChangeLeavesTheWholePaintsPixels) {
  for (float scale : {1.0f, 2.0f}) {
    SCOPED_TRACE(scale);
    start(scale);
    ASSERT_NE(firstKnob(), nullptr);
    // Copied, so every step uses the position and id the region had after the first repaint.
    const HitRegion knobRegion = *firstKnob();
    const int knob = knobRegion.id;
    struct Step {
      const char* what;
      std::function<void()> change;
    };
    const std::vector<Step> steps = {
        {"meters", [&] { engine->peakL.store(0.4f); engine->peakR.store(0.05f); }},
        {"meters fall", [&] { engine->peakL.store(0.01f); engine->peakR.store(0.0f); }},
        {"voice count", [&] { engine->activeVoices.store(12); }},
        {"keys", [&] { for (int k : {48, 52, 55, 61}) engine->keyDown[size_t(k)].store(true); }},
        {"a key up", [&] { engine->keyDown[52].store(false); }},
        {"knob", [&] { ui->setParamFromUi(knob, 0.83f); }},
        {"knob again", [&] { ui->setParamFromUi(knob, 0.12f); }},
        {"hover", [&] { ui->onMouseMove(knobRegion.x + 20, knobRegion.y + 20, 0); }},
        {"tab", [&] { ui->tab = kTabEffects; }},
        {"browser", [&] { ui->overlay = kOverlayBrowser; }},
        {"options overlay", [&] { ui->overlay = kOverlayOptions; }},
        {"closed", [&] { ui->overlay = kOverlayNone; ui->tab = kTabLayers; }},
        {"program", [&] { engine->selectProgram(5); }},
        {"octave", [&] { ui->octave = 4; }},
    };
    // The steps build on each other; after each, something must be redrawn and the kept canvas
    // must match a whole paint exactly.
    for (const Step& step : steps) {
      SCOPED_TRACE(step.what);
      step.change();
      EXPECT_FALSE(repaint().empty());
      EXPECT_EQ(differingFromWholePaint(), 0u);
    }
    // With no change since the last repaint, the damage is empty.
    EXPECT_TRUE(repaint().empty()) << "nothing changed";
  }
}

TEST_F(FrameDamageTest, AnimationRedrawsOnlyItsOwnPlace) {
  for (float scale : {1.0f, 2.0f}) {
    SCOPED_TRACE(scale);
    start(scale);
    // The frame's area in device pixels; the limits below are 2, 5 and 10 percent of it.
    const int64_t frame = int64_t(canvas.pixelWidth) * canvas.pixelHeight;

    engine->peakL.store(0.5f);
    std::vector<ClipRect> rects = repaint();
    ASSERT_FALSE(rects.empty());
    EXPECT_TRUE(inside(rects, 1060, 16, 1200, 80, scale)) << "the meters' corner of the top bar";
    EXPECT_LT(totalArea(rects), frame / 50);

    engine->keyDown[60].store(true);
    rects = repaint();
    ASSERT_FALSE(rects.empty());
    EXPECT_TRUE(inside(rects, 140, 586, 1200, 790, scale)) << "within the keyboard strip";
    EXPECT_LT(totalArea(rects), frame / 20);

    ASSERT_NE(firstKnob(), nullptr);
    // Looked up again after the earlier repaints, not kept from before them.
    ui->setParamFromUi(firstKnob()->id, 0.9f);
    rects = repaint();
    ASSERT_FALSE(rects.empty());
    EXPECT_LT(totalArea(rects), frame / 10) << "a knob, not the page";
    EXPECT_EQ(differingFromWholePaint(), 0u);
  }
}

}  // namespace
}  // namespace velkor::test
