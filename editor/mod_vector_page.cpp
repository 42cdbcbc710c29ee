// The mod & vector tab: the program-wide rows — both LFOs, controller routing, voice settings,
// the arpeggiator — and the vector mix with its X/Y pad over layers 1–4.
#include "editor/canvas.h"
#include "editor/controls.h"
#include "editor/editor_ui.h"
#include "editor/frame_layout.h"
#include "editor/hit_region.h"
#include "editor/tab_pages.h"
#include "editor/text.h"

namespace velkor {
namespace {

// The pad's grid lines sit at quarters of the 290 side (72.5, 145 and 217.5 units), inset 4 units
// from the pad's edges.
void paintVectorPad(EditorUI& ui, Canvas& c, bool on) {
  c.fillRoundRectSolid(kVectorPadX, kVectorPadY, kVectorPadSize, kVectorPadSize, 6, kColorDeepWell);
  c.strokeRoundRect(kVectorPadX, kVectorPadY, kVectorPadSize, kVectorPadSize, 6, 1,
                    on ? kColorAccent : kColorOutline);
  for (int i = 1; i <= 3; ++i) {
    const float b = 72.5f * i;
    c.fillRect(838 + b, 152, 1, 282, kColorGrid);
    c.fillRect(842, 148 + b, 282, 1, kColorGrid);
  }
  // Each corner names one of layers 1–4: 1 at top-left, 2 at top-right, 3 at bottom-left and 4 at
  // bottom-right. This matches the corners the layers tab prints.
  drawText(c, 844, 154, "1 " + ui.layerSummary(0), kFace10, kColorBlueGrey, kAlignLeft);
  drawText(c, 1122, 154, ui.layerSummary(1) + " 2", kFace10, kColorBlueGrey, kAlignRight);
  drawText(c, 844, 420, "3 " + ui.layerSummary(2), kFace10, kColorBlueGrey, kAlignLeft);
  drawText(c, 1122, 420, ui.layerSummary(3) + " 4", kFace10, kColorBlueGrey, kAlignRight);

  // X runs left to right and Y is inverted so that 1 is the top. For example, X 0.25 and Y 0.75
  // put the dot at (910.5, 220.5).
  const float cx = kVectorPadX + kVectorPadSize * ui.plainValue(kRowVecX);
  const float cy = kVectorPadY + kVectorPadSize * (1 - ui.plainValue(kRowVecY));
  // The ring's radius is 145 × depth, so a depth of 1 reaches half the pad's side. At 0.01 or
  // below, no ring is drawn.
  const float depth = ui.plainValue(kRowVecLd);
  if (depth > 0.01f) c.strokeCircle(cx, cy, 145 * depth, 1.2f, kColorBlueGreyFaint);
  c.fillCircle(cx, cy, 9, on ? kColorAccent : kColorAccentOff);
  c.fillCircle(cx, cy, 4, kColorPadDotCore);
  // The region is pushed whether the vector mix is on or off, using the same constants as the
  // drawing so that drawing and hit test coincide.
  ui.pushRegion(kVectorPadX, kVectorPadY, kVectorPadSize, kVectorPadSize, kRegionVectorPad, 0);
}

}  // namespace

void paintModVectorPage(EditorUI& ui, Canvas& c) {
  ui.drawPanel(c, 12, 98, 370, 160, "LFO 1  (per voice, delayed)");
  ui.drawListField(c, 22, 142, 100, kRowLfo1Shp, "SHAPE", true);
  for (int i = 0; i < 4; ++i) ui.drawKnob(c, 130 + 50.0f * i, 130, kRowLfo1Rate + i, true, "");
  ui.drawKnob(c, 130, 192, kRowLfo1Flt, true, "");
  ui.drawKnob(c, 180, 192, kRowLfo1Amp, true, "");

  ui.drawPanel(c, 12, 264, 370, 150, "LFO 2  (per voice, free)");
  ui.drawListField(c, 22, 308, 100, kRowLfo2Shp, "SHAPE", true);
  for (int i = 0; i < 4; ++i) ui.drawKnob(c, 130 + 50.0f * i, 296, kRowLfo2Rate + i, true, "");

  ui.drawPanel(c, 12, 420, 370, 162, "CONTROLLERS");
  for (int i = 0; i < 4; ++i) ui.drawKnob(c, 22 + 54.0f * i, 458, kRowMwFlt + i, true, "");
  drawText(c, 22, 522, "MW = mod wheel (CC1)  AT = channel pressure / breath", kFace10, kColorGrey,
           kAlignLeft);

  ui.drawPanel(c, 390, 98, 380, 316, "VOICE");
  ui.drawListField(c, 400, 142, 100, kRowPoly, "MODE", true);
  ui.drawListField(c, 510, 142, 100, kRowVCurve, "VELOCITY CURVE", true);
  const int voiceKnobs[4] = {kRowVol, kRowGlide, kRowBup, kRowBdn};
  for (int i = 0; i < 4; ++i) ui.drawKnob(c, 396 + 54.0f * i, 180, voiceKnobs[i], true, "");
  ui.drawKnob(c, 396, 248, kRowDouble, true, "");
  ui.drawKnob(c, 450, 248, kRowDrift, true, "");
  drawText(c, 400, 312, "DOUBLE: detuned stereo copy of every sample layer", kFace10, kColorGrey,
           kAlignLeft);
  drawText(c, 400, 326, "DRIFT: per-note analog pitch variation", kFace10, kColorGrey, kAlignLeft);

  ui.drawPanel(c, 390, 420, 380, 162, "ARPEGGIATOR");
  ui.drawToggle(c, 714, 423, 46, kRowArpOn, "ON");
  // With the arpeggiator off, the mode, rate and three knobs are drawn inactive. The LATCH toggle
  // is drawn the same either way.
  const bool arp = ui.plainValue(kRowArpOn) >= 0.5f;
  ui.drawListField(c, 400, 464, 96, kRowArpMode, "MODE", arp);
  ui.drawListField(c, 504, 464, 70, kRowArpRate, "RATE", arp);
  ui.drawToggle(c, 584, 465, 70, kRowArpLatch, "LATCH");
  const int arpKnobs[3] = {kRowArpOct, kRowArpGate, kRowArpSwing};
  for (int i = 0; i < 3; ++i) ui.drawKnob(c, 400 + 50.0f * i, 494, arpKnobs[i], arp, "");
  drawText(c, 560, 502, "Plays the held notes;", kFace10, kColorGrey, kAlignLeft);
  drawText(c, 560, 516, "rate follows host tempo.", kFace10, kColorGrey, kAlignLeft);

  ui.drawPanel(c, 778, 98, 410, 484, "VECTOR MIX  (4 sample layers)");
  ui.drawToggle(c, 1132, 101, 46, kRowVecOn, "ON");
  // The on flag changes only the pad's outline and dot colours.
  paintVectorPad(ui, c, ui.plainValue(kRowVecOn) >= 0.5f);
  const int vectorKnobs[4] = {kRowVecX, kRowVecY, kRowVecLr, kRowVecLd};
  // The four vector knobs are always drawn active, even when the vector mix is off.
  for (int i = 0; i < 4; ++i) ui.drawKnob(c, 800 + 60.0f * i, 458, vectorKnobs[i], true, "");
  drawText(c, 800, 526, "Drag the dot to blend layers 1-4; the LFO circles it.", kFace10,
           kColorGrey, kAlignLeft);
}

}  // namespace velkor
