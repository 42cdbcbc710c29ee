// The control sheet's layout: panels of text faces, knobs, toggles, list fields, buttons,
// tags, envelopes, primitives and an open menu, each in the states that matter.
#include "cli/control_sheet.h"

#include <algorithm>
#include <string>

#include "editor/controls.h"
#include "engine/qz_engine.h"
#include "library/program_record.h"
#include "params/param_registry.h"

namespace velkor {

namespace {

// Looks up a parameter's row in the registry; setPlain treats a negative result as "no such key"
// and writes nothing.
int row(const char* key) { return ParamRegistry::instance().indexOfKey(key); }

// Stores a value given in the parameter's own units by converting it to the normalized form the
// program keeps, so callers can write 2500 for a cutoff rather than a 0..1 fraction.
void setPlain(ProgramRecord& program, const char* key, float plain) {
  const int r = row(key);
  if (r >= 0) program.values[static_cast<size_t>(r)] = ParamRegistry::instance().toNormalized(r, plain);
}

// The face loop in paintControlSheet indexes this by Face value, so the order here has to follow
// that enum's order.
constexpr const char* kFaceNames[8] = {"10 regular", "11 regular", "12 regular", "14 regular",
                                       "12 bold", "16 bold", "20 bold", "30 display"};

}  // namespace

void prepareControlSheet(QzEngine& engine) {
  // Edits a copy and hands it back with replaceProgram at the end, so the engine only sees the
  // finished set of values.
  ProgramRecord program = engine.copyProgram();
  // Layer 1 plays ROM keymap 3, layer 2 a WAV whose file is gone, layer 3 the synth (Wave),
  // layer 4 is off.
  setPlain(program, "l1on", 1);
  setPlain(program, "l1km", 3);
  setPlain(program, "l1src", kSourceRom);
  setPlain(program, "l2on", 1);
  setPlain(program, "l2src", kSourceWav);
  // A path that does not exist plus a null handle gives the list field a WAV layer whose file is
  // missing.
  program.wavPaths[1] = "/nonexistent/samples/Choir Pad.wav";
  program.wavHandles[1] = nullptr;
  setPlain(program, "l3on", 1);
  setPlain(program, "l3src", kSourceSynth);
  setPlain(program, "l3stype", 1);
  setPlain(program, "l3swa", 20);
  setPlain(program, "l3sr2", 23);
  setPlain(program, "l4on", 0);
  // These values give the knob panel its cases: resonance 0, velocity 0.5, level 1, pan −0.6 and
  // filter envelope +0.5, with cutoff 2500 as the hover caption.
  setPlain(program, "l1cut", 2500);
  setPlain(program, "l1res", 0.62f);
  setPlain(program, "l1pan", -0.6f);
  setPlain(program, "l1fenv", 30);
  setPlain(program, "l1lev", 1);
  setPlain(program, "l1vs", 0.5f);
  setPlain(program, "l2res", 0);
  setPlain(program, "l1ft", 2);
  setPlain(program, "l1xp", -12);
  engine.replaceProgram(program);
}

void drawMenuPicture(Canvas& c, float x, float y, const std::vector<MenuItem>& menu) {
  // Width starts at 60 and widens to the widest label plus 44, which leaves 22 px for the check
  // mark before the text and room for the submenu arrow.
  float width = 60;
  float height = 6;
  for (const MenuItem& item : menu) {
    width = std::max(width, measureText(c, item.text, kFace11) + 44);
    // Height is 6 px of padding plus 19 per item and 7 per separator; two items around one
    // separator give 6 + 19 + 7 + 19 = 51.
    height += item.separator ? 7 : 19;
  }
  // The shadow is offset by 3 px and filled first, so the menu body covers all of it except the
  // bottom and right edges.
  c.fillRect(x + 3, y + 3, width, height, 0x50000000);
  c.fillRect(x, y, width, height, 0xFFF2F2F2);
  // Four one-pixel rectangles make the border: top, bottom, left and right.
  c.fillRect(x, y, width, 1, 0xFFA0A0A0);
  c.fillRect(x, y + height - 1, width, 1, 0xFFA0A0A0);
  c.fillRect(x, y, 1, height, 0xFFA0A0A0);
  c.fillRect(x + width - 1, y, 1, height, 0xFFA0A0A0);
  // Rows start 3 px down, half of the 6 px padding, and the last row ends 3 px above the bottom.
  float ty = y + 3;
  for (const MenuItem& item : menu) {
    if (item.separator) {
      // The separator line sits 3 px into its 7 px band and is inset 6 px from each side.
      c.fillRect(x + 6, ty + 3, width - 12, 1, 0xFFC8C8C8);
      ty += 7;
      continue;
    }
    // Disabled items keep their place but are drawn in the lighter ink.
    const Color ink = item.enabled ? 0xFF101010 : 0xFF9A9A9A;
    if (item.checked) drawText(c, x + 8, ty + 2, "\xE2\x80\xA2", kFace11, ink, kAlignLeft);
    drawText(c, x + 22, ty + 2, item.text, kFace11, ink, kAlignLeft);
    // Items with children get an arrow that is right-aligned 8 px inside the menu's right edge.
    if (!item.children.empty())
      drawText(c, x + width - 8, ty + 3, "\xE2\x96\xB6", kFace10, ink, kAlignRight);
    ty += 19;
  }
}

void paintControlSheet(EditorUI& ui, Canvas& c) {
  // The draw calls register hit regions again, so the old ones are cleared first to stop stale
  // entries from piling up.
  ui.regions.clear();
  c.clear(kColorFrame);

  // Title row: the logo at its three image sizes and the display face.
  c.fillRectGradientV(0, 0, 1200, 62, kColorTopBarTop, kColorShadeBottom);
  c.fillRect(0, 61, 1200, 1, kColorAccentDim);
  ui.drawLogo(c, 12, 9, 44);
  drawText(c, 64, 10, "VELKOR", kFaceDisplay30, kColorBright, kAlignLeft);
  drawText(c, 200, 22, "control sheet", kFace12, kColorGrey, kAlignLeft);
  ui.drawTag(c, 320, 24, "SINGLE", kColorBlueGrey);
  ui.drawTag(c, 380, 24, "COMBI  3 LAYERS", kColorAccent);

  // Text faces, with a right-aligned column ending at x = 914 and the five symbols.
  ui.drawPanel(c, 10, 70, 600, 250, "TEXT FACES");
  for (int f = 0; f < kFaceCount; ++f) {
    const auto face = static_cast<velkor::Face>(f);
    // Rows are 27 px apart, so face 3 lands at 98 + 81 = 179; the display face is raised 6 px
    // because its glyphs are taller.
    const float ty = 98 + static_cast<float>(face) * 27 - (face == kFaceDisplay30 ? 6 : 0);
    drawText(c, 20, ty, kFaceNames[face], kFace10, kColorGrey, kAlignLeft);
    drawText(c, 92, ty,
             face == kFaceDisplay30
                 ? "VELKOR Workstation"
                 : "Quick brown fox 0123 "
                   "\xE2\x98\x85\xE2\x98\x86\xE2\x96\xB6\xE2\x97\x80\xE2\x80\xA2 caf\xC3\xA9",
             face, face >= kFaceBold12 ? kColorAccent : kColorBright, kAlignLeft);
  }
  // A one-pixel red marker at x = 598; the right-aligned text drawn next should end exactly on it.
  c.fillRect(598, 296, 1, 18, kColorRed);
  drawText(c, 598, 298, "right-aligned ends here", kFace11, kColorBlueGrey, kAlignRight);

  // Knobs: unipolar at 0, ½ and 1, bipolar at −0.6, centre and +0.5, inactive, hovered, dragged.
  ui.drawPanel(c, 620, 70, 570, 128, "KNOBS");
  struct KnobCase {
    const char* key;
    bool active;
    const char* label;
  };
  const KnobCase knobs[] = {{"l2res", true, "0"},      {"l1vs", true, "0.5"},     {"l1lev", true, "1"},
                            {"l1pan", true, "BI -0.6"}, {"l2pan", true, "BI 0"},   {"l1fenv", true, "BI +0.5"},
                            {"l1res", false, "INACTIVE"}, {"l1cut", true, ""},    {"l3smorph", true, ""},
                            {"l4lev", true, ""}};
  // drawKnob reads the hover and drag state, so these are set before the loop: the cutoff knob
  // shows as hovered and the layer 4 level knob as dragged.
  ui.hoverRow = row("l1cut");
  ui.dragging = true;
  ui.dragKind = kRegionKnob;
  ui.dragRow = row("l4lev");
  float kx = 630;
  for (const KnobCase& k : knobs) {
    ui.drawKnob(c, kx, 100, row(k.key), k.active, k.label);
    kx += 55;
  }
  // The drag state is cleared afterwards so later controls are not drawn as dragged.
  ui.dragging = false;
  ui.dragKind = -1;
  drawText(c, 630, 160, "captions: value when hovered (2.5 kHz) or dragged (80%), else the label",
           kFace10, kColorGrey, kAlignLeft);

  // Toggles and buttons.
  ui.drawPanel(c, 620, 206, 570, 114, "TOGGLES AND BUTTONS");
  ui.drawToggle(c, 632, 236, 90, row("l1on"), "LAYER 1");
  ui.drawToggle(c, 732, 236, 90, row("l4on"), "LAYER 4");
  // The point (740, 280) falls inside the HOVER button (x 716–794, y 270–291), so only that button
  // is drawn hovered.
  ui.mouseX = 740;
  ui.mouseY = 280;
  ui.drawButton(c, 632, 270, 78, 21, "BROWSE", 5, false, kFaceBold12);
  ui.drawButton(c, 716, 270, 78, 21, "HOVER", 6, false, kFaceBold12);
  ui.drawButton(c, 800, 270, 78, 21, "SELECTED", 7, true, kFaceBold12);
  ui.drawButton(c, 884, 270, 26, 21, "\xE2\x97\x80", 3, false, kFace10);
  ui.drawButton(c, 914, 270, 26, 21, "\xE2\x96\xB6", 4, false, kFace10);
  ui.drawButton(c, 950, 236, 80, 24, "OPTIONS", 7, false, kFaceBold12);
  ui.drawButton(c, 1036, 236, 76, 24, "ABOUT", 8, true, kFaceBold12);
  drawText(c, 1112, 298, "\xE2\x98\x85", kFace14, kColorLight, kAlignRight);
  drawText(c, 1132, 298, "\xE2\x98\x86", kFace14, kColorGrey, kAlignRight);

  // List fields: ROM keymap, missing WAV, synth layer, wave, ratio, list, integer; one hovered.
  ui.drawPanel(c, 10, 330, 600, 250, "LIST FIELDS");
  // Hover is set on the filter row for the field below it and reset to −1 once the list fields are
  // drawn.
  ui.hoverRow = row("l1ft");
  ui.drawListField(c, 22, 372, 280, row("l1km"), "KEYMAP (ROM)", true);
  ui.drawListField(c, 316, 372, 280, row("l2km"), "KEYMAP (WAV MISSING)", true);
  ui.drawListField(c, 22, 420, 280, row("l3km"), "KEYMAP (SYNTH)", true);
  ui.drawListField(c, 316, 420, 136, row("l3swa"), "WAVE A", true);
  ui.drawListField(c, 460, 420, 136, row("l3sr2"), "RATIO 2", true);
  ui.drawListField(c, 22, 468, 136, row("l1ft"), "FILTER (HOVER)", true);
  ui.drawListField(c, 166, 468, 136, row("l1xp"), "TRANSPOSE", false);
  ui.drawListField(c, 316, 468, 136, row("fx1t"), "FX1 TYPE", true);
  ui.hoverRow = -1;

  // Envelopes, active and inactive.
  ui.drawEnvelope(c, 22, 506, 280, 64, 0.01f, 0.4f, 0.6f, 0.8f, true);
  ui.drawEnvelope(c, 316, 506, 280, 64, 1.5f, 2.0f, 0.3f, 4.0f, false);

  // Primitives: the arc from lower left over the top, a capsule, a stroked ring, a gradient,
  // half-pixel edges, lines and the polygon.
  ui.drawPanel(c, 620, 330, 570, 250, "PRIMITIVES");
  c.strokeArc(680, 410, 34, 6, -2.356f, 0.5f, kColorAccent);
  c.strokeCircle(680, 410, 20, 1.5f, kColorOutline);
  c.fillRoundRect(740, 380, 150, 30, 40, kColorSelected, kColorSelectedBottom);
  c.strokeRoundRect(740, 420, 150, 30, 8, 2, kColorLight);
  c.fillRectGradientV(910, 370, 60, 90, kColorAccent, 0xFF202122);
  // The half-pixel x and y origins and the 40.25 height test how fractional edges are covered.
  c.fillRect(990.5f, 370, 20, 90, kColorBlueGrey);
  c.fillRect(1020, 370.5f, 40, 40.25f, 0x80E65060);
  // Six lines whose widths grow by 0.5 each time, from 0.6 up to 0.6 + 5 × 0.5 = 3.1.
  for (int k = 0; k < 6; ++k) {
    c.drawLine(1080, 370 + 15.0f * static_cast<float>(k), 1175, 380 + 18.0f * static_cast<float>(k),
               0.6f + 0.5f * static_cast<float>(k), kColorGreen);
  }
  // Five x, y pairs form the polygon, which is why the count passed to fillPolygon is 5.
  const float star[10] = {700, 470, 712, 505, 680, 483, 720, 483, 688, 505};
  c.fillPolygon(star, 5, kColorLight);
  // The circle (radius 40 at 790, 490) and the text both reach past the 100 × 40 box; popClip has
  // to follow so that later drawing is not clipped.
  c.pushClip(760, 470, 100, 40);
  c.fillCircle(790, 490, 40, kColorLedOff);
  drawText(c, 766, 482, "clipped to its box", kFace11, kColorBright, kAlignLeft);
  c.popClip();
  ui.drawLogo(c, 880, 466, 100);
  ui.drawLogo(c, 1000, 466, 106);
  ui.drawLogo(c, 1112, 476, 64);

  // An open value menu, as the window host shows it under the filter field.
  ui.drawListField(c, 22, 620, 180, row("l1ft"), "OPEN MENU", true);
  // valueMenu builds the same items a window host would pop up; each picture is placed 20 px below
  // its field.
  drawMenuPicture(c, 22, 640, ui.valueMenu(row("l1ft")));
  ui.drawListField(c, 260, 620, 280, row("l1km"), "KEYMAP MENU", true);
  drawMenuPicture(c, 260, 640, ui.valueMenu(row("l1km")));
  ui.drawListField(c, 640, 620, 160, row("l3sr2"), "RATIO MENU (PART)", true);
  std::vector<MenuItem> ratios = ui.valueMenu(row("l3sr2"));
  // The menu is cut to at most seven items, and min leaves a shorter list as it is.
  ratios.resize(std::min<size_t>(ratios.size(), 7));
  drawMenuPicture(c, 640, 640, ratios);
}

}  // namespace velkor
