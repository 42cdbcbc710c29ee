// The painters that fill the frame's page area and draw the modal overlays. The frame calls
// them in paint order; each tab page, the browser and the overlays plug in here by name, so
// adding a page never touches the frame itself.
#pragma once

#include <array>

namespace velkor {

struct Canvas;
struct EditorUI;

// Draws one page or overlay of ui into canvas and pushes its regions (UI thread).
using PagePainter = void (*)(EditorUI& ui, Canvas& canvas);

// An empty entry draws nothing and pushes no region.
struct EditorPages {
  std::array<PagePainter, 4> tabs{};  // 0 layers, 1 synth layer, 2 mod & vector, 3 effects
  PagePainter browser = nullptr;      // overlay 1, drawn in place of the tab page
  PagePainter options = nullptr;      // overlay 2
  PagePainter about = nullptr;        // overlay 3
  PagePainter entry = nullptr;        // overlay 4, the entry dialog
};

// The editor's pages, as editor_pages.cpp lists them.
const EditorPages& editorPages();

}  // namespace velkor
