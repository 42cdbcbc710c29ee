// The entry dialog: the editor's one modal text prompt, for a typed parameter value or for the
// name of a program being saved (with its category on a button of its own). The drawn field
// shows the caret and the selection; a value that could not be read is named in red under it,
// and a name whose user file exists is asked about before it is overwritten.
#include <algorithm>
#include <string>

#include "editor/canvas.h"
#include "editor/editor_ui.h"
#include "editor/frame_layout.h"
#include "editor/hit_region.h"
#include "editor/overlay_pages.h"
#include "editor/text.h"
#include "engine/qz_engine.h"
#include "library/program_record.h"

namespace velkor {

namespace {

constexpr float kTextX = 410;
constexpr float kTextY = 271;
constexpr Face kFieldFace = kFace14;

bool continuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Records where the caret can stand in the drawn text, so a click can place it.
void measureCaretStops(EditorUI& ui, const Canvas& c) {
  ui.entryCaretStops.clear();
  const std::string& text = ui.entryText;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && continuationByte(text[i])) continue;
    ui.entryCaretStops.emplace_back(i, kTextX + measureText(c, text.substr(0, i), kFieldFace));
  }
}

float caretX(const EditorUI& ui, size_t offset) {
  for (const auto& [stop, x] : ui.entryCaretStops) {
    if (stop >= offset) return x;
  }
  return ui.entryCaretStops.empty() ? kTextX : ui.entryCaretStops.back().second;
}

}  // namespace

void paintEntryDialog(EditorUI& ui, Canvas& c) {
  c.fillRect(0, 0, kFrameWidth, kFrameHeight, kColorVeil);
  ui.drawPanel(c, 380, 220, 440, 150, ui.entryTitle);
  c.fillRoundRectSolid(400, 264, 400, 30, 5, kColorFieldWell);
  c.strokeRoundRect(400, 264, 400, 30, 5, 1, ui.entryError.empty() ? kColorAccent : kColorRed);
  ui.textFieldRect[0] = 406, ui.textFieldRect[1] = 268, ui.textFieldRect[2] = 388,
  ui.textFieldRect[3] = 22;
  const bool drawnField = !ui.host.textFieldActive();
  measureCaretStops(ui, c);
  const TextCursor& cursor = ui.entryCursor;
  if (drawnField && cursor.hasSelection()) {
    const float from = caretX(ui, std::min(cursor.caret, cursor.anchor));
    const float to = caretX(ui, std::max(cursor.caret, cursor.anchor));
    c.fillRect(from, 269, to - from, 20, kColorTextSelection);
  }
  drawText(c, kTextX, kTextY, ui.entryText, kFieldFace, kColorBright, kAlignLeft);
  if (drawnField && (ui.tickCount / 15) % 2 == 0) {
    c.fillRect(caretX(ui, cursor.caret) + 0.5f, 270, 1.5f, 18, kColorLight);
  }
  ui.pushRegion(400, 264, 400, 30, kRegionTextField, 0);
  if (!ui.entryError.empty()) {
    drawText(c, 400, 304, ui.entryError, kFace10, kColorRed, kAlignLeft);
  }
  if (ui.entryMode == 2 && ui.entryConfirm) {
    drawText(c, 400, 304, "A user program of this name exists. Overwrite it?", kFace10,
             kColorAccent, kAlignLeft);
    ui.drawButton(c, 584, 328, 120, 26, "OVERWRITE", kActionOverwrite, false, kFaceBold12);
    ui.drawButton(c, 714, 328, 84, 26, "BACK", kActionBackToName, false, kFaceBold12);
    return;
  }
  if (ui.entryMode == 2) {
    const int category = std::clamp(ui.engine.copyProgram().category, 0, kCategoryCount - 1);
    ui.drawButton(c, 400, 328, 200, 26,
                  "CATEGORY: " + std::string(kCategoryNames[static_cast<size_t>(category)]),
                  kActionCategoryMenu, false, kFaceBold12);
  }
  ui.drawButton(c, 620, 328, 84, 26, "OK", kActionEntryOk, false, kFaceBold12);
  ui.drawButton(c, 714, 328, 84, 26, "CANCEL", kActionEntryCancel, false, kFaceBold12);
}

}  // namespace velkor
