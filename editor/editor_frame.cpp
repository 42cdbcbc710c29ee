// One frame of the editor in paint order: top bar, tab header, the page area (the current
// tab's page or the browser), the keyboard strip, the resize grip, then a modal overlay whose
// regions replace all others, and finally the native text field the frame's state asks for.
#include "editor/editor_frame.h"

#include "editor/editor_pages.h"
#include "editor/editor_ui.h"
#include "editor/keyboard_strip.h"

namespace velkor {

namespace {

void paintOverlay(EditorUI& ui, Canvas& c, PagePainter painter) {
  ui.regions.clear();  // a modal overlay's regions are the only ones that can be hit
  if (c.textBoxes != nullptr) c.textBoxes->clear();  // and its text the only text seen
  if (painter != nullptr) painter(ui, c);
}

// Shows, moves or removes the host's native text field to match the open dialog or search.
void syncTextField(EditorUI& ui) {
  const float* r = ui.textFieldRect;
  if (ui.overlay == kOverlayEntry) {
    if (ui.textFieldMode != 2) {
      ui.host.showTextField(true, r[0], r[1], r[2], r[3], ui.entryText);
      ui.textFieldMode = 2;
    }
  } else if (ui.overlay == kOverlayBrowser && ui.searchActive) {
    if (ui.textFieldMode != 1) {
      ui.host.showTextField(true, r[0], r[1], r[2], r[3], ui.searchText);
      ui.textFieldMode = 1;
    }
  } else if (ui.textFieldMode != 0) {
    ui.host.showTextField(false, 0, 0, 0, 0, "");
    ui.textFieldMode = 0;
  }
}

}  // namespace

void paintResizeGrip(EditorUI& ui, Canvas& c) {
  for (float k : {5.0f, 9.0f, 13.0f}) {
    c.drawLine(kFrameWidth - 3, kFrameHeight - k, kFrameWidth - k, kFrameHeight - 3, 1.4f,
               kColorGrip);
  }
  ui.pushRegion(kFrameWidth - 18, kFrameHeight - 18, 18, 18, kRegionResizeGrip, 0);
}

void EditorUI::paint(Canvas& c) {
  regions.clear();
  c.clear(kColorFrame);
  paintTopBar(*this, c);
  paintTabHeader(*this, c);

  const EditorPages& pages = editorPages();
  PagePainter page = nullptr;
  if (overlay == kOverlayBrowser) {
    page = pages.browser;
  } else if (tab >= 0 && tab < static_cast<int32_t>(pages.tabs.size())) {
    page = pages.tabs[static_cast<size_t>(tab)];
  }
  if (page != nullptr) page(*this, c);

  paintKeyboardStrip(*this, c);
  paintResizeGrip(*this, c);

  if (overlay == kOverlayOptions) {
    paintOverlay(*this, c, pages.options);
  } else if (overlay == kOverlayAbout) {
    paintOverlay(*this, c, pages.about);
  } else if (overlay == kOverlayEntry) {
    paintOverlay(*this, c, pages.entry);
  }

  syncTextField(*this);
  dirty = false;
}

}  // namespace velkor
