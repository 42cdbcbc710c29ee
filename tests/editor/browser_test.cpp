// The browser and the overlays as drawn: the grid's rows, scrolling and scroll bar, keys, the
// active filter, the
// marks and regions of listed entries, search and filters at paint time, the favourite star,
// a saved program listed and reloaded, and the options page's selected buttons.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "editor/overlay_pages.h"
#include "editor/text_entry.h"
#include "library/browser_rows.h"
#include "library/favourites.h"
#include "library/options.h"
#include "library/platform/user_folder.h"
#include "library/program_library.h"
#include "params/param_registry.h"
#include "tests/editor/editor_fixture.h"

namespace velkor::test {
namespace {

constexpr int kLeft = 1;

class BrowserTest : public EditorFixture {
 protected:
  BrowserTest() { ui->overlay = kOverlayBrowser; }

  std::vector<int> listed(int kind) const {
    std::vector<int> ids;
    for (const HitRegion& r : ui->regions) {
      if (r.kind == kind) ids.push_back(r.id);
    }
    return ids;
  }
  const HitRegion* regionOf(int kind, int id) const {
    for (const HitRegion& r : ui->regions) {
      if (r.kind == kind && r.id == id) return &r;
    }
    return nullptr;
  }
  void click(const HitRegion& r) {
    ui->onMouseDown(r.x + r.w / 2, r.y + r.h / 2, kLeft, 0, false);
    ui->onMouseUp();
  }
  // Saves the engine's program under name through the library, as save-as does.
  void saveAs(const std::string& name) {
    ProgramRecord record = engine->copyProgram();
    record.name = name;
    ASSERT_TRUE(ProgramLibrary::instance().saveProgram(record));
    ProgramLibrary::instance().rebuild();
  }
};

TEST(BrowserGrid, RowsScrollAndScrollBar) {
  struct Case {
    int entries, rows, maxScroll;
    float bar;
  };
  const Case cases[] = {
      {0, 0, 0, 0},     {3, 1, 0, 0},  {60, 20, 0, 0}, {61, 21, 1, 434.0f * 20 / 21},
      {1018, 340, 320, 434.0f * 20 / 340}, {3000, 1000, 980, kScrollThumbMin},
  };
  for (const Case& k : cases) {
    const BrowserGrid g = browserGrid(k.entries);
    EXPECT_EQ(g.rows, k.rows) << k.entries;
    EXPECT_EQ(g.maxScroll, k.maxScroll) << k.entries;
    EXPECT_FLOAT_EQ(g.scrollBarLength, k.bar) << k.entries;
    // The thumb's position and the scroll position map onto each other both ways.
    for (int scroll : {0, 1, k.maxScroll / 2, k.maxScroll}) {
      EXPECT_EQ(scrollForThumbTop(g, scrollThumbTop(g, scroll)), std::min(scroll, k.maxScroll));
    }
    EXPECT_EQ(scrollForThumbTop(g, -1000), 0);
    EXPECT_EQ(scrollForThumbTop(g, 5000), k.maxScroll);
  }
}

TEST_F(BrowserTest, TwentyRowsOfThreeAreListedAndAnOverScrollSnapsBack) {
  ui->browserFilter = kBrowserAll;
  ui->browserScroll = 0;
  paint();
  const std::vector<int> first = listed(kRegionBrowserEntry);
  ASSERT_EQ(first.size(), 60u);
  EXPECT_EQ(first.front(), 0);
  EXPECT_EQ(first.back(), 59);
  // Entries run along the rows: the second sits beside the first, the fourth below it.
  EXPECT_EQ(regionOf(kRegionBrowserEntry, 1)->x, 222 + 318 + 20);
  EXPECT_EQ(regionOf(kRegionBrowserEntry, 3)->y, 138 + 21);
  const HitRegion* last = regionOf(kRegionBrowserEntry, 59);
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->x, 222 + 636 + 20);
  EXPECT_EQ(last->y, 138 + 19 * 21);

  const int maxScroll = browserGrid(ProgramLibrary::instance().count()).maxScroll;
  ui->browserScroll = maxScroll + 5;
  paint();
  EXPECT_EQ(ui->browserScroll, maxScroll);
  EXPECT_EQ(listed(kRegionBrowserEntry).front(), maxScroll * 3);
}

// Arrows, Page Up/Down, Home and End step through the list from the current program, load
// the entry reached and keep it in view; the list takes them only after a click gave it focus.
TEST_F(BrowserTest, KeysStepThroughTheListLoadingAndScrolling) {
  ui->browserFilter = kBrowserAll;
  engine->selectProgram(0);
  paint();
  EXPECT_FALSE(ui->textEntryActive()) << "the host keeps the keys until the list is clicked";
  click(*regionOf(kRegionBrowserEntry, 0));
  ASSERT_TRUE(ui->textEntryActive());
  const int last = static_cast<int>(ui->browserList.size()) - 1;
  const int maxScroll = browserGrid(last + 1).maxScroll;
  struct Step {
    int key, program, scroll;
  };
  const Step steps[] = {
      {kKeyLeft, 0, 0},       {kKeyRight, 1, 0},      {kKeyDown, 4, 0},
      {kKeyUp, 1, 0},         {kKeyPageDown, 61, 1},  {kKeyPageDown, 121, 21},
      {kKeyPageUp, 61, 20},   {kKeyUp, 58, 19},       {kKeyEnd, last, maxScroll},
      {kKeyDown, last, maxScroll}, {kKeyHome, 0, 0},
  };
  for (const Step& s : steps) {
    ui->onKey(s.key);
    paint();
    EXPECT_EQ(engine->currentProgram.load(), s.program) << s.key;
    EXPECT_EQ(ui->browserScroll, s.scroll) << s.key;
  }
  // Typing moves to the search; Enter there loads the first match and keeps the browser open.
  ui->onChar('z');
  EXPECT_TRUE(ui->searchActive);
  EXPECT_FALSE(ui->browserFocus);
  ui->onKey(kKeyBackspace);
  ui->onKey(kKeyRight);  // the arrows take the list again
  EXPECT_TRUE(ui->browserFocus);
  EXPECT_EQ(engine->currentProgram.load(), 1);
  ui->onKey(kKeyLeft);
  // Enter closes the browser on the entry reached.
  ui->onKey(kKeyEnter);
  EXPECT_EQ(ui->overlay, kOverlayNone);
  EXPECT_EQ(engine->currentProgram.load(), 0);
}

TEST_F(BrowserTest, AKeyWithTheCurrentProgramUnlistedLandsOnTheFirstEntry) {
  engine->selectProgram(0);
  ui->browserFilter = kBrowserUser;
  ui->searchText = "no such program anywhere";
  paint();
  ASSERT_TRUE(ui->browserList.empty());
  ui->browserFocus = true;
  ui->onKey(kKeyDown);  // nothing listed: nothing happens
  EXPECT_EQ(engine->currentProgram.load(), 0);

  ui->searchText.clear();
  ui->browserFilter = 5;
  paint();
  ASSERT_FALSE(ui->browserList.empty());
  ASSERT_NE(ui->browserList.front(), 0);
  ui->onKey(kKeyDown);
  EXPECT_EQ(engine->currentProgram.load(), ui->browserList.front());
}

TEST_F(BrowserTest, TheScrollBarThumbIsDragged) {
  ui->browserFilter = kBrowserAll;
  paint();
  const HitRegion* bar = regionOf(kRegionBrowserScrollBar, 0);
  ASSERT_NE(bar, nullptr);
  const BrowserGrid grid = browserGrid(static_cast<int>(ui->browserList.size()));
  const float x = bar->x + bar->w / 2;
  // Grabbed 5 units below its top, the thumb follows the pointer to the track's end and back.
  const float grab = kScrollTrackTop + 5;
  ui->onMouseDown(x, grab, kLeft, 0, false);
  EXPECT_EQ(ui->browserScroll, 0) << "a press on the thumb does not move it";
  ui->onMouseMove(x, grab + 1000, 0);
  EXPECT_EQ(ui->browserScroll, grid.maxScroll);
  ui->onMouseMove(x, grab + (kScrollTrackLength - grid.scrollBarLength) / 2, 0);
  EXPECT_NEAR(ui->browserScroll, grid.maxScroll / 2, 1);
  ui->onMouseUp();
  ui->onMouseMove(x, kScrollTrackTop, 0);
  EXPECT_NEAR(ui->browserScroll, grid.maxScroll / 2, 1) << "the release ends the drag";
  // A press on the track below the thumb brings the thumb's middle there.
  paint();
  ui->onMouseDown(x, kScrollTrackTop + kScrollTrackLength - 1, kLeft, 0, false);
  ui->onMouseUp();
  EXPECT_EQ(ui->browserScroll, grid.maxScroll);
  EXPECT_TRUE(ui->browserFocus);
}

double relativeLuminance(Color c) {
  auto channel = [](int v) {
    const double s = v / 255.0;
    return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel((c >> 16) & 0xFF) + 0.7152 * channel((c >> 8) & 0xFF) +
         0.0722 * channel(c & 0xFF);
}

// The empty star stands out at least 3:1 from its row: plain, under the pointer and current.
TEST_F(BrowserTest, TheEmptyStarHasThreeToOneContrastOnEveryRow) {
  Favourites& favourites = Favourites::instance();
  const ProgramLibrary& library = ProgramLibrary::instance();
  ui->browserFilter = kBrowserAll;
  engine->selectProgram(1);
  for (int entry : {0, 1, 2}) ASSERT_FALSE(favourites.isFavourite(favouriteKey(library.name(entry))));
  paint();
  const HitRegion* hovered = regionOf(kRegionFavouriteStar, 2);
  ASSERT_NE(hovered, nullptr);
  ui->onMouseMove(hovered->x + 100, hovered->y + 10, 0);
  paint();
  for (int entry : {0, 1, 2}) {  // plain, current, hovered
    const HitRegion* star = regionOf(kRegionFavouriteStar, entry);
    ASSERT_NE(star, nullptr);
    const Color background = pixel(static_cast<int>(star->x + 2), static_cast<int>(star->y + 10));
    double brightest = 0;
    for (int y = static_cast<int>(star->y); y < static_cast<int>(star->y + star->h); ++y) {
      for (int x = static_cast<int>(star->x); x < static_cast<int>(star->x + star->w); ++x) {
        brightest = std::max(brightest, relativeLuminance(pixel(x, y)));
      }
    }
    const double ratio = (brightest + 0.05) / (relativeLuminance(background) + 0.05);
    EXPECT_GE(ratio, 3.0) << "entry " << entry;
  }
}

TEST_F(BrowserTest, AnActiveFilterIsShownBesideTheSearchAndOneClickClearsIt) {
  paint();
  EXPECT_EQ(regionOf(kRegionButton, kActionClearFilter), nullptr) << "All shows no filter";
  ui->browserFilter = 3;
  ui->searchText = "a";
  paint();
  const HitRegion* chip = regionOf(kRegionButton, kActionClearFilter);
  ASSERT_NE(chip, nullptr);
  EXPECT_GE(chip->x, 522) << "beside the search box, not over it";
  click(*chip);
  EXPECT_EQ(ui->browserFilter, kBrowserAll);
  EXPECT_EQ(ui->searchText, "a") << "the search stays";
  EXPECT_EQ(browserFilterName(kBrowserFavourites), "\u2605 Favourites");
  EXPECT_EQ(browserFilterName(0), std::string(kCategoryNames[0]));
}

TEST_F(BrowserTest, TheStarTogglesTheFavouriteWithoutLoading) {
  Favourites& favourites = Favourites::instance();
  const ProgramLibrary& library = ProgramLibrary::instance();
  const int entry = 5;
  const std::string key = favouriteKey(library.name(entry));
  const bool before = favourites.isFavourite(key);
  const int current = engine->currentProgram.load();
  ASSERT_NE(current, entry);
  paint();
  const HitRegion* star = regionOf(kRegionFavouriteStar, entry);
  ASSERT_NE(star, nullptr);
  click(*star);
  EXPECT_NE(favourites.isFavourite(key), before);
  EXPECT_EQ(engine->currentProgram.load(), current);

  // The favourites filter now lists it (or no longer does).
  ui->browserFilter = kBrowserFavourites;
  paint();
  const std::vector<int> favs = listed(kRegionBrowserEntry);
  EXPECT_EQ(std::count(favs.begin(), favs.end(), entry), before ? 0 : 1);
  click(*regionOf(kRegionFavouriteStar, favs.empty() ? entry : favs.front()));
}

TEST_F(BrowserTest, SearchAndFiltersApplyAtEveryPaint) {
  for (const char* name : {"Browser Pad", "BROWSER PAD", "browser pad"}) saveAs(name);
  const ProgramLibrary& library = ProgramLibrary::instance();
  ui->browserFilter = kBrowserUser;
  ui->searchText = "bRoWsEr pAd";
  paint();
  std::set<std::string> names;
  for (int id : listed(kRegionBrowserEntry)) names.insert(library.name(id));
  EXPECT_EQ(names, (std::set<std::string>{"Browser Pad", "BROWSER PAD", "browser pad"}));
  EXPECT_EQ(ui->browserList, browserRows(kBrowserUser, "bRoWsEr pAd"));

  // A category filter lists only that category; the filter column marks the chosen row.
  ui->searchText.clear();
  ui->browserFilter = 0;
  paint();
  for (int id : listed(kRegionBrowserEntry)) EXPECT_EQ(library.entry(id).category, 0);
  const std::vector<int> filters = listed(kRegionBrowserFilter);
  EXPECT_EQ(filters.size(), 5u + kCategoryCount);
  EXPECT_EQ(filters.front(), kBrowserAll);
}

TEST_F(BrowserTest, ASavedProgramIsListedAsAUserEntryAndReloadsWithTheSameSound) {
  const int row = layerRow(0, kLayerCut);
  engine->setParamNormalized(row, 0.3125f);
  ui->overlay = kOverlayNone;
  ui->runAction(kActionSave);
  ui->entryText = "Saved: Sweep/Pad?";
  ui->runAction(kActionEntryOk);
  const ProgramLibrary& library = ProgramLibrary::instance();
  const int index = library.findProgramByName("Saved: Sweep/Pad?");
  ASSERT_GE(index, 0);
  EXPECT_TRUE(library.entry(index).isUser);
  EXPECT_EQ(library.entry(index).path,
            programsFolder() + "/" + sanitizeFileName("Saved: Sweep/Pad?") + ".qzp");

  ui->overlay = kOverlayBrowser;
  ui->browserFilter = kBrowserUser;
  ui->searchText = "sweep/pad";
  paint();
  EXPECT_EQ(listed(kRegionBrowserEntry), std::vector<int>{index});

  const ProgramRecord saved = engine->copyProgram();
  engine->selectProgram(0);
  click(*regionOf(kRegionBrowserEntry, index));
  EXPECT_EQ(engine->currentProgram.load(), index);
  const ProgramRecord reloaded = engine->copyProgram();
  for (int r = 0; r < kParamCount; ++r) {
    EXPECT_NEAR(reloaded.values[r], saved.values[r], 1e-6f) << "row " << r;
  }
}

TEST_F(BrowserTest, OptionsMarkTheWindowSizeOnlyWhenItMatches) {
  // Centre pixels of the six size buttons (340 + 86·i, 180, 80 × 24).
  auto buttonColours = [&] {
    std::vector<Color> out;
    for (int i = 0; i < 6; ++i) out.push_back(pixel(340 + 86 * i + 4, 182));
    return out;
  };
  Options& options = Options::instance();
  const float scale = options.scale.load();
  ui->overlay = kOverlayOptions;
  ui->mouseX = ui->mouseY = 0;

  options.scale = 1.0f;
  paint();
  std::vector<Color> at100 = buttonColours();
  EXPECT_NE(at100[1], at100[0]);
  EXPECT_EQ(std::count(at100.begin(), at100.end(), at100[0]), 5);

  options.scale = 1.1f;
  paint();
  std::vector<Color> at110 = buttonColours();
  EXPECT_EQ(std::count(at110.begin(), at110.end(), at110[0]), 6);
  options.scale = scale;
}

}  // namespace
}  // namespace velkor::test
