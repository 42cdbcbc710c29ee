// The control sheet: one picture of every text face, every control kind in its states, the
// canvas primitives and an open value menu, drawn on a 1200 × 790 editor-sized canvas. It is
// what velkor-snapshot writes for review and what the editor paint benchmark draws.
#pragma once

#include <vector>

#include "editor/canvas.h"
#include "editor/editor_host.h"
#include "editor/editor_ui.h"
#include "library/platform/user_folder.h"

namespace velkor {

class QzEngine;

// A window host without a window: menus are dismissed, no file is chosen, warnings vanish,
// the user folder is not opened.
class HeadlessHost : public EditorHost {
 public:
  int popupMenu(const std::vector<MenuItem>&, float, float) override { return 0; }
  void requestResize(int, int) override {}
  float scale() override { return scaleValue; }
  bool chooseWavFile(std::string&) override { return false; }
  void showWarning(const std::string&, const std::string&) override {}
  // The Options overlay shows the real user folder, as in the window.
  std::string userFolder() override { return velkor::userFolder(); }
  float scaleValue = 1.0f;
};

// Puts the engine's current program into the states the sheet shows (layer sources, a WAV
// that is missing, knob values). Call once before painting.
void prepareControlSheet(QzEngine& engine);

// Paints the whole sheet into canvas (already resized), rebuilding ui's regions.
void paintControlSheet(EditorUI& ui, Canvas& canvas);

// Draws a popup menu the way a window host would show it, top-left at (x, y).
void drawMenuPicture(Canvas& canvas, float x, float y, const std::vector<MenuItem>& menu);

}  // namespace velkor
