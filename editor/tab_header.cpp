// The tab header: the four tabs on the left and, while the browser is closed, the current
// tab's own controls on the right (layer groups on the layers tab, the synth's layer buttons
// on the synth layer tab).
#include <algorithm>
#include <cstdio>

#include "editor/controls.h"
#include "editor/editor_frame.h"
#include "editor/editor_ui.h"

namespace velkor {

namespace {

// The tab index pushed with each region is this array's index, and it is compared with ui.tab to
// pick the selected tab.
constexpr const char* kTabLabels[4] = {"LAYERS", "SYNTH LAYER", "MOD & VECTOR", "EFFECTS"};

constexpr float kTabHeight = 26.0f;

// A tab-row box: the selected look (dark amber, accent outline) or the plain one.
void drawRowBox(Canvas& c, float x, float w, bool selected) {
  // Shared by the tabs, the layer group boxes and the synth layer buttons, all kTabHeight tall at
  // kTabRowY.
  c.fillRoundRect(x, kTabRowY, w, kTabHeight, 5, selected ? kColorSelected : kColorTabTop,
                  selected ? kColorSelectedBottom : kColorTabBottom);
  c.strokeRoundRect(x, kTabRowY, w, kTabHeight, 5, 1, selected ? kColorAccent : kColorOutline);
}

// A layer counts as on from plain value 0.5. The source value is truncated to int before it is
// compared with kSourceSynth.
bool layerOn(const EditorUI& ui, int layer) { return ui.plainValue(layerOnRow(layer)) >= 0.5f; }
bool layerIsSynth(const EditorUI& ui, int layer) {
  return static_cast<int>(ui.plainValue(layerSourceRow(layer))) == kSourceSynth;
}

// Draws two 128-wide group boxes at x 926 and 1060. Group g's LEDs show layers 4g to 4g+3
// (0-based), so group 1 covers L5 to L8. Each box is a button region carrying
// layerGroupAction(group).
void paintLayerGroups(EditorUI& ui, Canvas& c) {
  for (int group = 0; group < 2; ++group) {
    const float x = group == 0 ? 926.0f : 1060.0f;
    const bool selected = ui.layerGroup == group;
    drawRowBox(c, x, 128, selected);
    const float labelWidth = drawText(c, x + 10, 72, group == 0 ? "LAYERS 1-4" : "LAYERS 5-8",
                                      kFaceBold12, selected ? kColorLight : kColorGrey, kAlignLeft);
    // The LEDs start at least 92 px from the box's left edge. A label 80 wide moves them to x + 97
    // instead.
    const float ledX = std::max(x + 92, x + 10 + labelWidth + 7);
    for (int k = 0; k < 4; ++k) {
      const bool on = layerOn(ui, 4 * group + k);
      // The LEDs start after the label's measured end, so they never touch its digits.
      c.fillCircle(ledX + 9.0f * static_cast<float>(k), 79, 3, on ? kColorLight : kColorLedOff);
    }
    ui.pushRegion(x, kTabRowY, 128, kTabHeight, kRegionButton, layerGroupAction(group));
  }
  const int count = ui.activeLayerCount();
  // Fewer than two active layers, zero included, reads SINGLE.
  if (count < 2) {
    drawText(c, 914, 72, "SINGLE: 1 layer active", kFace11, kColorBlueGrey, kAlignRight);
  } else {
    char text[40];
    std::snprintf(text, sizeof text, "COMBI: %d layers active", count);
    drawText(c, 914, 72, text, kFace11, kColorAccent, kAlignRight);
  }
}

// Draws one 30-wide button per layer, 34 px apart from x 916. The layer being edited gets the
// pressed look, other synth layers get the selected look, and the rest get the plain look with a
// brighter label when on. The mark under each label is light for a synth layer, blue-grey for an
// on layer, and the off colour otherwise.
void paintSynthLayerButtons(EditorUI& ui, Canvas& c) {
  const int edited = ui.synthLayer();
  if (edited < 0) {
    drawText(c, 906, 72, "ATTACH THE SYNTH TO LAYER:", kFace11, kColorRed, kAlignRight);
  } else {
    drawText(c, 906, 72, "SYNTH LAYER ON:", kFace11, kColorGrey, kAlignRight);
  }
  for (int j = 0; j < kLayerCount; ++j) {
    const float x = 916.0f + 34.0f * static_cast<float>(j);
    const bool synth = layerIsSynth(ui, j);
    const bool on = layerOn(ui, j);
    Color label;
    if (j == edited) {
      c.fillRoundRect(x, kTabRowY, 30, kTabHeight, 5, kColorPressedTop, kColorPressedBottom);
      c.strokeRoundRect(x, kTabRowY, 30, kTabHeight, 5, 2, kColorLight);
      label = kColorPressedText;
    } else if (synth) {
      drawRowBox(c, x, 30, true);
      label = kColorLight;
    } else {
      drawRowBox(c, x, 30, false);
      label = on ? kColorBright : kColorGrey;
    }
    char text[8];
    std::snprintf(text, sizeof text, "L%d", j + 1);
    drawText(c, x + 15, 70, text, kFaceBold12, label, kAlignCenter);
    c.fillRect(x + 8, 87, 14, 2, synth ? kColorLight : on ? kColorBlueGrey : kColorMarkOff);
    ui.pushRegion(x, kTabRowY, 30, kTabHeight, kRegionButton, attachSynthAction(j));
  }
}

}  // namespace

// Tabs are laid out left to right; each box is its label's width plus 36, with 6 px between boxes.
// While the browser is open, no tab is drawn as selected and the right-hand controls are skipped,
// but the tab regions are still pushed. Only the layers and synth layer tabs have right-hand
// controls.
void paintTabHeader(EditorUI& ui, Canvas& c) {
  const bool browserOpen = ui.overlay == kOverlayBrowser;
  float x = 12;
  for (int t = 0; t < 4; ++t) {
    const float w = measureText(c, kTabLabels[t], kFaceBold12) + 36;
    const bool selected = t == ui.tab && !browserOpen;
    drawRowBox(c, x, w, selected);
    drawText(c, x + w / 2, 72, kTabLabels[t], kFaceBold12, selected ? kColorLight : kColorGrey,
             kAlignCenter);
    ui.pushRegion(x, kTabRowY, w, kTabHeight, kRegionTab, t);
    x += w + 6;
  }
  if (browserOpen) return;
  if (ui.tab == kTabSynthLayer) {
    paintSynthLayerButtons(ui, c);
  } else if (ui.tab == kTabLayers) {
    paintLayerGroups(ui, c);
  }
}

}  // namespace velkor
