// The effects tab: FX 1 with captions that follow its type, delay, reverb, and the master
// section (EQ, maximizer, width) with a drawing of the signal chain.
#include <algorithm>

#include "editor/canvas.h"
#include "editor/controls.h"
#include "editor/editor_ui.h"
#include "editor/tab_pages.h"
#include "editor/text.h"

namespace velkor {
namespace {

constexpr int kRowFx1Type = kFxBlockBase;        // 636
constexpr int kRowFx1P1 = kFxBlockBase + 1;      // 637–639: the type's three parameters
constexpr int kRowFx1Mix = kFxBlockBase + 4;     // 640
constexpr int kRowDelayType = kFxBlockBase + 5;  // 641
constexpr int kRowDelayTime = kFxBlockBase + 6;  // 642
constexpr int kRowDelaySync = kFxBlockBase + 7;  // 643
constexpr int kRowReverbType = kFxBlockBase + 11;  // 647
constexpr int kRowMasterFirst = kFxBlockBase + 16;  // 652–657

// Captions of FX 1's three knobs by type, 0 Off … 10 Widener; "-" marks a slot the type leaves
// unused.
constexpr const char* kFx1Captions[11][3] = {
    {"P1", "P2", "P3"},          {"RATE", "DEPTH", "FEEDBK"}, {"RATE", "DEPTH", "-"},
    {"RATE", "DEPTH", "FEEDBK"}, {"RATE", "RANGE", "FEEDBK"}, {"SPEED", "DEPTH", "DRIVE"},
    {"RATE", "DEPTH", "-"},      {"RATE", "DEPTH", "-"},      {"DRIVE", "TONE", "-"},
    {"AMOUNT", "FREQ", "-"},     {"WIDTH", "HAAS", "-"},
};

constexpr const char* kChainLabels[8] = {"VOICES", "FX 1", "DELAY", "REVERB",
                                         "EQ",     "WIDTH", "MAXIM", "OUT"};

}  // namespace

void paintEffectsPage(EditorUI& ui, Canvas& c) {
  const int t = std::clamp(static_cast<int>(ui.plainValue(kRowFx1Type)), 0, 10);
  ui.drawPanel(c, 12, 98, 390, 230, "FX 1  MODULATION / DRIVE");
  ui.drawListField(c, 22, 142, 140, kRowFx1Type, "TYPE", true);
  for (int k = 0; k < 3; ++k) {
    const char* caption = kFx1Captions[t][k];
    ui.drawKnob(c, 22 + 56.0f * k, 182, kRowFx1P1 + k, t >= 1 && caption[0] != '-', caption);
  }
  ui.drawKnob(c, 190, 182, kRowFx1Mix, t >= 1 && t != 6 && t != 7, "");
  if (t == 5) drawText(c, 22, 248, "SPEED: left half slow, right half fast", 0, kColorGrey, kAlignLeft);

  ui.drawPanel(c, 410, 98, 470, 230, "DELAY");
  ui.drawListField(c, 420, 142, 140, kRowDelayType, "TYPE", true);
  ui.drawListField(c, 570, 142, 80, kRowDelaySync, "TEMPO SYNC", true);
  const bool delayOn = ui.plainValue(kRowDelayType) > 0;
  const bool synced = static_cast<int>(ui.plainValue(kRowDelaySync)) != 0;
  ui.drawKnob(c, 420, 182, kRowDelayTime, delayOn && !synced, "");
  for (int k = 1; k < 4; ++k) ui.drawKnob(c, 420 + 56.0f * k, 182, kRowDelaySync + k, delayOn, "");

  ui.drawPanel(c, 888, 98, 300, 230, "REVERB");
  ui.drawListField(c, 898, 142, 140, kRowReverbType, "TYPE", true);
  const bool reverbOn = ui.plainValue(kRowReverbType) > 0;
  for (int k = 0; k < 4; ++k) ui.drawKnob(c, 898 + 56.0f * k, 182, kRowReverbType + 1 + k, reverbOn, "");

  ui.drawPanel(c, 12, 336, 1176, 246, "MASTER  EQ / MAXIMIZER / WIDTH");
  for (int k = 0; k < 6; ++k) ui.drawKnob(c, 26 + 64.0f * k, 378, kRowMasterFirst + k, true, "");

  for (int k = 0; k < 8; ++k) {
    const float x = 460 + 88.0f * k;
    c.fillRoundRectSolid(x, 388, 74, 30, 5, (k == 0 || k == 7) ? 0xFF655445 : 0xFF2F2F31);
    drawText(c, x + 37, 396, kChainLabels[k], 0, kColorBright, kAlignCenter);
    if (k < 7) c.drawLine(x + 74, 403, x + 88, 403, 1.5f, kColorAccent);
  }
  drawText(c, 460, 436, "Program effects are stored with the program.", 1, kColorGrey, kAlignLeft);
  drawText(c, 460, 454, "All effects run in fixed-point integer DSP.", 1, kColorGrey, kAlignLeft);
}

}  // namespace velkor
