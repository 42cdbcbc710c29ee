// The browser and the three modal overlays: options, about and the entry dialog.
// UI thread only.
#pragma once

#include <string>

namespace velkor {

struct Canvas;
struct EditorUI;

void paintBrowserPage(EditorUI& ui, Canvas& canvas);
void paintOptionsOverlay(EditorUI& ui, Canvas& canvas);
void paintAboutOverlay(EditorUI& ui, Canvas& canvas);
void paintEntryDialog(EditorUI& ui, Canvas& canvas);

// The browser grid: entries three to a row in list order, 20 rows visible; browserScroll
// counts rows. The scroll bar's track runs down the grid's right edge.
inline constexpr int kBrowserColumns = 3;
inline constexpr int kBrowserVisibleRows = 20;
inline constexpr float kScrollBarX = 1180;
inline constexpr float kScrollTrackTop = 138;
inline constexpr float kScrollTrackLength = 434;
inline constexpr float kScrollThumbMin = 24;

struct BrowserGrid {
  int rows = 0;
  int maxScroll = 0;
  float scrollBarLength = 0;  // thumb length; 0 when everything fits and no bar is drawn
};
BrowserGrid browserGrid(int entries);
// The thumb's top at a scroll position, and the scroll position whose thumb top is nearest.
float scrollThumbTop(const BrowserGrid& grid, int scroll);
int scrollForThumbTop(const BrowserGrid& grid, float top);
// The filter column's text for a filter value ("All", "User", a category name…).
std::string browserFilterName(int filter);

// Keyboard in the browser (browser_navigation.cpp): arrows, Page Up/Down, Home and End move
// through the listed entries and load the one reached (the current program is the selection),
// scrolling it into view; false for other keys.
bool browserNavigationKey(EditorUI& ui, int key);

}  // namespace velkor
