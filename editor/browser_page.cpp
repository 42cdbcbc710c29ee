// The program browser: a search box with the active filter beside it, the filter column and a
// grid of the listed programs, three to a row in list order, 20 rows visible, scrolled a row
// at a time by the wheel or by the scroll bar. The list is filtered afresh at every paint, so
// saves and favourites show at once.
#include <algorithm>
#include <cmath>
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

// Paints the program browser each frame and registers the click regions that the input side reads
// back through ui.pushRegion. paintBrowserPage rebuilds ui.browserList from the filter and the
// search text, then draws the header, the filter column and the visible slice of the grid. The
// header holds the search box, the filter chip, and the entry count with the hint or the
// skipped-files notice. browserGrid, scrollThumbTop and scrollForThumbTop share one model of rows
// and scroll, so the drawn thumb and a dragged thumb agree. ui.browserScroll is clamped at every
// paint, so it stays in range after the list shrinks.
constexpr int kGridX = 222;
constexpr int kGridY = 138;
// The column pitch is the entry width 310 plus an 8 gap, and the row pitch is the entry height 20
// plus 1.
constexpr float kColumnPitch = 318;
constexpr float kRowPitch = 21;
constexpr float kNumberRight = 52;  // from an entry's left edge
constexpr float kNameX = 58;

struct FilterRow {
  const char* text;
  int value;
};
// Listed in column order; browserFilterName looks these up before the category names.
constexpr FilterRow kFixedFilters[5] = {{"All", kBrowserAll},
                                        {"\u2605 Favourites", kBrowserFavourites},
                                        {"User", kBrowserUser},
                                        {"Combi (multi-layer)", kBrowserCombi},
                                        {"Single (1 layer)", kBrowserSingle}};

void paintFilterRow(EditorUI& ui, Canvas& c, float y, std::string_view text, int value) {
  const bool selected = ui.browserFilter == value;
  if (selected) c.fillRoundRectSolid(20, y, 190, 16, 4, kColorSelected);
  drawText(c, 30, y + 1, text, kFace11, selected ? kColorLight : kColorBright, kAlignLeft);
  // The region is one unit taller than the highlight, and its value is the filter that a click
  // selects.
  ui.pushRegion(20, y, 190, 17, kRegionBrowserFilter, value);
}

void paintSearchBox(EditorUI& ui, Canvas& c) {
  c.fillRoundRectSolid(222, 105, 300, 24, 5, kColorFieldWell);
  if (ui.searchActive) {
    c.strokeRoundRect(222, 105, 300, 24, 5, 1.5f, kColorAccent);
  } else {
    c.strokeRoundRect(222, 105, 300, 24, 5, 1, ui.searchText.empty() ? kColorOutline : kColorAccent);
  }
  // The region stops at x 496, short of the clear button at 498, so a click on that button does
  // not also start a search.
  ui.pushRegion(222, 105, 274, 24, kRegionButton, kActionStartSearch);
  c.strokeCircle(235, 115, 4.5f, 1.6f, kColorGrey);
  c.drawLine(238.5f, 118.5f, 242, 122, 1.8f, kColorGrey);

  // The clip keeps long search text from running under the clear button.
  c.pushClip(246, 105, 248, 24);
  float textWidth = 0;
  if (!ui.searchText.empty() || ui.searchActive) {
    // The returned width places the caret; it stays 0 when the hint is drawn instead.
    textWidth = drawText(c, 248, 109, ui.searchText, kFace12, kColorBright, kAlignLeft);
  } else {
    drawText(c, 248, 109, "Search: click and type a name...", kFace12, kColorHint, kAlignLeft);
  }
  c.popClip();
  if (ui.searchActive) {
    ui.textFieldRect[0] = 246, ui.textFieldRect[1] = 107, ui.textFieldRect[2] = 248,
    ui.textFieldRect[3] = 20;
    // The caret blinks 15 ticks on and 15 off, and only while the host's own text field is not
    // active.
    if (!ui.host.textFieldActive() && (ui.tickCount / 15) % 2 == 0) {
      c.fillRect(249 + textWidth, 109, 1.5f, 16, kColorLight);
    }
  }
  if (!ui.searchText.empty())
    ui.drawButton(c, 498, 108, 18, 18, "x", kActionClearSearch, false, kFace10);
}

// The active filter beside the search box ("Filter: Piano  x"), one click clears it; returns
// the x where the text after it starts. "All" shows nothing.
float paintFilterChip(EditorUI& ui, Canvas& c, float x) {
  if (ui.browserFilter == kBrowserAll) return x;
  const std::string text = "Filter: " + browserFilterName(ui.browserFilter) + "   x";
  // The 16 is 8 of padding on each side; the 10 added on return is the gap before the count text.
  const float w = measureText(c, text, kFace11) + 16;
  c.fillRoundRectSolid(x, 107, w, 20, 5, kColorSelected);
  c.strokeRoundRect(x, 107, w, 20, 5, 1, kColorAccent);
  drawText(c, x + 8, 110, text, kFace11, kColorLight, kAlignLeft);
  ui.pushRegion(x, 107, w, 20, kRegionButton, kActionClearFilter);
  return x + w + 10;
}

void paintEntry(EditorUI& ui, Canvas& c, const ProgramEntry& entry, int index, float x, float y,
                bool current, bool favourite) {
  // Hover is tested over the whole 310 width, star included.
  const bool hovered = ui.mouseX >= x && ui.mouseX < x + 310 && ui.mouseY >= y && ui.mouseY < y + 20;
  if (current) {
    c.fillRoundRectSolid(x, y, 310, 20, 4, kColorCurrent);
  } else if (hovered) {
    c.fillRoundRectSolid(x, y, 310, 20, 4, kColorRowHover);
  }
  // The accent outline marks the current program only while the browser holds focus.
  if (current && ui.browserFocus) c.strokeRoundRect(x, y, 310, 20, 4, 1, kColorAccent);
  drawText(c, x + 6, y + 2, favourite ? "\u2605" : "\u2606", kFace12,
           favourite ? kColorLight
           : current ? kColorEmptyStarOnCurrent
                     : kColorEmptyStar,
           kAlignLeft);
  // The star takes the first 20 units and the entry region starts at x + 20, so the two never
  // overlap.
  ui.pushRegion(x, y, 20, 20, kRegionFavouriteStar, index);
  char number[16];
  // The number is the index plus one, padded to three digits: index 41 prints "042" and index 1203
  // prints "1204". The clamp keeps it within six digits, which fits the 16-byte buffer.
  std::snprintf(number, sizeof number, "%03d", std::clamp(index + 1, 0, 999999));
  // Right-aligned, so four-digit numbers (user entries) keep their gap to the name.
  drawText(c, x + kNumberRight, y + 4, number, kFace10, kColorGrey, kAlignRight);
  drawText(c, x + kNameX, y + 3, entry.name, kFace11, current ? kColorCurrentText : kColorBright,
           kAlignLeft);
  // Badges are laid out right to left from a 6-unit margin; the "U" takes 14 units, so a COMBI
  // badge moves left when both are shown.
  float end = x + 304;
  if (entry.isUser) {
    drawText(c, end, y + 4, "U", kFace10, kColorBlueGrey, kAlignRight);
    end -= 14;
  }
  if (entry.layerCount > 1) {
    c.fillRoundRectSolid(end - 36, y + 4, 36, 13, 3, kColorAccentTint);
    drawText(c, end - 18, y + 4, "COMBI", kFace10, kColorAccent, kAlignCenter);
  }
  ui.pushRegion(x + 20, y, 290, 20, kRegionBrowserEntry, index);
}

}  // namespace

BrowserGrid browserGrid(int entries) {
  BrowserGrid grid;
  // A ceiling division: 7 entries in three columns give (7 + 2) / 3 = 3 rows. Negative counts give
  // 0 rows.
  grid.rows = (std::max(entries, 0) + kBrowserColumns - 1) / kBrowserColumns;
  // The rows that do not fit: 70 rows with 20 visible give 50.
  grid.maxScroll = std::max(0, grid.rows - kBrowserVisibleRows);
  // When everything fits, scrollBarLength keeps its default, and paintBrowserPage then draws no
  // bar.
  if (grid.maxScroll > 0) {
    // The thumb is the visible share of the track, never shorter than kScrollThumbMin.
    grid.scrollBarLength = std::max(kScrollThumbMin, kScrollTrackLength * kBrowserVisibleRows /
                                                         static_cast<float>(grid.rows));
  }
  return grid;
}

// Maps the scroll linearly onto the thumb's travel: 0 puts it at the track top, maxScroll puts it
// at the bottom.
float scrollThumbTop(const BrowserGrid& grid, int scroll) {
  if (grid.maxScroll <= 0) return kScrollTrackTop;
  return kScrollTrackTop + (kScrollTrackLength - grid.scrollBarLength) *
                               static_cast<float>(std::clamp(scroll, 0, grid.maxScroll)) /
                               static_cast<float>(grid.maxScroll);
}

// The inverse of scrollThumbTop. The position is clamped to the track and rounded to the nearest
// row; the negated test also catches NaN.
int scrollForThumbTop(const BrowserGrid& grid, float top) {
  const float travel = kScrollTrackLength - grid.scrollBarLength;
  if (grid.maxScroll <= 0 || !(travel > 0)) return 0;
  const float t = std::clamp((top - kScrollTrackTop) / travel, 0.0f, 1.0f);
  return static_cast<int>(std::lround(t * static_cast<float>(grid.maxScroll)));
}

// An unknown filter yields an empty string.
std::string browserFilterName(int filter) {
  for (const FilterRow& f : kFixedFilters) {
    if (f.value == filter) return f.text;
  }
  if (filter >= 0 && filter < kCategoryCount) {
    return std::string(kCategoryNames[static_cast<size_t>(filter)]);
  }
  return {};
}

void paintBrowserPage(EditorUI& ui, Canvas& c) {
  // Rebuilt at every paint, so the grid and the count always match the current filter and search.
  ui.browserList = browserRows(ui.browserFilter, ui.searchText);
  const int n = static_cast<int>(ui.browserList.size());

  c.fillRoundRect(12, 98, 1176, 484, 7, kColorGrid, kColorShadeBottom);
  c.strokeRoundRect(12, 98, 1176, 484, 7, 1, kColorAccent);
  drawText(c, 24, 106, "PROGRAM BROWSER", kFaceBold16, kColorLight, kAlignLeft);
  paintSearchBox(ui, c);
  // The chip starts 14 units right of the search box's edge at 522.
  const float countX = paintFilterChip(ui, c, 536);
  // Program files the library could not list take the place of the usage hint.
  const std::string notice = skippedFilesNotice(ProgramLibrary::instance().skippedFiles());
  const float countWidth = drawText(c, countX, 110, std::to_string(n) + " entries  -  ", kFace11,
                                    kColorGrey, kAlignLeft);
  if (notice.empty()) {
    drawText(c, countX + countWidth, 110, "click = load, double-click = load & close", kFace11,
             kColorGrey, kAlignLeft);
  } else {
    // The clip ends at 1132, before the close button at 1136.
    c.pushClip(countX, 104, 1132 - countX, 24);
    drawText(c, countX + countWidth, 110, notice, kFace11, kColorAccent, kAlignLeft);
    c.popClip();
  }
  ui.drawButton(c, 1136, 104, 40, 24, "X", kActionClose, false, kFaceBold12);

  // Level with kGridY, so the column and the grid start on the same line.
  float y = 138;
  for (const FilterRow& f : kFixedFilters) {
    paintFilterRow(ui, c, y, f.text, f.value);
    y += 17.5f;
  }
  // A 4-unit gap separates the fixed filters from the categories; each category's filter value is
  // its index.
  y += 4;
  for (int category = 0; category < kCategoryCount; ++category) {
    paintFilterRow(ui, c, y, kCategoryNames[static_cast<size_t>(category)], category);
    y += 17.5f;
  }

  const BrowserGrid grid = browserGrid(n);
  // Clamped before use, so a shorter list cannot leave the view past its end.
  ui.browserScroll = std::clamp(ui.browserScroll, 0, grid.maxScroll);
  const int current = ui.engine.currentProgram.load();
  const ProgramLibrary& library = ProgramLibrary::instance();
  const Favourites& favourites = Favourites::instance();
  c.pushClip(kGridX, kGridY, 954, 438);
  // The first entry of the top visible row; last stops after 20 rows or at the end of the list.
  const int first = ui.browserScroll * kBrowserColumns;
  const int last = std::min(n, first + kBrowserVisibleRows * kBrowserColumns);
  for (int p = first; p < last; ++p) {
    // The row relative to the top visible row, 0 to 19.
    const int row = p / kBrowserColumns - ui.browserScroll;
    // browserList holds library indices. The index drives the printed number, the region values
    // and the current-program test.
    const int index = ui.browserList[static_cast<size_t>(p)];
    const ProgramEntry entry = library.entry(index);
    paintEntry(ui, c, entry, index, kGridX + kColumnPitch * static_cast<float>(p % kBrowserColumns),
               kGridY + kRowPitch * static_cast<float>(row), index == current,
               favourites.isFavouriteEntry(entry));
  }
  c.popClip();
  // Only a scrollable grid gets a track, a thumb and a drag region.
  if (grid.scrollBarLength > 0) {
    c.fillRoundRectSolid(kScrollBarX, kScrollTrackTop, 4, kScrollTrackLength, 2, kColorScrollTrack);
    c.fillRoundRectSolid(kScrollBarX, scrollThumbTop(grid, ui.browserScroll), 4,
                         grid.scrollBarLength, 2, kColorAccent);
    // A wider grip than the drawn bar, so the thumb is easy to take.
    ui.pushRegion(kScrollBarX - 6, kScrollTrackTop, 14, kScrollTrackLength,
                  kRegionBrowserScrollBar, 0);
  }
}

}  // namespace velkor
