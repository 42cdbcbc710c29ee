// The synth layer tab: the synthesis voice of the layer chosen with the L1…L8 buttons —
// analog oscillators, wave morph, FM operators with their algorithm diagram, filter and both
// envelopes. With no synth layer attached it shows layer 1's rows, all dimmed, and a hint.
#include <algorithm>
#include <string>

#include "editor/canvas.h"
#include "editor/controls.h"
#include "editor/editor_ui.h"
#include "editor/tab_pages.h"
#include "editor/text.h"
#include "engine/synth_slot.h"

namespace velkor {

// Read as the routing diagram: carriers on row 1 (or the top of a stack), modulators below.
const OperatorCell kAlgorithmLayout[8][4] = {
    //   op 1        op 2         op 3        op 4
    {{0, 3},    {0, 2},     {0, 1},     {0, 0}},     // 1: 4 → 3 → 2 → 1
    {{0, 2},    {0, 1},     {-1, 0},    {1, 0}},     // 2
    {{0, 2},    {-1, 1},    {1, 1},     {1, 0}},     // 3
    {{0, 2},    {-1, 1},    {1, 1},     {-1, 0}},    // 4
    {{-1, 1},   {-1, 0},    {1, 1},     {1, 0}},     // 5: two pairs
    {{-1, 1},   {0, 1},     {1, 1},     {0, 0}},     // 6
    {{-1, 1},   {0, 1},     {1, 1},     {1, 0}},     // 7
    {{-1.5f, 1}, {-0.5f, 1}, {0.5f, 1},  {1.5f, 1}},  // 8: four carriers
};

// Operator 1 (op 0) is a carrier in every algorithm, algorithm 5 adds operator 3, and algorithms 6
// to 8 count every operator on row 1 or above. All other operators are modulators, including row-1
// operators of algorithms 2 to 4. For example, algorithm 3, op 1 sits on row 1 yet returns false,
// while algorithm 7 gives true for op 2 (row 1) and false for op 3 (row 0).
bool algorithmOperatorIsCarrier(int algorithm, int op) {
  if (op == 0) return true;
  if (algorithm == 5) return op == 2;
  return algorithm >= 6 && algorithm <= 8 && kAlgorithmLayout[algorithm - 1][op].row >= 1;
}

namespace {

// The algorithm comes straight from a parameter, so it is clamped to 1…8 before it indexes the
// table. Operators sit 26 px apart around centre 900 and rise 15 px per row from 186 (188 for
// algorithm 1). Algorithm 1's stack runs from 188 up to 143, giving boxes from 136 to 194, and
// algorithm 8's column −1.5 lands at 861. All of these stay inside the 840…960 by 128…198 inset.
void paintAlgorithmDiagram(Canvas& c, int algorithm, bool fmActive) {
  c.fillRoundRectSolid(840, 128, 120, 70, 4, kColorInset);
  const int a = std::clamp(algorithm, 1, 8);
  const Color carrier = fmActive ? kColorAccent : kColorAccentDim;
  const Color modulator = fmActive ? kColorBlueGrey : kColorBlueGreyDim;
  for (int op = 0; op < 4; ++op) {
    const OperatorCell cell = kAlgorithmLayout[a - 1][op];
    const float cx = 900 + 26 * cell.column;
    const float v = (a == 1 ? 188.0f : 186.0f) - 15.0f * cell.row;
    c.fillRoundRectSolid(cx - 9, v - 7, 18, 13, 3,
                         algorithmOperatorIsCarrier(a, op) ? carrier : modulator);
    const char digit[2] = {static_cast<char>('1' + op), 0};
    drawText(c, cx, v - 6, digit, kFace10, kColorDarkInk, kAlignCenter);
  }
}

}  // namespace

// With no layer attached (synthLayer() negative), layer 0's rows are still read and drawn, so the
// layout stays the same. on is then false, and every enabled flag below derives from on, so the
// whole page is dimmed. e and d are the base rows of the layer's parameters and of its synth's
// parameters; each control adds its own offset.
void paintSynthLayerPage(EditorUI& ui, Canvas& c) {
  const int b = ui.synthLayer();
  const bool attached = b >= 0;
  const int layer = attached ? b : 0;
  const int e = layerRow(layer, 0);
  const int d = synthRow(layer, 0);
  const bool on = attached && ui.plainValue(e + kLayerOn) >= 0.5f;

  if (!attached) {
    ui.drawPanel(c, 12, 98, 300, 236, "SYNTH LAYER  -  NOT ATTACHED");
    ui.drawListField(c, 22, 142, 130, d + kSynthType, "SYNTHESIS", false);
  } else {
    // The caption is 1-based, so b = 2 shows LAYER 3. Only an attached layer gets the ON toggle
    // and the REMOVE button, whose action carries b.
    ui.drawPanel(c, 12, 98, 300, 236, "SYNTH LAYER  -  LAYER " + std::to_string(b + 1));
    ui.drawToggle(c, 256, 101, 46, e + kLayerOn, "ON");
    ui.drawListField(c, 22, 142, 130, d + kSynthType, "SYNTHESIS", on);
    ui.drawButton(c, 162, 142, 140, 20, "REMOVE FROM LAYER", removeSynthAction(b), false, kFace10);
  }
  // Six knobs 48 px apart, from x 16 to 256. The lower row mixes a layer row (kLayerKhi) with the
  // synth's unison rows.
  const int topKnobs[6] = {e + kLayerLev,  e + kLayerPan, e + kLayerXp,
                           e + kLayerFine, e + kLayerVs,  e + kLayerKlo};
  for (int k = 0; k < 6; ++k) ui.drawKnob(c, 16 + 48.0f * k, 170, topKnobs[k], on, "");
  const int lowKnobs[4] = {e + kLayerKhi, d + kSynthUni, d + kSynthUdet, d + kSynthUsp};
  for (int k = 0; k < 4; ++k) ui.drawKnob(c, 16 + 48.0f * k, 230, lowKnobs[k], on, "");

  // The type is read even when nothing is attached, but it feeds the description only when a layer
  // is attached. Any type other than analog or wave gets the FM text.
  const int type = static_cast<int>(ui.plainValue(d + kSynthType));
  if (!attached) {
    drawText(c, 22, 294, "No layer uses the synth yet: pick a layer", kFace10, kColorRed,
             kAlignLeft);
    drawText(c, 22, 308, "with the L1..L8 buttons at the top right.", kFace10, kColorRed,
             kAlignLeft);
  } else {
    const char* kind = type == kSynthAnalog ? "Analog: band-limited osc, unison"
                       : type == kSynthWave ? "Wave: morphing single-cycle tables"
                                            : "FM: 4 operators, 8 algorithms";
    drawText(c, 22, 294, kind, kFace10, kColorGrey, kAlignLeft);
    // Counts every layer whose source is the synth, whether or not it is the one shown here. With
    // two or more, the hint points to the L1…L8 buttons.
    int synthLayers = 0;
    for (int l = 0; l < kLayerCount; ++l) {
      if (static_cast<int>(ui.plainValue(layerSourceRow(l))) == kSourceSynth) ++synthLayers;
    }
    drawText(c, 22, 308,
             synthLayers > 1 ? "Several layers use a synth: choose L1..L8 above"
                             : "All oscillators alias-free (mip-mapped)",
             kFace10, kColorHint, kAlignLeft);
  }
  // Each oscillator panel is enabled only while the layer is on and the synthesis type selects
  // that panel. The other panels are still drawn, but dimmed.
  const bool analog = on && type == kSynthAnalog;
  const bool wave = on && type == kSynthWave;
  const bool fm = on && type == kSynthFm;

  // The analog panel reaches 218 so that the SUB and NOISE captions clear its border.
  ui.drawPanel(c, 320, 98, 420, 120, "ANALOG OSCILLATORS");
  ui.drawListField(c, 330, 142, 96, d + kSynthO1w, "OSC 1", analog);
  ui.drawListField(c, 484, 142, 96, d + kSynthO2w, "OSC 2", analog);
  ui.drawKnob(c, 430, 130, d + kSynthO1pw, analog, "");
  ui.drawKnob(c, 584, 130, d + kSynthO2s, analog, "");
  ui.drawKnob(c, 632, 130, d + kSynthO2d, analog, "");
  ui.drawKnob(c, 680, 130, d + kSynthOmix, analog, "");
  ui.drawKnob(c, 330, 160, d + kSynthSub, analog, "");
  ui.drawKnob(c, 378, 160, d + kSynthNoise, analog, "");

  ui.drawPanel(c, 320, 222, 420, 112, "WAVE MORPH");
  ui.drawListField(c, 330, 260, 136, d + kSynthWa, "WAVE A", wave);
  ui.drawListField(c, 330, 302, 136, d + kSynthWb, "WAVE B", wave);
  for (int k = 0; k < 3; ++k) ui.drawKnob(c, 480 + 50.0f * k, 246, d + kSynthMorph + k, wave, "");
  drawText(c, 482, 304, "M.ENV = Filter/Mod envelope", kFace10, kColorGrey, kAlignLeft);
  drawText(c, 482, 318, "M.LFO = LFO 2", kFace10, kColorGrey, kAlignLeft);

  ui.drawPanel(c, 748, 98, 440, 236, "FM OPERATORS");
  ui.drawListField(c, 758, 142, 70, d + kSynthAlg, "ALGO", fm);
  paintAlgorithmDiagram(c, static_cast<int>(ui.plainValue(d + kSynthAlg)), fm);
  // The four ratio fields form a 2 by 2 grid: even j goes to x 970 and odd j to 1074, while j / 2
  // picks row y 142 or 182. So OP4 (j = 3) lands at 1074, 182.
  for (int j = 0; j < 4; ++j) {
    const std::string caption = "OP" + std::to_string(j + 1) + " RATIO";
    ui.drawListField(c, j % 2 == 0 ? 970 : 1074, 142 + 40.0f * (j / 2), 96, d + kSynthR1 + j,
                     caption, fm);
  }
  for (int k = 0; k < 5; ++k) ui.drawKnob(c, 760 + 52.0f * k, 218, d + kSynthM2 + k, fm, "");
  drawText(c, 760, 280, "Modulator depth follows the Filter/Mod envelope.", kFace10, kColorGrey,
           kAlignLeft);
  drawText(c, 760, 294, "Index is limited per note to stay below Nyquist.", kFace10, kColorGrey,
           kAlignLeft);

  ui.drawPanel(c, 12, 342, 420, 240, "FILTER");
  ui.drawListField(c, 22, 386, 100, d + kSynthFt, "TYPE", on);
  // The five knobs from kSynthCut are enabled only when the filter type is above 0. The drive knob
  // follows on alone.
  const bool filterActive = on && ui.plainValue(d + kSynthFt) > 0;
  for (int k = 0; k < 5; ++k) ui.drawKnob(c, 16 + 52.0f * k, 424, d + kSynthCut + k, filterActive, "");
  ui.drawKnob(c, 276, 424, d + kSynthDrv, on, "");

  ui.drawPanel(c, 440, 342, 370, 240, "AMP ENVELOPE");
  for (int k = 0; k < 4; ++k) ui.drawKnob(c, 450 + 50.0f * k, 382, d + kSynthAa + k, on, "");
  // The curve is drawn from the same four plain values that the knobs beside it edit.
  ui.drawEnvelope(c, 450, 452, 350, 110, ui.plainValue(d + kSynthAa), ui.plainValue(d + kSynthAd),
                  ui.plainValue(d + kSynthAs), ui.plainValue(d + kSynthAr), on);

  ui.drawPanel(c, 818, 342, 370, 240, "FILTER / MOD ENVELOPE");
  for (int k = 0; k < 4; ++k) ui.drawKnob(c, 828 + 50.0f * k, 382, d + kSynthFa + k, on, "");
  ui.drawEnvelope(c, 828, 452, 350, 110, ui.plainValue(d + kSynthFa), ui.plainValue(d + kSynthFd),
                  ui.plainValue(d + kSynthFs), ui.plainValue(d + kSynthFr), on);
}

}  // namespace velkor
