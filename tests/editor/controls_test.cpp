// Controls, parameter helpers and value menus on a real engine: what list fields show, how
// knob arcs start, which regions controls push, how edits are bracketed and what the menus
// hold and do.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include <string>
#include <vector>

#include "editor/controls.h"
#include "editor/frame_layout.h"
#include "editor/keymap_family.h"
#include "editor/editor_ui.h"
#include "engine/qz_engine.h"
#include "library/program_record.h"
#include "library/session.h"
#include "params/param_display.h"
#include "params/param_registry.h"
#include "rom/sound_rom.h"
#include "synthdata/wave_table_set.h"

namespace velkor {
namespace {

// A window host that answers menus with a preset choice and records what it was asked.
class FakeHost : public EditorHost {
 public:
  // Records every menu and its position, then returns the preset choice; a choice of 0 is what the
  // tests use for a dismissed menu.
  int popupMenu(const std::vector<MenuItem>& menu, float x, float y) override {
    menus.push_back(menu);
    menuX = x;
    menuY = y;
    return choice;
  }
  void requestResize(int, int) override {}
  float scale() override { return 1.0f; }
  // An empty wavPath acts as a cancelled dialog: path is set empty and false is returned.
  bool chooseWavFile(std::string& path) override {
    path = wavPath;
    return !wavPath.empty();
  }
  // Title and text are joined with '|' so that one string can be checked against an expected
  // prefix.
  void showWarning(const std::string& title, const std::string& text) override {
    warnings.push_back(title + "|" + text);
  }
  int choice = 0;
  std::string wavPath;
  std::vector<std::vector<MenuItem>> menus;
  std::vector<std::string> warnings;
  float menuX = 0, menuY = 0;
};

// Both helpers go through the registry by key; norm maps a plain value to the 0..1 range the
// engine stores.
int row(const char* key) { return ParamRegistry::instance().indexOfKey(key); }
float norm(const char* key, float plain) { return ParamRegistry::instance().toNormalized(row(key), plain); }

class Controls : public ::testing::Test {
 protected:
  // The ROM must be loaded because keymap names and families come from it; each engine
  // notification is logged as "begin", "end" or "edit" plus the row, so that tests can compare the
  // exact order.
  void SetUp() override {
    ASSERT_TRUE(SoundRom::instance().isLoaded());
    engine.callbacks.onBeginEdit = [this](int r) { log.push_back("begin " + std::to_string(r)); };
    engine.callbacks.onEndEdit = [this](int r) { log.push_back("end " + std::to_string(r)); };
    engine.callbacks.onParamEdit = [this](int r, float) { log.push_back("edit " + std::to_string(r)); };
  }
  void setPlain(const char* key, float plain) { engine.setParamNormalized(row(key), norm(key, plain)); }
  float plain(const char* key) const { return ui.plainValue(row(key)); }
  // Layer 2 (index 1) as a WAV layer whose file is gone.
  void makeMissingWavLayer() {
    // The whole program is copied, edited and replaced, so the source row, the path and the null
    // handle arrive at the engine together; index 1 of wavPaths and wavHandles is layer 2.
    ProgramRecord program = engine.copyProgram();
    program.values[static_cast<size_t>(row("l2src"))] = norm("l2src", kSourceWav);
    program.wavPaths[1] = "/nowhere/Choir Pad.wav";
    program.wavHandles[1] = nullptr;
    engine.replaceProgram(program);
  }

  // Declaration order matters: the engine and the host must exist before ui, which is built from
  // references to both.
  QzEngine engine{Session::shared()};
  FakeHost host;
  EditorUI ui{engine, host};
  std::vector<std::string> log;
};

TEST_F(Controls, ListFieldTexts) {
  const SoundRom& rom = SoundRom::instance();
  const WaveTableSet& waves = WaveTableSet::instance();
  setPlain("l1src", kSourceRom);
  setPlain("l1km", 2);
  // Keymap index 2 exists, so its ROM name is shown; index 511 is past the catalogue and falls
  // back to a 1-based "Keymap 512".
  EXPECT_EQ(ui.listFieldText(row("l1km")), rom.keymaps()[2].name);
  setPlain("l1km", 511);
  ASSERT_LT(rom.keymaps().size(), 512u);
  EXPECT_EQ(ui.listFieldText(row("l1km")), "Keymap 512");

  makeMissingWavLayer();
  // Only the file's base name is shown, without its folder or the ".wav" extension.
  EXPECT_EQ(ui.listFieldText(row("l2km")), "WAV missing: Choir Pad");
  setPlain("l4src", kSourceWav);
  EXPECT_EQ(ui.listFieldText(row("l4km")), "WAV: (click to load a file)");

  setPlain("l3src", kSourceSynth);
  // Synth types 0, 1 and 2 each give their own name in the keymap field.
  for (auto [type, name] : {std::pair{0, "Analog"}, {1, "Wave"}, {2, "FM"}}) {
    setPlain("l3stype", static_cast<float>(type));
    EXPECT_EQ(ui.listFieldText(row("l3km")), std::string("SYNTH LAYER: ") + name + "  (edit on SYNTH tab)");
  }

  setPlain("l3swa", 5);
  EXPECT_EQ(ui.listFieldText(row("l3swa")), waves.name(5));
  setPlain("l3swb", 127);
  ASSERT_LE(waves.waveCount(), 127);
  // A wave index past the table shows "?" instead of a name.
  EXPECT_EQ(ui.listFieldText(row("l3swb")), "?");
  setPlain("l3sr1", 23);
  EXPECT_EQ(ui.listFieldText(row("l3sr1")), "x 2.83");  // %.3g of 2.828
  setPlain("l3sr4", 0);
  // Ratio value 0 reads "x 0.5" in both the field and the menu.
  EXPECT_EQ(ui.listFieldText(row("l3sr4")), "x 0.5");
  // Rows with no special text fall back to the shared displayText of the stored value.
  EXPECT_EQ(ui.listFieldText(row("l1ft")), displayText(row("l1ft"), engine.getParamNormalized(row("l1ft"))));
}

// A ROM layer is summarised by its keymap name, the synth and WAV sources by a fixed word, and a
// layer that is off by "(off)" whatever its source.
TEST_F(Controls, LayerSummaries) {
  setPlain("l1on", 1);
  setPlain("l1src", kSourceRom);
  setPlain("l1km", 1);
  setPlain("l2on", 1);
  setPlain("l2src", kSourceSynth);
  setPlain("l3on", 1);
  setPlain("l3src", kSourceWav);
  setPlain("l4on", 0);
  setPlain("l4src", kSourceSynth);
  EXPECT_EQ(ui.layerSummary(0), SoundRom::instance().keymaps()[1].name);
  EXPECT_EQ(ui.layerSummary(1), "Synth");
  EXPECT_EQ(ui.layerSummary(2), "WAV");
  EXPECT_EQ(ui.layerSummary(3), "(off)");
  setPlain("l1km", 511);
  // Unlike the list field, which shows "Keymap 512", the summary shows only "-" for a keymap that
  // is not in the catalogue.
  EXPECT_EQ(ui.layerSummary(0), "-");  // no keymap 511
}

// Pixels of exactly the accent colour: the inner part of a value arc.
int accentPixels(const Canvas& c) {
  int n = 0;
  // Only exact matches are counted, so blended edge pixels of a very short arc add nothing.
  for (Color p : c.pixels) n += p == kColorAccent;
  return n;
}

TEST_F(Controls, KnobArcStartsAtZeroForBipolarRowsAndHidesAtTheMinimum) {
  struct Case {
    const char* key;
    float normalized;
    bool arc;
  };
  // A bipolar row draws its arc from the centre and a unipolar one from 0; 0.002 is close enough
  // to the minimum that no pixel of pure accent colour is drawn.
  const Case cases[] = {
      {"l1pan", 0.5f, false},  // bipolar at its centre
      {"l1pan", 0.3f, true},
      {"l1pan", 1.0f, true},
      {"l1res", 0.0f, false},  // unipolar at 0
      {"l1res", 0.002f, false},
      {"l1res", 0.05f, true},
  };
  for (const Case& k : cases) {
    engine.setParamNormalized(row(k.key), k.normalized);
    // At 1.25 the knob's centre (7 + 23) · 1.25 = 37.5 lies on a pixel centre's column.
    for (float scale : {1.0f, 1.25f}) {
      Canvas c;
      c.resize(60, 60, scale);
      ui.drawKnob(c, 7, 2, row(k.key), true, "");
      // The streamed key, value and scale name the failing case.
      EXPECT_EQ(accentPixels(c) > 0, k.arc) << k.key << " at " << k.normalized << ", scale " << scale;
    }
  }
}

// Only the interactive controls push hit regions: the knob gets a fixed 46 by 54 box and the
// toggle a height of 18, the list field a height of 20 at the given width, and the button its
// given box, with the row or button id as the region's id.
TEST_F(Controls, EachControlPushesItsRegion) {
  Canvas c;
  c.resize(kFrameWidth, kFrameHeight, 1.0f);
  ui.drawPanel(c, 0, 0, 300, 200, "PANEL");
  ui.drawTag(c, 10, 10, "TAG", kColorAccent);
  ui.drawEnvelope(c, 10, 30, 100, 40, 0.1f, 0.2f, 0.5f, 0.3f, true);
  ui.drawLogo(c, 10, 80, 44);
  ui.drawKnob(c, 100, 100, row("l1cut"), true, "");
  ui.drawListField(c, 200, 100, 120, row("l1ft"), "FILTER", true);
  ui.drawToggle(c, 400, 100, 80, row("l1on"), "ON");
  ui.drawButton(c, 500, 100, 60, 20, "OK", 21, false, kFaceBold12);
  const std::vector<HitRegion> expected = {
      {100, 100, 46, 54, kRegionKnob, row("l1cut")},
      {200, 100, 120, 20, kRegionListField, row("l1ft")},
      {400, 100, 80, 18, kRegionToggle, row("l1on")},
      {500, 100, 60, 20, kRegionButton, 21},
  };
  ASSERT_EQ(ui.regions.size(), expected.size());  // panels, tags, envelopes and logos push none
  for (size_t i = 0; i < expected.size(); ++i) {
    const HitRegion& r = ui.regions[i];
    EXPECT_EQ(r.x, expected[i].x);
    EXPECT_EQ(r.y, expected[i].y);
    EXPECT_EQ(r.w, expected[i].w);
    EXPECT_EQ(r.h, expected[i].h);
    EXPECT_EQ(r.kind, expected[i].kind);
    EXPECT_EQ(r.id, expected[i].id);
  }
  // contains is half-open: x = 100 is inside, while x = 100 + 46 = 146 is already outside.
  EXPECT_TRUE(expected[0].contains(100, 100));
  EXPECT_FALSE(expected[0].contains(146, 120));  // right edge is outside
}

TEST_F(Controls, SetParamFromUiClampsAndSnapsSteppedRows) {
  struct Case {
    const char* key;
    float in, stored;
  };
  // A stepped row snaps to multiples of 1 / stepCount: 0.3 · 2 = 0.6 rounds to 1, which is stored
  // as 0.5; 0.24 · 2 = 0.48 rounds to 0, and 0.25 · 2 = 0.5 rounds up to 1, giving 0.5.
  const Case cases[] = {
      {"l1src", 0.3f, 0.5f},   // three items (stepCount 2)
      {"l1src", 0.24f, 0.0f},
      {"l1src", 0.25f, 0.5f},  // halves away from zero
      {"l1res", 0.3f, 0.3f},   // continuous: unchanged
      {"l1res", 1.7f, 1.0f},
      {"l1res", -0.2f, 0.0f},
  };
  for (const Case& k : cases) {
    // dirty is cleared before each case so that every call is shown to set it again.
    ui.dirty = false;
    ui.setParamFromUi(row(k.key), k.in);
    EXPECT_FLOAT_EQ(engine.getParamNormalized(row(k.key)), k.stored) << k.key << " " << k.in;
    EXPECT_TRUE(ui.dirty);
  }
  log.clear();
  // On its own, setParamFromUi sends only an edit and no begin or end, so bracketing is left to
  // its callers.
  ui.setParamFromUi(row("l1res"), 0.5f);
  EXPECT_EQ(log, std::vector<std::string>{"edit " + std::to_string(row("l1res"))});
}

TEST_F(Controls, LayerSourceChangesAreBracketedAndSynthSwitchesTheLayerOn) {
  makeMissingWavLayer();
  setPlain("l2on", 0);
  log.clear();
  ui.setLayerSource(1, kSourceSynth);
  const std::string src = std::to_string(row("l2src")), on = std::to_string(row("l2on"));
  // The WAV is detached first (an unbracketed write), then both rows change inside brackets.
  const std::vector<std::string> expected = {"edit " + src, "begin " + src, "begin " + on, "edit " + src,
                                             "edit " + on,  "end " + src,   "end " + on};
  EXPECT_EQ(log, expected);
  EXPECT_EQ(plain("l2src"), kSourceSynth);
  EXPECT_EQ(plain("l2on"), 1.0f);
  EXPECT_TRUE(engine.copyProgram().wavPaths[1].empty());

  // Layer index 4 is l5; switching it to ROM leaves its on row at 0.
  setPlain("l5on", 0);
  ui.setLayerSource(4, kSourceRom);
  EXPECT_EQ(plain("l5on"), 0.0f);  // only the synth switches a layer on
  // Indices outside 0..kLayerCount−1 are expected to be ignored without touching any row.
  ui.setLayerSource(8, kSourceSynth);  // no such layer: ignored
  ui.setLayerSource(-1, kSourceSynth);
}

TEST_F(Controls, ActiveLayersAndTheSynthLayer) {
  // Every layer's on and source rows are zeroed first, so nothing from the default program is
  // counted.
  for (int layer = 0; layer < kLayerCount; ++layer) {
    engine.setParamNormalized(layerOnRow(layer), 0.0f);
    engine.setParamNormalized(layerSourceRow(layer), 0.0f);
  }
  EXPECT_EQ(ui.activeLayerCount(), 0);
  EXPECT_EQ(ui.synthLayer(), -1);
  setPlain("l2on", 1);
  setPlain("l7on", 1);
  setPlain("l8on", 1);
  EXPECT_EQ(ui.activeLayerCount(), 3);
  setPlain("l3src", kSourceSynth);
  setPlain("l6src", kSourceSynth);
  // With no target chosen, the lowest-indexed synth layer wins: l3 is index 2, ahead of l6 at
  // index 5.
  EXPECT_EQ(ui.synthLayer(), 2);  // the first synth layer
  ui.synthTarget = 5;
  EXPECT_EQ(ui.synthLayer(), 5);  // the chosen one, while it is a synth layer
  // Target 6 is l7, which is not a synth layer, and 12 is out of range; both fall back to index 2.
  ui.synthTarget = 6;
  EXPECT_EQ(ui.synthLayer(), 2);
  ui.synthTarget = 12;
  EXPECT_EQ(ui.synthLayer(), 2);
}

const MenuItem* findItem(const std::vector<MenuItem>& menu, const std::string& text) {
  // Linear search: returns the first item with exactly this text, or nullptr.
  for (const MenuItem& item : menu) {
    if (item.text == text) return &item;
  }
  return nullptr;
}

TEST_F(Controls, KeymapMenuFollowsTheLayerSource) {
  const auto& keymaps = SoundRom::instance().keymaps();
  setPlain("l1src", kSourceRom);
  setPlain("l1km", 3);
  std::vector<MenuItem> menu = ui.valueMenu(row("l1km"));
  ASSERT_GE(menu.size(), 4u);
  EXPECT_EQ(menu[0].text, "Synth Layer");
  EXPECT_EQ(menu[0].id, kMenuSynthLayer);
  EXPECT_FALSE(menu[0].checked);
  EXPECT_EQ(menu[1].text, "Load WAV file...");
  EXPECT_EQ(menu[1].id, kMenuLoadWav);
  EXPECT_EQ(findItem(menu, "Back to ROM keymap"), nullptr);
  EXPECT_TRUE(menu[2].separator);
  // The keymaps are grouped by instrument family in catalogue order; every keymap is listed
  // once with id index + 1; a large family opens in parts of at most 32.
  std::vector<const MenuItem*> items;
  std::vector<std::string> groups;
  // Families start at index 3, after the two actions and the separator; a child without children
  // is a keymap, and a child with children is a part whose children are keymaps.
  for (size_t g = 3; g < menu.size(); ++g) {
    groups.push_back(menu[g].text);
    for (const MenuItem& child : menu[g].children) {
      if (child.children.empty()) {
        // The keymap's family index must equal the position of this group's title in
        // kKeymapFamilyNames.
        EXPECT_EQ(keymapFamily(keymaps[static_cast<size_t>(child.id - 1)].name),
                  static_cast<int>(std::find(kKeymapFamilyNames.begin(), kKeymapFamilyNames.end(),
                                             menu[g].text) - kKeymapFamilyNames.begin()))
            << child.text << " in " << menu[g].text;
        items.push_back(&child);
      }
      EXPECT_LE(child.children.size(), 32u);
      for (const MenuItem& part : child.children) items.push_back(&part);
    }
  }
  EXPECT_EQ(groups.front(), "Piano");
  EXPECT_EQ(groups.back(), "Drum Kits");
  // Every family appears as a group exactly once, and no extra group is added.
  EXPECT_EQ(groups.size(), static_cast<size_t>(kKeymapFamilyCount)) << "no keymap is left over";
  ASSERT_EQ(items.size(), keymaps.size());
  int checked = 0;
  std::set<int> ids;
  for (const MenuItem* item : items) {
    ids.insert(item->id);
    EXPECT_EQ(item->text, keymaps[static_cast<size_t>(item->id - 1)].name);
    // Checked items add their ids, so the single checked keymap at index 3 (id 4) gives exactly 4.
    checked += item->checked ? item->id : 0;
  }
  EXPECT_EQ(ids.size(), keymaps.size());
  EXPECT_EQ(checked, 4);  // keymap index 3 only

  // Families as a musician looks for them, straight from the keymap names' table.
  struct Case {
    const char* name;
    const char* family;
  };
  for (const Case& k : {Case{"Grand Pno", "Piano"}, Case{"Vibes", "Chromatic Percussion"},
                        Case{"Nylon Gtr", "Guitar"}, Case{"Goblin", "Synth Effects"},
                        Case{"Helicopter", "Sound Effects"}, Case{"Std Kick", "Percussive"},
                        Case{"Brush Kit", "Drum Kits"}}) {
    const int family = keymapFamily(k.name);
    ASSERT_GE(family, 0) << k.name;
    EXPECT_EQ(kKeymapFamilyNames[static_cast<size_t>(family)], k.family) << k.name;
  }
  // A name that is not in the family table gives -1.
  EXPECT_EQ(keymapFamily("Not A Keymap"), -1);

  setPlain("l1src", kSourceSynth);
  menu = ui.valueMenu(row("l1km"));
  EXPECT_TRUE(menu[0].checked);
  ASSERT_NE(findItem(menu, "Back to ROM keymap"), nullptr);
  EXPECT_EQ(findItem(menu, "Back to ROM keymap")->id, kMenuBackToRom);
  // On a synth layer "Back to ROM keymap" is added ahead of the families, so the scan starts one
  // index later; no keymap may be checked here.
  for (size_t g = 4; g < menu.size(); ++g) {
    for (const MenuItem& item : menu[g].children) {
      EXPECT_FALSE(item.checked) << item.text;
      for (const MenuItem& part : item.children) EXPECT_FALSE(part.checked) << part.text;
    }
  }
}

TEST_F(Controls, KeymapChoicesOnAWavLayer) {
  makeMissingWavLayer();
  // A menu id is the keymap index + 1, so choice 7 stores keymap 6.
  host.choice = 7;  // the seventh keymap
  ui.openValueMenu(row("l2km"), 30, 40);
  ASSERT_EQ(host.menus.size(), 1u);
  EXPECT_EQ(host.menuX, 30);
  EXPECT_EQ(host.menuY, 40);
  EXPECT_EQ(plain("l2src"), kSourceRom);  // the WAV is detached first
  EXPECT_TRUE(engine.copyProgram().wavPaths[1].empty());
  EXPECT_EQ(plain("l2km"), 6);
  const std::string km = std::to_string(row("l2km"));
  ASSERT_GE(log.size(), 3u);
  // The keymap write is the last bracket: begin, the edit, then end.
  EXPECT_EQ(log[log.size() - 3], "begin " + km);
  EXPECT_EQ(log.back(), "end " + km);

  // "Synth Layer" attaches the synth and opens its tab.
  ui.overlay = kOverlayBrowser;
  host.choice = kMenuSynthLayer;
  ui.openValueMenu(row("l2km"), 0, 0);
  EXPECT_EQ(plain("l2src"), kSourceSynth);
  // The synth target becomes layer index 1, which is l2.
  EXPECT_EQ(ui.synthTarget, 1);
  EXPECT_EQ(ui.tab, kTabSynthLayer);
  EXPECT_EQ(ui.overlay, kOverlayNone);
  host.choice = kMenuBackToRom;
  ui.openValueMenu(row("l2km"), 0, 0);
  EXPECT_EQ(plain("l2src"), kSourceRom);

  // A dismissed menu changes nothing.
  const float before = engine.getParamNormalized(row("l2km"));
  log.clear();
  // Choice 0 stands for a dismissed menu: no row is written and nothing is logged.
  host.choice = 0;
  ui.openValueMenu(row("l2km"), 0, 0);
  EXPECT_EQ(engine.getParamNormalized(row("l2km")), before);
  EXPECT_TRUE(log.empty());
}

TEST_F(Controls, AWavThatFailsToLoadWarnsAndLeavesTheLayer) {
  setPlain("l1src", kSourceRom);
  setPlain("l1km", 2);
  host.choice = kMenuLoadWav;
  host.wavPath = "/nowhere/Broken Drum.wav";
  ui.openValueMenu(row("l1km"), 0, 0);
  ASSERT_EQ(host.warnings.size(), 1u);
  // The warning names the file without its folder or extension and adds a reason after the prefix,
  // so the string must be longer than the prefix.
  EXPECT_EQ(host.warnings[0].rfind("Velkor|Could not load Broken Drum: ", 0), 0u) << host.warnings[0];
  EXPECT_GT(host.warnings[0].size(), std::string("Velkor|Could not load Broken Drum: ").size());
  EXPECT_EQ(plain("l1src"), kSourceRom);
  EXPECT_EQ(plain("l1km"), 2);
  // With no path, chooseWavFile reports a cancel, and no second warning appears.
  host.wavPath.clear();  // dialog cancelled: nothing at all
  ui.openValueMenu(row("l1km"), 0, 0);
  EXPECT_EQ(host.warnings.size(), 1u);
}

TEST_F(Controls, WaveRatioListAndIntegerMenus) {
  const WaveTableSet& waves = WaveTableSet::instance();
  // Waves: the classic ones in one submenu, the ROM waves in groups of at most 24.
  setPlain("l1swa", 3);
  std::vector<MenuItem> menu = ui.valueMenu(row("l1swa"));
  ASSERT_FALSE(menu.empty());
  EXPECT_EQ(menu[0].text, "Classic waves");
  ASSERT_EQ(static_cast<int>(menu[0].children.size()), waves.classicCount());
  // Classic wave index 3 has id 4, the same index + 1 mapping as keymaps.
  EXPECT_TRUE(menu[0].children[3].checked);
  EXPECT_EQ(menu[0].children[3].id, 4);
  // The ROM waves by instrument: every wave once, each submenu one instrument's numbered waves.
  int listedWaves = waves.classicCount();
  for (size_t g = 1; g < menu.size(); ++g) {
    ASSERT_FALSE(menu[g].children.empty());
    for (const MenuItem& item : menu[g].children) {
      // ROM wave ids carry on from the last classic id, one by one, and each name begins with its
      // group's title.
      EXPECT_EQ(item.id, ++listedWaves);
      EXPECT_EQ(item.text.rfind(menu[g].text, 0), 0u) << item.text << " in " << menu[g].text;
    }
    if (g > 1) {
      EXPECT_NE(menu[g].text, menu[g - 1].text);
    }
  }
  EXPECT_EQ(listedWaves, waves.waveCount());
  // The chosen id is stored as id − 1: 10 becomes 9, and 24 becomes 23 for the ratio row.
  ui.applyValueMenuChoice(row("l1swa"), 10);
  EXPECT_EQ(plain("l1swa"), 9);

  // Ratios: 32 items with "x %.4g".
  menu = ui.valueMenu(row("l1sr3"));
  ASSERT_EQ(menu.size(), 32u);
  EXPECT_EQ(menu[0].text, "x 0.5");
  EXPECT_EQ(menu[22].text, "x 1.414");
  EXPECT_EQ(menu[31].text, "x 11.4");
  EXPECT_EQ(menu[31].id, 32);
  ui.applyValueMenuChoice(row("l1sr3"), 24);
  EXPECT_EQ(plain("l1sr3"), 23);

  // List rows: one item per list text.
  const ParamInfo& ft = ParamRegistry::instance().info(row("l1ft"));
  setPlain("l1ft", 2);
  menu = ui.valueMenu(row("l1ft"));
  ASSERT_EQ(menu.size(), ft.items.size());
  EXPECT_EQ(menu[2].text, ft.items[2]);
  EXPECT_TRUE(menu[2].checked);
  EXPECT_FALSE(menu[1].checked);
  log.clear();
  // A list row stores id − 1 (4 becomes 3) inside a begin, edit and end bracket.
  ui.applyValueMenuChoice(row("l1ft"), 4);
  EXPECT_EQ(plain("l1ft"), 3);
  const std::string ft1 = std::to_string(row("l1ft"));
  EXPECT_EQ(log, (std::vector<std::string>{"begin " + ft1, "edit " + ft1, "end " + ft1}));

  // Integer rows of up to 41 values list them by their display text; larger ones have no menu.
  setPlain("l1suni", 3);
  menu = ui.valueMenu(row("l1suni"));  // 1…7
  ASSERT_EQ(menu.size(), 7u);
  EXPECT_EQ(menu[0].text, displayText(row("l1suni"), norm("l1suni", 1)));
  // Value 3 on a row whose minimum is 1 checks item 3 − 1 = 2.
  EXPECT_TRUE(menu[2].checked);
  ui.applyValueMenuChoice(row("l1suni"), 5);
  EXPECT_EQ(plain("l1suni"), 5);  // K + min − 1
  EXPECT_TRUE(ui.valueMenu(row("l1ts")).empty());    // −24…24: 49 values
  EXPECT_TRUE(ui.valueMenu(row("l1xp")).empty());    // −36…36
  EXPECT_TRUE(ui.valueMenu(row("l1cut")).empty());   // continuous
  // Row indices outside 0..kParamCount−1 give an empty menu.
  EXPECT_TRUE(ui.valueMenu(-1).empty());
  EXPECT_TRUE(ui.valueMenu(kParamCount).empty());
}

}  // namespace
}  // namespace velkor
