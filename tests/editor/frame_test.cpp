// The editor frame painted at scale 1 and checked pixel by pixel against its layout: the top
// bar's gradient and accent rule, the meters, the tabs and their right-hand controls, the
// keyboard strip's keys, the resize grip, the regions each part pushes, and the native text
// field the frame shows for the entry dialog and the browser search.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "editor/controls.h"
#include "editor/editor_frame.h"
#include "editor/keyboard_strip.h"
#include "library/favourites.h"
#include "library/program_library.h"
#include "library/session.h"
#include "params/param_registry.h"
#include "rom/sound_rom.h"
#include "tests/editor/editor_fixture.h"

namespace velkor::test {
namespace {

constexpr Color kAccentRgb = 0x00E9A54C;

// A vertical gradient's colour at fraction t, each channel rounded as the canvas does.
Color gradientAt(Color top, Color bottom, float t) {
  Color out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const float a = static_cast<float>((top >> shift) & 0xFF);
    const float b = static_cast<float>((bottom >> shift) & 0xFF);
    out |= static_cast<Color>(static_cast<int>(a * (1 - t) + b * t + 0.5f)) << shift;
  }
  return out;
}

// Colour of device row `row` of a round rectangle's gradient from y0 over height h.
Color roundRectRow(Color top, Color bottom, float y0, float h, int row) {
  return gradientAt(top, bottom, (static_cast<float>(row) + 0.5f - y0) / h);
}

class FrameTest : public EditorFixture {
 protected:
  void setLayerOn(int layer, bool on) {
    engine->setParamNormalized(layerOnRow(layer), on ? 1.0f : 0.0f);
  }
  void setLayerSourceValue(int layer, int source) {
    const int row = layerSourceRow(layer);
    engine->setParamNormalized(row, ParamRegistry::instance().toNormalized(row, source));
  }
  // Leftmost and rightmost columns in [x0, x1) whose pixel in rows [y0, y1) differs from
  // background; (-1, -1) when there is none.
  std::pair<int, int> inkColumns(int x0, int x1, int y0, int y1, Color background) const {
    int first = -1, last = -1;
    for (int x = x0; x < x1; ++x) {
      for (int y = y0; y < y1; ++y) {
        if (pixel(x, y) != background) {
          if (first < 0) first = x;
          last = x;
          break;
        }
      }
    }
    return {first, last};
  }
  // The pixel of the largest channel sum in a box: the core of a glyph stroke.
  Color brightest(int x0, int x1, int y0, int y1) const {
    Color best = 0;
    int bestSum = -1;
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) {
        const Color c = pixel(x, y);
        const int sum = static_cast<int>((c >> 16 & 0xFF) + (c >> 8 & 0xFF) + (c & 0xFF));
        if (sum > bestSum) bestSum = sum, best = c;
      }
    }
    return best;
  }
  // The first column right of the four tabs.
  int tabsEnd() const {
    float x = 12;
    for (const char* label : {"LAYERS", "SYNTH LAYER", "MOD & VECTOR", "EFFECTS"}) {
      x += measureText(canvas, label, kFaceBold12) + 36 + 6;
    }
    return static_cast<int>(x);
  }
  const HitRegion* regionAt(float x, float y) const {
    for (auto it = ui->regions.rbegin(); it != ui->regions.rend(); ++it) {
      if (it->contains(x, y)) return &*it;
    }
    return nullptr;
  }
  // The sound box's number, category and name lines (left of the SINGLE/COMBI tag).
  std::vector<Color> soundBox() const {
    std::vector<Color> out;
    for (int y = 11; y < 52; ++y)
      for (int x = 290; x < 692; ++x) out.push_back(pixel(x, y));
    return out;
  }
  bool hasRegion(int kind, int id) const {
    for (const HitRegion& r : ui->regions) {
      if (r.kind == kind && r.id == id) return true;
    }
    return false;
  }
};

TEST_F(FrameTest, TopBarGradientAndAccentRule) {
  paint();
  // x 270 lies between the title and the sound box: only the bar's own fills are there.
  EXPECT_EQ(pixel(270, 0), gradientAt(0xFF242426, 0xFF181919, 0.5f / 62));
  EXPECT_EQ(pixel(270, 30), gradientAt(0xFF242426, 0xFF181919, 30.5f / 62));
  const Color underRule = gradientAt(0xFF242426, 0xFF181919, 61.5f / 62);
  EXPECT_EQ(pixel(270, 61), blendColor(underRule, kAccentRgb, 0x5A));
  EXPECT_EQ(pixel(1199, 61), blendColor(underRule, kAccentRgb, 0x5A));
  EXPECT_EQ(pixel(270, 62), kColorFrame);  // the gap before the tab row
  // The sound box's fill and its grey outline.
  EXPECT_EQ(pixel(600, 50), 0xFF0D0D0Eu);
  EXPECT_EQ(pixel(600, 9), 0xFF5C5D60u);
  EXPECT_FALSE(ui->dirty) << "a paint clears dirty";
}

TEST_F(FrameTest, MeterBarsFollowThePeakInDecibels) {
  struct Case {
    float peak, fraction;
    Color color;
  };
  const Case cases[] = {
      {0.0f, 0.0f, kColorGreen},        {0.00001f, 0.0f, kColorGreen},   // at or below −100 dB
      {0.001f, 0.0f, kColorGreen},      // −60 dB: below the meter
      {0.1f, 0.5833f, kColorGreen},     // −20 dB
      {0.5f, 0.8746f, kColorAccent},    // −6 dB
      {0.89f, 0.9789f, kColorAccent},   // −1.01 dB
      {0.95f, 0.9907f, kColorRed},      // −0.45 dB
      {1.0f, 1.0f, kColorRed},          {4.0f, 1.0f, kColorRed},  // 0 dB and over: full red
      {std::nanf(""), 0.0f, kColorGreen},
  };
  for (const Case& k : cases) {
    const MeterBar bar = meterBar(k.peak);
    EXPECT_NEAR(bar.fraction, k.fraction, 0.0005f) << k.peak;
    if (k.fraction > 0) {
      EXPECT_EQ(bar.color, k.color) << k.peak;
    }
  }

  engine->peakL.store(0.5f);
  engine->peakR.store(0.95f);
  paint();
  EXPECT_EQ(pixel(1094 + 80, 42), kColorAccent);   // left bar ends at 1094 + 82.2
  EXPECT_EQ(pixel(1094 + 84, 42), 0xFF222324u);
  EXPECT_EQ(pixel(1094 + 92, 49), kColorRed);      // right bar ends at 1094 + 93.1
  EXPECT_EQ(pixel(1094 + 92, 51), kColorRed);
  EXPECT_NE(pixel(1094 + 92, 52), kColorRed) << "a bar is 4 rows high";
}

TEST_F(FrameTest, RegionsOfTheFrame) {
  paint();
  struct Case {
    float x, y;
    int kind, id;
  };
  const Case cases[] = {
      {820, 15, kRegionButton, 18},  {860, 15, kRegionButton, 3},   {860, 40, kRegionButton, 4},
      {900, 15, kRegionButton, 5},   {900, 40, kRegionButton, 6},   {1050, 15, kRegionButton, 7},
      {1150, 15, kRegionButton, 8},  {20, 80, kRegionTab, 0},       {30, 700, kRegionPitchWheel, 0},
      {70, 700, kRegionModWheel, 0}, {120, 610, kRegionButton, 10}, {120, 640, kRegionButton, 11},
      {600, 700, kRegionKeyboard, 0}, {150, 600, kRegionKeyboard, 0},
      {1190, 780, kRegionResizeGrip, 0}, {1182, 772, kRegionResizeGrip, 0},
      {930, 70, kRegionButton, 9100}, {1100, 70, kRegionButton, 9101},
  };
  for (const Case& k : cases) {
    const HitRegion* r = regionAt(k.x, k.y);
    ASSERT_NE(r, nullptr) << k.x << "," << k.y;
    EXPECT_EQ(r->kind, k.kind) << k.x << "," << k.y;
    EXPECT_EQ(r->id, k.id) << k.x << "," << k.y;
  }
  EXPECT_EQ(regionAt(1188, 700), nullptr) << "the keyboard ends at 1188";
  EXPECT_EQ(regionAt(600, 584), nullptr) << "the gap between the page and the strip";

  // The four tabs sit side by side from x 12, each as wide as its label plus 36, 6 apart.
  float x = 12;
  const char* labels[] = {"LAYERS", "SYNTH LAYER", "MOD & VECTOR", "EFFECTS"};
  for (int t = 0; t < 4; ++t) {
    const float w = measureText(canvas, labels[t], kFaceBold12) + 36;
    const HitRegion* r = regionAt(x + w - 0.5f, 80);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->kind, kRegionTab);
    EXPECT_EQ(r->id, t);
    x += w + 6;
  }
}

TEST_F(FrameTest, SelectedTabAndTheBrowserHidingIt) {
  const float layersMid = 12 + (measureText(canvas, "LAYERS", kFaceBold12) + 36) / 2;
  paint();
  EXPECT_EQ(pixel(static_cast<int>(layersMid), 66), kColorAccent) << "selected: accent outline";
  EXPECT_TRUE(hasRegion(kRegionButton, 9100));

  ui->overlay = kOverlayBrowser;
  paint();
  EXPECT_EQ(pixel(static_cast<int>(layersMid), 66), kColorOutline) << "no tab selected";
  EXPECT_FALSE(hasRegion(kRegionButton, 9100)) << "the right side of the tab row is empty";
  EXPECT_FALSE(hasRegion(kRegionButton, 9101));
  EXPECT_EQ(inkColumns(700, 1200, 66, 93, kColorFrame).first, -1);
  EXPECT_TRUE(hasRegion(kRegionTab, 0)) << "the browser leaves the tabs usable";
}

TEST_F(FrameTest, LayerCountInTagAndCaption) {
  for (int layer = 0; layer < kLayerCount; ++layer) setLayerOn(layer, layer == 0);
  paint();
  // Caption right-aligned at 914 on the tab row; tag at 694 inside the sound box.
  auto caption = inkColumns(tabsEnd(), 914, 72, 88, kColorFrame);
  EXPECT_NEAR(caption.first, 914 - measureText(canvas, "SINGLE: 1 layer active", kFace11), 3);
  Color core = brightest(caption.first, caption.second + 1, 72, 88);
  EXPECT_GT(core & 0xFF, core >> 16 & 0xFF) << "blue-grey";
  auto tag = inkColumns(694, 812, 39, 40, 0xFF0D0D0E);
  EXPECT_EQ(tag.first, 694);
  EXPECT_NEAR(tag.second, 694 + measureText(canvas, "SINGLE", kFace10) + 14 - 1, 1);

  for (int layer = 0; layer < 3; ++layer) setLayerOn(layer, true);
  paint();
  caption = inkColumns(tabsEnd(), 914, 72, 88, kColorFrame);
  EXPECT_NEAR(caption.first, 914 - measureText(canvas, "COMBI: 3 layers active", kFace11), 3);
  core = brightest(caption.first, caption.second + 1, 72, 88);
  EXPECT_GT(core >> 16 & 0xFF, core & 0xFF) << "accent";
  tag = inkColumns(694, 812, 39, 40, 0xFF0D0D0E);
  EXPECT_NEAR(tag.second, 694 + measureText(canvas, "COMBI  3 LAYERS", kFace10) + 14 - 1, 1);
}

TEST_F(FrameTest, LayerGroupButtonsAndLeds) {
  for (int layer = 0; layer < kLayerCount; ++layer) setLayerOn(layer, layer == 4);
  ui->layerGroup = 1;
  paint();
  EXPECT_EQ(pixel(990, 66), kColorOutline) << "group 1-4 not selected";
  EXPECT_EQ(pixel(1120, 66), kColorAccent) << "group 5-8 selected";
  EXPECT_EQ(pixel(1060 + 92, 79), kColorLight) << "layer 5 on";
  EXPECT_EQ(pixel(1060 + 101, 79), 0xFF3F4042u) << "layer 6 off";
  EXPECT_EQ(pixel(926 + 92, 79), 0xFF3F4042u) << "layer 1 off";
}

TEST_F(FrameTest, SynthLayerButtons) {
  for (int layer = 0; layer < kLayerCount; ++layer) {
    setLayerSourceValue(layer, kSourceRom);
    setLayerOn(layer, layer == 4);
  }
  ui->tab = kTabSynthLayer;
  paint();
  auto caption = inkColumns(tabsEnd(), 906, 72, 88, kColorFrame);
  EXPECT_NEAR(caption.first, 906 - measureText(canvas, "ATTACH THE SYNTH TO LAYER:", kFace11), 3);
  Color core = brightest(caption.first, caption.second + 1, 72, 88);
  EXPECT_GT(core >> 16 & 0xFF, 2 * (core >> 8 & 0xFF)) << "red";
  EXPECT_FALSE(hasRegion(kRegionButton, 9100));

  setLayerSourceValue(2, kSourceSynth);
  setLayerSourceValue(6, kSourceSynth);
  ui->synthTarget = 6;
  paint();
  caption = inkColumns(tabsEnd(), 906, 72, 88, kColorFrame);
  EXPECT_NEAR(caption.first, 906 - measureText(canvas, "SYNTH LAYER ON:", kFace11), 3);
  const auto buttonX = [](int j) { return 916 + 34 * j; };
  EXPECT_EQ(pixel(buttonX(6) + 15, 66), kColorLight) << "the edited layer: light 2 px outline";
  EXPECT_EQ(pixel(buttonX(6) + 15, 67), kColorLight);
  EXPECT_EQ(pixel(buttonX(2) + 15, 66), kColorAccent) << "another synth layer";
  EXPECT_EQ(pixel(buttonX(0) + 15, 66), kColorOutline);
  // Status bars under the labels.
  EXPECT_EQ(pixel(buttonX(2) + 10, 87), kColorLight);
  EXPECT_EQ(pixel(buttonX(4) + 10, 87), kColorBlueGrey) << "layer 5 on";
  EXPECT_EQ(pixel(buttonX(7) + 10, 88), 0xFF353638u) << "layer 8 off";
  for (int j = 0; j < kLayerCount; ++j) {
    const HitRegion* r = regionAt(static_cast<float>(buttonX(j) + 15), 80);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->id, 9300 + j);
  }
}

TEST_F(FrameTest, KeyboardKeysAndTheirHeldColours) {
  constexpr Color kWhiteTop = 0xFFECECE8, kWhiteBottom = 0xFFC3C6CC;
  constexpr Color kLitTop = 0xFFF7D3A3, kLitBottom = 0xFFE1A85D;
  constexpr Color kBlackTop = 0xFF323234, kBlackBottom = 0xFF0E0E0F;
  constexpr Color kBlackLitTop = 0xFFC27C36, kBlackLitBottom = 0xFF7B4F22;
  // Column 192 crosses the D key (e = 1) clear of both black keys; 176 crosses C#.
  paint();
  for (int row : {610, 700, 770}) {
    EXPECT_EQ(pixel(192, row), roundRectRow(kWhiteTop, kWhiteBottom, 600, 172, row)) << row;
  }
  EXPECT_EQ(pixel(176, 650), roundRectRow(kBlackTop, kBlackBottom, 600, 103.2f, 650));
  EXPECT_EQ(pixel(176, 720), roundRectRow(kWhiteTop, kWhiteBottom, 600, 172, 720))
      << "below the black key: C";
  // The strip's top edge: a 3-unit brown rule with a 1-unit darker line on top.
  EXPECT_EQ(pixel(600, 600), 0xFF4A3D32u);
  EXPECT_EQ(pixel(600, 602), 0xFF7B4F22u);
  EXPECT_EQ(pixel(600, 586), blendColor(gradientAt(0xFF202121, 0xFF111112, 0.5f / 204), kAccentRgb,
                                        0x46)) << "the strip's accent rule";

  ui->heldNote = 50;                                // D at the default octave (base 48)
  engine->keyDown[49].store(true);                  // C# sounding from the host
  paint();
  EXPECT_EQ(pixel(192, 700), roundRectRow(kLitTop, kLitBottom, 600, 172, 700));
  EXPECT_EQ(pixel(176, 650), roundRectRow(kBlackLitTop, kBlackLitBottom, 600, 103.2f, 650));
  engine->keyDown[49].store(false);
}

// At the top octave the keys above note 127 play nothing and are drawn dark; below them the
// keys keep their colours. Octave 6 starts at note 84: G8 (127) is white key 25.
TEST_F(FrameTest, KeysAboveNote127AreDrawnUnavailable) {
  auto whiteKeyColumn = [](int e) { return static_cast<int>(kKeysX + kWhiteKeyWidth * (e + 0.5f)); };
  auto brightness = [](Color c) { return static_cast<int>((c >> 16) & 0xFF); };
  ui->octave = 6;
  paint();
  EXPECT_GT(brightness(pixel(whiteKeyColumn(25), 740)), 0xB0) << "G8 plays";
  for (int e : {26, 30, 35}) EXPECT_LT(brightness(pixel(whiteKeyColumn(e), 740)), 0x60) << e;
  ui->octave = 3;
  paint();
  for (int e : {26, 30, 35}) EXPECT_GT(brightness(pixel(whiteKeyColumn(e), 740)), 0xB0) << e;
}

// The tab is the instance's: closing and reopening the editor keeps it, another instance
// starts on the layers tab.
TEST_F(FrameTest, TheTabSurvivesClosingTheEditor) {
  ui->tab = kTabEffects;
  ui.reset();
  ui = std::make_unique<EditorUI>(*engine, host);
  EXPECT_EQ(ui->tab, kTabEffects);
  QzEngine other{Session::shared()};
  EXPECT_EQ(EditorUI(other, host).tab, kTabLayers);
}

// A drum kit names the key under the pointer in a label over the strip; a piano names none.
TEST_F(FrameTest, DrumKitKeysAreNamedUnderThePointer) {
  const ParamRegistry& registry = ParamRegistry::instance();
  const auto& keymaps = SoundRom::instance().keymaps();
  int kit = -1;
  for (size_t k = 0; k < keymaps.size() && kit < 0; ++k) {
    if (keymaps[k].name == "Brush Kit") kit = static_cast<int>(k);
  }
  ASSERT_GE(kit, 0);
  auto setPlain = [&](int offset, float v) {
    const int row = layerRow(0, offset);
    engine->setParamNormalized(row, registry.toNormalized(row, v));
  };
  setPlain(kLayerOn, 1);
  setPlain(kLayerSrc, 0);
  setPlain(kLayerKlo, 0);
  setPlain(kLayerKhi, 127);
  setPlain(kLayerXp, 0);
  setPlain(kLayerKm, 0);  // a piano first
  ui->octave = 2;          // the strip starts at note 36: D (38) is the second white key
  const float x = kKeysX + kWhiteKeyWidth * 1.5f, y = 740;
  ui->onMouseMove(x, y, 0);
  EXPECT_EQ(ui->hoverNote, 38);
  EXPECT_EQ(drumNameOf(*ui, 38), "");
  paint();
  const int labelY = 587;
  EXPECT_NE(pixel(static_cast<int>(x), labelY), kColorAccent);

  setPlain(kLayerKm, static_cast<float>(kit));
  EXPECT_EQ(drumNameOf(*ui, 38), "Acoustic Snare");
  EXPECT_EQ(drumNameOf(*ui, 20), "") << "below the kit's keys";
  paint();
  EXPECT_EQ(pixel(static_cast<int>(x), labelY), kColorAccent) << "the label's outline";
  ui->onMouseMove(600, 300, 0);  // off the strip: no label
  EXPECT_EQ(ui->hoverNote, -1);
  paint();
  EXPECT_NE(pixel(static_cast<int>(x), labelY), kColorAccent);
}

TEST_F(FrameTest, WheelThumbsFollowTheirPositions) {
  // Thumb top = 614 + (0.5 − 0.5·pitch)·122; mod: 614 + (1 − mod)·122. Column 33 is the
  // pitch wheel's middle, 75 the mod wheel's.
  ui->pitchWheel = 1.0f;
  ui->modWheel = 0.0f;
  paint();
  EXPECT_EQ(pixel(33, 616), roundRectRow(kColorLight, 0xFFA57331, 614, 12, 616));
  EXPECT_EQ(pixel(75, 738), roundRectRow(kColorLight, 0xFFA57331, 736, 12, 738));
  EXPECT_EQ(pixel(75, 700), 0xFF0B0C0Cu) << "the slot between ridges";
  ui->pitchWheel = 0.0f;
  paint();
  EXPECT_EQ(pixel(33, 678), roundRectRow(kColorLight, 0xFFA57331, 675, 12, 678));
}

TEST_F(FrameTest, ResizeGripLines) {
  paint();
  // Lines from (1197, 790 − k) to (1200 − k, 787); pixels whose centre lies on a line get
  // the grip colour at full coverage (alpha 0xAA) over the strip's background of that row.
  struct Case {
    int x, y;
  };
  const Case onLines[] = {{1196, 785}, {1192, 781}, {1194, 779}, {1193, 784}};
  for (const Case& k : onLines) {
    EXPECT_EQ(pixel(k.x, k.y), blendColor(pixel(1170, k.y), kAccentRgb, 0xAA)) << k.x << "," << k.y;
  }
  EXPECT_EQ(pixel(1199, 789), pixel(1170, 789)) << "the corner itself stays clear";
}

// The reported fault: edits vanished with nothing to show the program was edited. An edit from
// the editor marks the sound box until the program is saved or another one is loaded; host
// automation does not mark it.
TEST_F(FrameTest, EditedProgramIsMarkedUntilSavedOrLeft) {
  engine->selectProgram(2);
  paint();
  const std::vector<Color> clean = soundBox();
  const int cutoff = layerRow(0, kLayerCut);
  engine->setParamNormalized(cutoff, 0.2f);  // as host automation does
  EXPECT_FALSE(engine->programEdited.load());

  ui->setParamFromUi(cutoff, 0.3f);  // any editor edit goes through here
  EXPECT_TRUE(engine->programEdited.load());
  paint();
  EXPECT_NE(soundBox(), clean);
  ui->runAction(kActionNext);
  EXPECT_FALSE(engine->programEdited.load());
  ui->runAction(kActionPrevious);  // back: the same picture as before the edit
  paint();
  EXPECT_EQ(soundBox(), clean);

  ui->setParamFromUi(cutoff, 0.4f);
  const std::string state = engine->saveState();
  ui->runAction(kActionSave);  // under a new name
  ui->entryText = "Marked Then Saved";
  ui->onKey(13);
  EXPECT_FALSE(engine->programEdited.load());
  ui->setParamFromUi(cutoff, 0.5f);
  ASSERT_TRUE(engine->loadState(state));
  EXPECT_FALSE(engine->programEdited.load());
  ui->setParamFromUi(cutoff, 0.6f);
  ASSERT_TRUE(engine->selectProgramOnAudioThread(5));  // a MIDI program change
  EXPECT_FALSE(engine->programEdited.load());
}

TEST_F(FrameTest, FavouriteStar) {
  const std::string key = favouriteKey(ProgramLibrary::instance().name(0));
  engine->selectProgram(0);
  ASSERT_FALSE(Favourites::instance().isFavourite(key));
  paint();
  Color core = brightest(812, 833, 13, 33);
  EXPECT_GE(core & 0xFF, core >> 16 & 0xFF) << "☆ in grey";
  Favourites::instance().toggleFavourite(key);
  paint();
  core = brightest(812, 833, 13, 33);
  EXPECT_EQ(core, kColorLight) << "★ in light accent";
  Favourites::instance().toggleFavourite(key);
}

TEST_F(FrameTest, ModalOverlaysReplaceAllRegions) {
  for (int overlay : {kOverlayOptions, kOverlayAbout, kOverlayEntry}) {
    ui->overlay = overlay;
    paint();
    for (const HitRegion& r : ui->regions) {
      EXPECT_NE(r.kind, kRegionKeyboard) << overlay;
      EXPECT_NE(r.kind, kRegionTab) << overlay;
      EXPECT_NE(r.kind, kRegionResizeGrip) << overlay;
    }
  }
}

TEST_F(FrameTest, NativeTextFieldFollowsTheDialogAndTheSearch) {
  ui->entryText = "Warm Pad";
  ui->overlay = kOverlayEntry;
  ui->textFieldRect[0] = 406, ui->textFieldRect[1] = 268;
  ui->textFieldRect[2] = 388, ui->textFieldRect[3] = 22;
  paint();
  paint();  // shown once, not again while it stays
  ASSERT_EQ(host.textFieldCalls.size(), 1u);
  EXPECT_TRUE(host.textFieldCalls[0].show);
  EXPECT_EQ(host.textFieldCalls[0].text, "Warm Pad");
  EXPECT_EQ(host.textFieldCalls[0].x, 406);
  EXPECT_EQ(ui->textFieldMode, 2);

  ui->overlay = kOverlayBrowser;
  ui->searchText = "pad";
  ui->searchActive = true;
  paint();
  ASSERT_EQ(host.textFieldCalls.size(), 2u);
  EXPECT_TRUE(host.textFieldCalls[1].show);
  EXPECT_EQ(host.textFieldCalls[1].text, "pad");
  EXPECT_EQ(ui->textFieldMode, 1);

  ui->searchActive = false;
  paint();
  paint();
  ASSERT_EQ(host.textFieldCalls.size(), 3u);
  EXPECT_FALSE(host.textFieldCalls[2].show);
  EXPECT_EQ(ui->textFieldMode, 0);
}

}  // namespace
}  // namespace velkor::test
