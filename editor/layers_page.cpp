// The layers tab: four of the eight layers side by side (layers 1–4 or 5–8), each with its
// source, level, tuning, ranges, filter and envelopes. A synth layer shows a pointer to the
// synth layer tab in place of its filter and envelopes.
#include <string>

#include "editor/canvas.h"
#include "editor/controls.h"
#include "editor/editor_ui.h"
#include "editor/tab_pages.h"
#include "editor/text.h"

namespace velkor {
namespace {

constexpr const char* kVectorCorner[4] = {"VECTOR: TOP-LEFT", "VECTOR: TOP-RIGHT",
                                          "VECTOR: BTM-LEFT", "VECTOR: BTM-RIGHT"};

// One row of knobs at y from x = g + 4, 47 units apart; a row of −1 leaves its slot empty.
// labels, when given, replace the rows' short labels (empty entries keep them).
void knobRow(EditorUI& ui, Canvas& c, float g, float y, const int (&rows)[6], const bool (&active)[6],
             const char* const (&labels)[6] = {"", "", "", "", "", ""}) {
  for (int k = 0; k < 6; ++k) {
    if (rows[k] >= 0) ui.drawKnob(c, g + 4 + 47.0f * k, y, rows[k], active[k], labels[k]);
  }
}

void envelopeKnobs(EditorUI& ui, Canvas& c, float g, float y, int firstRow, bool active) {
  for (int k = 0; k < 4; ++k) ui.drawKnob(c, g + 4 + 47.0f * k, y, firstRow + k, active, "");
  ui.drawEnvelope(c, g + 196, y + 2, 82, 44, ui.plainValue(firstRow), ui.plainValue(firstRow + 1),
                  ui.plainValue(firstRow + 2), ui.plainValue(firstRow + 3), active);
}

void paintLayerColumn(EditorUI& ui, Canvas& c, int column) {
  const int layer = column + (ui.layerGroup != 0 ? 4 : 0);
  const int e = layerRow(layer, 0);
  const float g = 12 + 297.0f * column;
  const float h = g + 288;
  const bool on = ui.plainValue(e + kLayerOn) >= 0.5f;
  const int source = static_cast<int>(ui.plainValue(e + kLayerSrc));

  ui.drawPanel(c, g, 98, 288, 484, "LAYER " + std::to_string(layer + 1));
  // The vector corner sits on the source caption's line, right-aligned, clear of the header's
  // LOOP toggle and SYNTH tag.
  if (layer <= 3 && ui.plainValue(kRowVecOn) >= 0.5f) {
    drawText(c, h - 10, 128, kVectorCorner[layer], kFace10, kColorBlueGrey, kAlignRight);
  }
  ui.drawToggle(c, h - 56, 101, 46, e + kLayerOn, "ON");

  const char* caption = "SOURCE: ROM KEYMAP";
  if (source == kSourceWav) {
    ui.drawToggle(c, h - 118, 101, 56, e + kLayerLoop, "LOOP");
    caption = "SOURCE: WAV FILE";
  } else if (source == kSourceSynth) {
    ui.drawTag(c, h - 118, 103, "SYNTH", kColorLight);
    caption = "SOURCE: SYNTH LAYER";
  }
  ui.drawListField(c, g + 10, 142, 268, e + kLayerKm, caption, on);

  const bool wav = source == kSourceWav;
  const bool synth = source == kSourceSynth;
  const bool loopOn = ui.plainValue(e + kLayerLoop) >= 0.5f;
  {
    const int tuning = wav ? kLayerRoot : kLayerTs;
    const int rows[6] = {e + kLayerLev,  e + kLayerPan,           e + kLayerXp,
                         e + kLayerFine, synth ? -1 : e + tuning, e + kLayerVs};
    const bool active[6] = {on, on, on, on, on, on};
    knobRow(ui, c, g, 170, rows, active);
  }
  {
    const int rows[6] = {e + kLayerKlo,
                         e + kLayerKhi,
                         e + (wav ? kLayerLps : kLayerVlo),
                         e + (wav ? kLayerLpe : kLayerVhi),
                         synth ? -1 : e + kLayerSt,
                         e + kLayerDly};
    const bool loopKnobs = on && (!wav || loopOn);
    const bool active[6] = {on, on, loopKnobs, loopKnobs, on, on};
    // The loop knobs' own labels ("LOOP ST", "LOOP END") are too wide for neighbours.
    const char* const labels[6] = {"", "", wav ? "L.START" : "", wav ? "L.END" : "", "", ""};
    knobRow(ui, c, g, 228, rows, active, labels);
  }
  c.fillRect(g + 10, 288, 268, 1, kColorRule);

  if (synth) {
    c.fillRoundRectSolid(g + 10, 304, 268, 120, 6, kColorNoteBox);
    drawText(c, g + 144, 320, "This layer plays the SYNTH LAYER.", kFaceBold12, kColorLight,
             kAlignCenter);
    drawText(c, g + 144, 342, "Oscillators, filter and envelopes", kFace11, kColorGrey,
             kAlignCenter);
    drawText(c, g + 144, 358, "are edited on the SYNTH LAYER tab.", kFace11, kColorGrey,
             kAlignCenter);
    ui.drawButton(c, g + 74, 384, 140, 26, "EDIT SYNTH", editSynthAction(layer), false,
                  kFaceBold12);
    return;
  }

  ui.drawListField(c, g + 10, 310, 100, e + kLayerFt, "FILTER", on);
  const bool filterActive = on && ui.plainValue(e + kLayerFt) > 0;
  for (int k = 0; k < 5; ++k) {
    ui.drawKnob(c, g + 4 + 47.0f * k, 338, e + kLayerCut + k, filterActive, "");
  }
  c.fillRect(g + 10, 398, 268, 1, kColorRule);
  drawText(c, g + 10, 402, "AMP ENVELOPE", kFace10, kColorGrey, kAlignLeft);
  envelopeKnobs(ui, c, g, 416, e + kLayerAa, on);
  drawText(c, g + 10, 478, "FILTER ENVELOPE", kFace10, kColorGrey, kAlignLeft);
  envelopeKnobs(ui, c, g, 492, e + kLayerFa, filterActive);
}

}  // namespace

void paintLayersPage(EditorUI& ui, Canvas& canvas) {
  for (int column = 0; column < 4; ++column) paintLayerColumn(ui, canvas, column);
}

}  // namespace velkor
