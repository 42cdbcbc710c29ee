// The entry dialog: the editor's one modal text prompt, for a typed parameter value or for the
// name of a program being saved (with its category, chosen from a menu on the name field).
#include <algorithm>
#include <string>

#include "editor/canvas.h"
#include "editor/editor_ui.h"
#include "editor/hit_region.h"
#include "editor/overlay_pages.h"
#include "editor/text.h"
#include "engine/qz_engine.h"
#include "library/program_record.h"

namespace velkor {

void paintEntryDialog(EditorUI& ui, Canvas& c) {
  c.fillRect(0, 0, 1200, 790, 0x96000000);
  ui.drawPanel(c, 380, 220, 440, 150, ui.entryTitle);
  c.fillRoundRectSolid(400, 264, 400, 30, 5, 0xFF0C0C0D);
  c.strokeRoundRect(400, 264, 400, 30, 5, 1, kColorAccent);
  const float w = drawText(c, 410, 271, ui.entryText, 3, kColorBright, kAlignLeft);
  ui.textFieldRect[0] = 406, ui.textFieldRect[1] = 268, ui.textFieldRect[2] = 388,
  ui.textFieldRect[3] = 22;
  if (!ui.host.textFieldActive() && (ui.tickCount / 15) % 2 == 0) {
    c.fillRect(w + 411, 270, 1.5f, 18, kColorLight);
  }
  if (ui.entryMode == 2) {
    const int category = std::clamp(ui.engine.copyProgram().category, 0, kCategoryCount - 1);
    drawText(c, 400, 304,
             "Category: " + std::string(kCategoryNames[static_cast<size_t>(category)]) +
                 "  (right-click the name field to change)",
             0, kColorGrey, kAlignLeft);
    ui.pushRegion(400, 264, 400, 30, kRegionButton, 9001);
  }
  ui.drawButton(c, 620, 328, 84, 26, "OK", 21, false, 4);
  ui.drawButton(c, 714, 328, 84, 26, "CANCEL", 22, false, 4);
}

}  // namespace velkor
