// The editor's layout: no text runs into other text on any page or overlay, at every scale
// from 0.75 to 3, with the vector mix on and ROM, WAV and synth layers shown together. Text
// boxes are the ink each drawText leaves (recorded by the canvas in test mode); two boxes on
// the same lines must keep at least one clear device pixel between them.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "editor/controls.h"
#include "editor/overlay_pages.h"
#include "library/browser_rows.h"
#include "library/program_record.h"
#include "params/param_registry.h"
#include "tests/editor/editor_fixture.h"

namespace velkor::test {
namespace {

class LayoutTest : public EditorFixture {
 protected:
  LayoutTest() {
    engine->replaceProgram(ProgramRecord{});
    for (int layer = 0; layer < kLayerCount; ++layer) {
      setPlain(layerRow(layer, kLayerOn), 1);
      // ROM, WAV and synth layers side by side in both groups of four.
      setPlain(layerRow(layer, kLayerSrc), static_cast<float>(layer % 3));
    }
    setPlain(kRowVecOn, 1);
    canvas.textBoxes = &boxes;
  }
  ~LayoutTest() override { canvas.textBoxes = nullptr; }

  void setPlain(int row, float plain) {
    engine->setParamNormalized(row, ParamRegistry::instance().toNormalized(row, plain));
  }

  // Paints and reports every pair of colliding text boxes.
  void expectNoCollisions(const char* what, float scale) {
    boxes.clear();
    paint(scale);
    std::ostringstream report;
    for (size_t i = 0; i < boxes.size(); ++i) {
      for (size_t j = i + 1; j < boxes.size(); ++j) {
        const TextBox& a = boxes[i];
        const TextBox& b = boxes[j];
        const bool sameLines = a.y0 < b.y1 && b.y0 < a.y1;
        const bool tooClose = a.x0 <= b.x1 && b.x0 <= a.x1;  // no clear column between
        if (sameLines && tooClose) report << "  \"" << a.text << "\" / \"" << b.text << "\"\n";
      }
    }
    EXPECT_TRUE(report.str().empty()) << what << " at scale " << scale << ":\n" << report.str();
  }

  std::vector<TextBox> boxes;
};

TEST_F(LayoutTest, NoTextRunsIntoOtherTextOnAnyPageOrOverlay) {
  const int synthType = kSynthBlockBase + 2 * kSynthBlockSize;  // layer 3 is a synth layer
  for (float scale : {0.75f, 1.0f, 1.5f, 2.0f, 3.0f}) {
    for (int group = 0; group < 2; ++group) {
      ui->tab = kTabLayers;
      ui->layerGroup = group;
      expectNoCollisions(group == 0 ? "layers 1-4" : "layers 5-8", scale);
    }
    ui->tab = kTabSynthLayer;
    ui->synthTarget = 2;
    for (int type = 0; type < 3; ++type) {
      setPlain(synthType, static_cast<float>(type));
      expectNoCollisions(type == 0 ? "analog synth" : type == 1 ? "wave synth" : "FM synth", scale);
    }
    for (int tab : {kTabModVector, kTabEffects}) {
      ui->tab = tab;
      expectNoCollisions(tab == kTabModVector ? "mod & vector" : "effects", scale);
    }
    ui->overlay = kOverlayBrowser;
    ui->browserFilter = kBrowserCombi;
    ui->searchText = "pad";
    expectNoCollisions("browser", scale);
    ui->browserFilter = kBrowserAll;
    ui->searchText.clear();
    for (int overlay : {kOverlayOptions, kOverlayAbout}) {
      ui->overlay = overlay;
      expectNoCollisions(overlay == kOverlayOptions ? "options" : "about", scale);
    }
    ui->runAction(kActionSave);  // the save dialog
    expectNoCollisions("save dialog", scale);
    ui->overlay = kOverlayNone;
    ui->entryMode = 0;
  }
}

}  // namespace
}  // namespace velkor::test
