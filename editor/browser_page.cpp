// The program browser: a search box, the filter column and a grid of the listed programs in
// columns of 20 rows, three visible at a time and scrolled a column at a time by the wheel.
// The list is filtered afresh at every paint, so saves and favourites show at once.
#include <algorithm>
#include <cstdio>
#include <string>

#include "editor/canvas.h"
#include "editor/editor_ui.h"
#include "editor/hit_region.h"
#include "editor/overlay_pages.h"
#include "editor/text.h"
#include "engine/qz_engine.h"
#include "library/browser_rows.h"
#include "library/favourites.h"
#include "library/program_library.h"
#include "library/program_record.h"

namespace velkor {
namespace {

constexpr int kRowsPerColumn = 20;
constexpr int kVisibleColumns = 3;

struct FilterRow {
  const char* text;
  int value;
};
constexpr FilterRow kFixedFilters[5] = {{"All", kBrowserAll},
                                        {"\u2605 Favourites", kBrowserFavourites},
                                        {"User", kBrowserUser},
                                        {"Combi (multi-layer)", kBrowserCombi},
                                        {"Single (1 layer)", kBrowserSingle}};

void paintFilterRow(EditorUI& ui, Canvas& c, float y, std::string_view text, int value) {
  const bool selected = ui.browserFilter == value;
  if (selected) c.fillRoundRectSolid(20, y, 190, 16, 4, 0xFF615042);
  drawText(c, 30, y + 1, text, 1, selected ? kColorLight : kColorBright, kAlignLeft);
  ui.pushRegion(20, y, 190, 17, kRegionBrowserFilter, value);
}

void paintSearchBox(EditorUI& ui, Canvas& c) {
  c.fillRoundRectSolid(222, 105, 300, 24, 5, 0xFF0C0C0D);
  if (ui.searchActive) {
    c.strokeRoundRect(222, 105, 300, 24, 5, 1.5f, kColorAccent);
  } else {
    c.strokeRoundRect(222, 105, 300, 24, 5, 1, ui.searchText.empty() ? kColorOutline : kColorAccent);
  }
  ui.pushRegion(222, 105, 274, 24, kRegionButton, 9501);
  c.strokeCircle(235, 115, 4.5f, 1.6f, kColorGrey);
  c.drawLine(238.5f, 118.5f, 242, 122, 1.8f, kColorGrey);

  c.pushClip(246, 105, 248, 24);
  float textWidth = 0;
  if (!ui.searchText.empty() || ui.searchActive) {
    textWidth = drawText(c, 248, 109, ui.searchText, 2, kColorBright, kAlignLeft);
  } else {
    drawText(c, 248, 109, "Search: click and type a name...", 2, 0xA08C8E92, kAlignLeft);
  }
  c.popClip();
  if (ui.searchActive) {
    ui.textFieldRect[0] = 246, ui.textFieldRect[1] = 107, ui.textFieldRect[2] = 248,
    ui.textFieldRect[3] = 20;
    if (!ui.host.textFieldActive() && (ui.tickCount / 15) % 2 == 0) {
      c.fillRect(249 + textWidth, 109, 1.5f, 16, kColorLight);
    }
  }
  if (!ui.searchText.empty()) ui.drawButton(c, 498, 108, 18, 18, "x", 9500, false, 0);
}

void paintEntry(EditorUI& ui, Canvas& c, const ProgramEntry& entry, int index, float x, float y,
                bool current, bool favourite) {
  const bool hovered = ui.mouseX >= x && ui.mouseX < x + 310 && ui.mouseY >= y && ui.mouseY < y + 20;
  if (current) {
    c.fillRoundRectSolid(x, y, 310, 20, 4, 0xFF655445);
  } else if (hovered) {
    c.fillRoundRectSolid(x, y, 310, 20, 4, 0xFF303133);
  }
  drawText(c, x + 6, y + 2, favourite ? "\u2605" : "\u2606", 2, favourite ? kColorLight : 0x8C8C8E92,
           kAlignLeft);
  ui.pushRegion(x, y, 20, 20, kRegionFavouriteStar, index);
  char number[16];
  std::snprintf(number, sizeof number, "%03d", std::clamp(index + 1, 0, 999999));
  drawText(c, x + 26, y + 4, number, 0, kColorGrey, kAlignLeft);
  drawText(c, x + 54, y + 3, entry.name, 1, current ? 0xFFFFE2F4 : kColorBright, kAlignLeft);
  float end = x + 304;
  if (entry.isUser) {
    drawText(c, end, y + 4, "U", 0, kColorBlueGrey, kAlignRight);
    end -= 14;
  }
  if (entry.layerCount > 1) {
    c.fillRoundRectSolid(end - 36, y + 4, 36, 13, 3, 0x2DE9A54C);
    drawText(c, end - 18, y + 4, "COMBI", 0, kColorAccent, kAlignCenter);
  }
  ui.pushRegion(x + 20, y, 290, 20, kRegionBrowserEntry, index);
}

}  // namespace

BrowserGrid browserGrid(int entries) {
  BrowserGrid grid;
  grid.columns = (std::max(entries, 0) + kRowsPerColumn - 1) / kRowsPerColumn;
  grid.maxScroll = std::max(0, grid.columns - kVisibleColumns);
  if (entries >= kRowsPerColumn * kVisibleColumns + 1) {
    grid.scrollBarLength = 434.0f / static_cast<float>(grid.maxScroll + 1);
  }
  return grid;
}

void paintBrowserPage(EditorUI& ui, Canvas& c) {
  ui.browserList = browserRows(ui.browserFilter, ui.searchText);
  const int n = static_cast<int>(ui.browserList.size());

  c.fillRoundRect(12, 98, 1176, 484, 7, 0xFF222324, 0xFF181919);
  c.strokeRoundRect(12, 98, 1176, 484, 7, 1, kColorAccent);
  drawText(c, 24, 106, "PROGRAM BROWSER", 5, kColorLight, kAlignLeft);
  paintSearchBox(ui, c);
  // Program files the library could not list take the place of the usage hint.
  const std::string notice = skippedFilesNotice(ProgramLibrary::instance().skippedFiles());
  const float countWidth = drawText(c, 536, 110, std::to_string(n) + " entries  -  ", 1,
                                    kColorGrey, kAlignLeft);
  if (notice.empty()) {
    drawText(c, 536 + countWidth, 110, "click = load, double-click = load & close", 1,
             kColorGrey, kAlignLeft);
  } else {
    c.pushClip(536, 104, 596, 24);
    drawText(c, 536 + countWidth, 110, notice, 1, kColorAccent, kAlignLeft);
    c.popClip();
  }
  ui.drawButton(c, 1136, 104, 40, 24, "X", 9, false, 4);

  float y = 138;
  for (const FilterRow& f : kFixedFilters) {
    paintFilterRow(ui, c, y, f.text, f.value);
    y += 17.5f;
  }
  y += 4;
  for (int category = 0; category < kCategoryCount; ++category) {
    paintFilterRow(ui, c, y, kCategoryNames[static_cast<size_t>(category)], category);
    y += 17.5f;
  }

  const BrowserGrid grid = browserGrid(n);
  ui.browserScroll = std::clamp(ui.browserScroll, 0, grid.maxScroll);
  const int current = ui.engine.currentProgram.load();
  const ProgramLibrary& library = ProgramLibrary::instance();
  const Favourites& favourites = Favourites::instance();
  c.pushClip(222, 138, 966, 438);
  const int first = ui.browserScroll * kRowsPerColumn;
  const int last = std::min(n, first + kVisibleColumns * kRowsPerColumn);
  for (int p = first; p < last; ++p) {
    const int column = p / kRowsPerColumn - ui.browserScroll;
    const int index = ui.browserList[static_cast<size_t>(p)];
    const ProgramEntry entry = library.entry(index);
    paintEntry(ui, c, entry, index, 222 + 318.0f * column, 138 + 21.0f * (p % kRowsPerColumn),
               index == current, favourites.isFavouriteEntry(entry));
  }
  c.popClip();
  if (grid.scrollBarLength > 0) {
    c.fillRoundRectSolid(1180, 138 + ui.browserScroll * grid.scrollBarLength, 4,
                         grid.scrollBarLength, 2, kColorAccent);
  }
}

}  // namespace velkor
