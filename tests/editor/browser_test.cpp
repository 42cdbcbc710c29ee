// The browser and the overlays as drawn: the grid's columns, scrolling and scroll bar, the
// marks and regions of listed entries, search and filters at paint time, the favourite star,
// a saved program listed and reloaded, and the options page's selected buttons.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "editor/overlay_pages.h"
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

TEST(BrowserGrid, ColumnsScrollAndScrollBar) {
  struct Case {
    int entries, columns, maxScroll;
    float bar;
  };
  const Case cases[] = {
      {0, 0, 0, 0}, {20, 1, 0, 0}, {60, 3, 0, 0}, {61, 4, 1, 217}, {70, 4, 1, 217},
      {1018, 51, 48, 434.0f / 49},
  };
  for (const Case& k : cases) {
    const BrowserGrid g = browserGrid(k.entries);
    EXPECT_EQ(g.columns, k.columns) << k.entries;
    EXPECT_EQ(g.maxScroll, k.maxScroll) << k.entries;
    EXPECT_FLOAT_EQ(g.scrollBarLength, k.bar) << k.entries;
  }
}

TEST_F(BrowserTest, ThreeColumnsOfTwentyAreListedAndAnOverScrollSnapsBack) {
  ui->browserFilter = kBrowserAll;
  ui->browserScroll = 0;
  paint();
  const std::vector<int> first = listed(kRegionBrowserEntry);
  ASSERT_EQ(first.size(), 60u);
  EXPECT_EQ(first.front(), 0);
  EXPECT_EQ(first.back(), 59);
  // The third column's last row sits at (222 + 2·318, 138 + 19·21).
  const HitRegion* last = regionOf(kRegionBrowserEntry, 59);
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->x, 222 + 636 + 20);
  EXPECT_EQ(last->y, 138 + 19 * 21);

  const int maxScroll = browserGrid(ProgramLibrary::instance().count()).maxScroll;
  ui->browserScroll = maxScroll + 5;
  paint();
  EXPECT_EQ(ui->browserScroll, maxScroll);
  EXPECT_EQ(listed(kRegionBrowserEntry).front(), maxScroll * 20);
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
  ui->runAction(6);  // SAVE
  ui->entryText = "Saved: Sweep/Pad?";
  ui->runAction(21);  // OK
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
