// The effects tab: FX 1 with captions that follow its type, delay, reverb, and the master
// section (EQ, maximizer, width) with a drawing of the signal chain.
#include <algorithm>

#include "editor/canvas.h"
#include "editor/controls.h"
#include "editor/editor_ui.h"
#include "editor/tab_pages.h"
#include "editor/text.h"
#include "fx/fx1.h"

namespace velkor {
namespace {

// Captions of FX 1's three knobs by type, 0 Off … 10 Widener; "-" marks a slot the type leaves
// unused.
constexpr const char* kFx1Captions[11][3] = {
    {"P1", "P2", "P3"},          {"RATE", "DEPTH", "FEEDBK"}, {"RATE", "DEPTH", "-"},
    {"RATE", "DEPTH", "FEEDBK"}, {"RATE", "RANGE", "FEEDBK"}, {"SPEED", "DEPTH", "DRIVE"},
    {"RATE", "DEPTH", "-"},      {"RATE", "DEPTH", "-"},      {"DRIVE", "TONE", "-"},
    {"AMOUNT", "FREQ", "-"},     {"WIDTH", "HAAS", "-"},
};

// The stages of the chain drawing, from left to right; the first and the last box are drawn in the
// current colour.
constexpr const char* kChainLabels[8] = {"VOICES", "FX 1", "DELAY", "REVERB",
                                         "EQ",     "WIDTH", "MAXIM", "OUT"};

}  // namespace

// The type is clamped to 0…10 so it always indexes a row of kFx1Captions; a plain value of 12
// reads as 10.
void paintEffectsPage(EditorUI& ui, Canvas& c) {
  const int t = std::clamp(static_cast<int>(ui.plainValue(kRowFx1T)), 0, 10);
  const Fx1Type type = static_cast<Fx1Type>(t);
  ui.drawPanel(c, 12, 98, 390, 230, "FX 1  MODULATION / DRIVE");
  ui.drawListField(c, 22, 142, 140, kRowFx1T, "TYPE", true);
  // Knob k edits row kRowFx1A + k. It is dimmed when FX 1 is off or when its caption is "-"; for
  // example, the third knob of type 2.
  for (int k = 0; k < 3; ++k) {
    const char* caption = kFx1Captions[t][k];
    ui.drawKnob(c, 22 + 56.0f * k, 182, kRowFx1A + k, type != Fx1Type::kOff && caption[0] != '-',
                caption);
  }
  // The fourth knob, row kRowFx1M, is dimmed for Off, Tremolo and AutoPan.
  ui.drawKnob(c, 190, 182, kRowFx1M,
              type != Fx1Type::kOff && type != Fx1Type::kTremolo && type != Fx1Type::kAutoPan, "");
  if (type == Fx1Type::kRotary)
    drawText(c, 22, 248, "SPEED: left half slow, right half fast", kFace10, kColorGrey, kAlignLeft);

  ui.drawPanel(c, 410, 98, 470, 230, "DELAY");
  ui.drawListField(c, 420, 142, 140, kRowFx2T, "TYPE", true);
  ui.drawListField(c, 570, 142, 80, kRowFx2S, "TEMPO SYNC", true);
  // The time knob is live only while a delay type is chosen and tempo sync is off.
  const bool delayOn = ui.plainValue(kRowFx2T) > 0;
  const bool synced = static_cast<int>(ui.plainValue(kRowFx2S)) != 0;
  ui.drawKnob(c, 420, 182, kRowFx2Tm, delayOn && !synced, "");
  // The three knobs after the time knob take the rows kRowFx2S + 1 … + 3 and sit at x 476, 532 and
  // 588.
  for (int k = 1; k < 4; ++k) ui.drawKnob(c, 420 + 56.0f * k, 182, kRowFx2S + k, delayOn, "");

  ui.drawPanel(c, 888, 98, 300, 230, "REVERB");
  ui.drawListField(c, 898, 142, 140, kRowRvT, "TYPE", true);
  const bool reverbOn = ui.plainValue(kRowRvT) > 0;
  // All four reverb knobs, rows kRowRvS onwards, are dimmed while the reverb type is 0.
  for (int k = 0; k < 4; ++k) ui.drawKnob(c, 898 + 56.0f * k, 182, kRowRvS + k, reverbOn, "");

  ui.drawPanel(c, 12, 336, 1176, 246, "MASTER  EQ / MAXIMIZER / WIDTH");
  // Six EQ knobs, rows kRowEqL … kRowEqL + 5, 64 units apart and always drawn active.
  for (int k = 0; k < 6; ++k) ui.drawKnob(c, 26 + 64.0f * k, 378, kRowEqL + k, true, "");

  // The boxes are 74 wide at a pitch of 88, so each connecting line spans the 14-unit gap. No line
  // follows the last box: OUT's box starts at x 1076 and ends at 1150.
  for (int k = 0; k < 8; ++k) {
    const float x = 460 + 88.0f * k;
    c.fillRoundRectSolid(x, 388, 74, 30, 5, (k == 0 || k == 7) ? kColorCurrent : kColorChainBox);
    drawText(c, x + 37, 396, kChainLabels[k], kFace10, kColorBright, kAlignCenter);
    if (k < 7) c.drawLine(x + 74, 403, x + 88, 403, 1.5f, kColorAccent);
  }
  drawText(c, 460, 436, "Program effects are stored with the program.", kFace11, kColorGrey,
           kAlignLeft);
  drawText(c, 460, 454, "All effects run in fixed-point integer DSP.", kFace11, kColorGrey,
           kAlignLeft);
}

}  // namespace velkor
