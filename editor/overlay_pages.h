// The browser and the three modal overlays: options, about and the entry dialog.
// UI thread only.
#pragma once

namespace velkor {

struct Canvas;
struct EditorUI;

// The options overlay's "CLEAR ALL" button under the MIDI learn bindings.
inline constexpr int kActionClearMidiLearn = 9600;

void paintBrowserPage(EditorUI& ui, Canvas& canvas);
void paintOptionsOverlay(EditorUI& ui, Canvas& canvas);
void paintAboutOverlay(EditorUI& ui, Canvas& canvas);
void paintEntryDialog(EditorUI& ui, Canvas& canvas);

// The browser grid's geometry for n listed entries: columns of 20 rows, three visible.
struct BrowserGrid {
  int columns = 0;
  int maxScroll = 0;
  float scrollBarLength = 0;  // 0 when no scroll bar is drawn
};
BrowserGrid browserGrid(int entries);

}  // namespace velkor
