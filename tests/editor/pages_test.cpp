// The four tab pages: every knob, list field and toggle a page draws is bound to the row its
// layout names, a wheel step or click on it changes exactly that row, and the activity rules
// dim what a switched-off layer, filter, effect or arpeggiator does not use.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "editor/controls.h"
#include "editor/tab_pages.h"
#include "library/program_record.h"
#include "params/param_registry.h"
#include "tests/editor/editor_fixture.h"

namespace velkor::test {
namespace {

// Button code passed to onMouseDown as a left click when the binding test presses a toggle.
constexpr int kLeft = 1;

// A control's region kind paired with the row it drives. operator< orders by kind, then row, so
// bounds can sit in a multiset where a row drawn twice is kept twice and a duplicate makes the
// comparison fail.
struct Bound {
  int kind;
  int row;
  bool operator<(const Bound& o) const { return kind != o.kind ? kind < o.kind : row < o.row; }
  bool operator==(const Bound& o) const { return kind == o.kind && row == o.row; }
};
// Lets gtest print both multisets when EXPECT_EQ on bindings fails.
std::ostream& operator<<(std::ostream& os, const Bound& b) {
  return os << "{kind " << b.kind << ", row " << b.row << "}";
}

class PagesTest : public EditorFixture {
 protected:
  // Every test starts from a default-constructed ProgramRecord, so the rows it does not set hold
  // their default values.
  PagesTest() { engine->replaceProgram(ProgramRecord{}); }

  // The engine stores normalized values, so the registry converts the plain value for that row
  // first.
  void setPlain(int row, float plain) {
    engine->setParamNormalized(row, ParamRegistry::instance().toNormalized(row, plain));
  }
  // The controls of the page's last paint: knobs, list fields, toggles and buttons.
  std::vector<HitRegion> controls() const {
    std::vector<HitRegion> out;
    for (const HitRegion& r : ui->regions) {
      // Both bounds are inclusive, so a region starting at exactly y 96 or y 600 still counts as a
      // page control.
      if (r.y < 96 || r.y > 600) continue;  // the frame's own regions lie above and below
      if (r.kind == kRegionKnob || r.kind == kRegionListField || r.kind == kRegionToggle ||
          r.kind == kRegionButton) {
        out.push_back(r);
      }
    }
    return out;
  }
  // One entry per drawn control, buttons included, keyed by kind and id. A multiset is used so
  // that an extra or repeated control shows up as a count mismatch.
  std::multiset<Bound> bindings() const {
    std::multiset<Bound> out;
    for (const HitRegion& r : controls()) out.insert({r.kind, r.id});
    return out;
  }
  // The normalized value of every row, indexed by row, for the before-and-after comparison.
  std::vector<float> values() const {
    std::vector<float> v(kParamCount);
    for (int row = 0; row < kParamCount; ++row) v[row] = engine->getParamNormalized(row);
    return v;
  }
  // Exact-colour pixels of an active control's arc or pointer inside a logical rectangle.
  int brightPixels(float x, float y, float w, float h) const {
    int n = 0;
    const float s = canvas.scale;
    // Logical coordinates are scaled and truncated to device pixels. At scale 2, x 10.5 and w 20
    // scan px 21 through 60.
    for (int py = int(y * s); py < int((y + h) * s); ++py) {
      for (int px = int(x * s); px < int((x + w) * s); ++px) {
        const Color c = pixel(px, py);
        // Only exact matches count, and the bool adds as 0 or 1.
        n += c == kColorAccent || c == kColorLight;
      }
    }
    return n;
  }
  const HitRegion& regionOf(int kind, int row) const {
    for (const HitRegion& r : ui->regions) {
      if (r.kind == kind && r.id == row) return r;
    }
    // The failure is non-fatal, so the test goes on and scans a default-constructed static region
    // instead.
    ADD_FAILURE() << "no region of kind " << kind << " for row " << row;
    static HitRegion none;
    return none;
  }
  bool knobActive(int row) {
    const HitRegion& r = regionOf(kRegionKnob, row);
    // A knob counts as active when at least one accent or light pixel lies inside its region.
    return brightPixels(r.x, r.y, r.w, r.h) > 0;
  }
};

// The layer column's controls as the layout names them, by the layer's source.
void addLayerColumn(std::multiset<Bound>& out, int layer, int source) {
  // Offsets are relative to the layer's first row. Every source gets the on toggle, the list field
  // at e+1 and eight knobs. WAV adds a toggle and four knobs, ROM adds four knobs, and the synth
  // source adds two knobs plus button 9200 + layer.
  const int e = layerRow(layer, 0);
  auto add = [&](int kind, int row) { out.insert({kind, row}); };
  add(kRegionToggle, e);
  add(kRegionListField, e + 1);
  for (int j : {2, 3, 4, 5, 11, 7, 8, 13}) add(kRegionKnob, e + j);
  if (source == kSourceWav) {
    add(kRegionToggle, e + 30);
    for (int j : {29, 31, 32, 12}) add(kRegionKnob, e + j);
  } else if (source == kSourceRom) {
    for (int j : {6, 9, 10, 12}) add(kRegionKnob, e + j);
  } else {
    for (int j : {9, 10}) add(kRegionKnob, e + j);
    add(kRegionButton, 9200 + layer);
  }
  // ROM and WAV columns also get the list field at e+14 and the thirteen knobs e+15 through e+27.
  if (source != kSourceSynth) {
    add(kRegionListField, e + 14);
    for (int j = 15; j <= 27; ++j) add(kRegionKnob, e + j);
  }
}

std::multiset<Bound> synthPageBindings(int layer, bool attached) {
  std::multiset<Bound> out;
  // e indexes the layer's rows and d indexes its synth rows. The toggle and button 9400 + layer
  // appear only when the page is attached to a layer.
  const int e = layerRow(layer, 0), d = synthRow(layer, 0);
  auto add = [&](int kind, int row) { out.insert({kind, row}); };
  if (attached) {
    add(kRegionToggle, e);
    add(kRegionButton, 9400 + layer);
  }
  for (int j : {2, 3, 4, 5, 11, 7, 8}) add(kRegionKnob, e + j);
  for (int j : {24, 25, 26}) add(kRegionKnob, d + j);
  for (int j : {0, 1, 3, 9, 10, 14, 15, 16, 17, 18, 27}) add(kRegionListField, d + j);
  for (int j : {2, 4, 5, 6, 7, 8, 11, 12, 13, 19, 20, 21, 22, 23}) add(kRegionKnob, d + j);
  for (int j = 28; j <= 41; ++j) add(kRegionKnob, d + j);
  return out;
}

std::multiset<Bound> modVectorBindings() {
  std::multiset<Bound> out;
  for (int row : {13, 20, 1, 5, 30, 31}) out.insert({kRegionListField, row});
  for (int row : {29, 34, 8}) out.insert({kRegionToggle, row});
  // Rows 0 to 35 are all knobs except the nine rows listed above as list fields or toggles, which
  // leaves 27 knobs.
  for (int row = 0; row <= 35; ++row) {
    if (row == 1 || row == 5 || row == 8 || row == 13 || row == 20 || row == 29 || row == 30 ||
        row == 31 || row == 34) {
      continue;
    }
    out.insert({kRegionKnob, row});
  }
  return out;
}

std::multiset<Bound> effectsBindings() {
  std::multiset<Bound> out;
  for (int row : {636, 641, 643, 647}) out.insert({kRegionListField, row});
  // Row 636 is only a list field. That leaves 18 knobs among rows 637 to 657.
  for (int row = 637; row <= 657; ++row) {
    if (row != 641 && row != 643 && row != 647) out.insert({kRegionKnob, row});
  }
  return out;
}

struct PageCase {
  const char* name;
  int tab;
  int layerGroup;
  // setup runs after the reset. expected is called only after setup and paint, so the lambdas can
  // read the layer indices captured by reference.
  std::function<void()> setup;
  std::function<std::multiset<Bound>()> expected;
};

TEST_F(PagesTest, EveryControlIsBoundToItsRowAndAWheelStepChangesOnlyThatRow) {
  // Zero-based indices of layers 2 and 6.
  const int layer2 = 1, layer6 = 5;
  const PageCase cases[] = {
      {"layers 1-4, Init", kTabLayers, 0, [] {},
       [] {
         std::multiset<Bound> s;
         for (int l = 0; l < 4; ++l) addLayerColumn(s, l, kSourceRom);
         return s;
       }},
      {"layers 1-4, WAV and synth sources", kTabLayers, 0,
       [&] {
         setPlain(layerSourceRow(layer2), kSourceWav);
         setPlain(layerSourceRow(3), kSourceSynth);
       },
       [&] {
         std::multiset<Bound> s;
         addLayerColumn(s, 0, kSourceRom);
         addLayerColumn(s, layer2, kSourceWav);
         addLayerColumn(s, 2, kSourceRom);
         addLayerColumn(s, 3, kSourceSynth);
         return s;
       }},
      {"layers 5-8", kTabLayers, 1, [&] { setPlain(layerSourceRow(layer6), kSourceSynth); },
       [&] {
         std::multiset<Bound> s;
         for (int l = 4; l < 8; ++l) addLayerColumn(s, l, l == layer6 ? kSourceSynth : kSourceRom);
         return s;
       }},
      {"synth layer, not attached", kTabSynthLayer, 0, [] {},
       [] { return synthPageBindings(0, false); }},
      {"synth layer on layer 6", kTabSynthLayer, 0,
       [&] {
         setPlain(layerRow(layer6, 0), 1);
         setPlain(layerSourceRow(layer6), kSourceSynth);
       },
       [&] { return synthPageBindings(layer6, true); }},
      {"mod & vector", kTabModVector, 0, [] {}, modVectorBindings},
      {"effects", kTabEffects, 0, [] {}, effectsBindings},
  };

  for (const PageCase& pc : cases) {
    SCOPED_TRACE(pc.name);
    engine->replaceProgram(ProgramRecord{});
    pc.setup();
    // Snapshot after setup, so each control's check below starts from the same program.
    const ProgramRecord start = engine->copyProgram();
    ui->tab = pc.tab;
    ui->layerGroup = pc.layerGroup;
    // Judging by the expected sets, with -1 the page shows layer 0 unattached when no layer uses
    // the synth source, and layer 6 attached once it is on as a synth layer.
    ui->synthTarget = -1;
    paint();
    EXPECT_EQ(bindings(), pc.expected());

    for (const HitRegion& r : controls()) {
      // Buttons carry ids such as 9200 + layer rather than rows, so no row value is checked for
      // them.
      if (r.kind == kRegionButton) continue;
      SCOPED_TRACE(::testing::Message() << "kind " << r.kind << " row " << r.id);
      // The previous control changed one row. Restoring and repainting keeps each check
      // independent and the regions current.
      engine->replaceProgram(start);
      paint();
      const std::vector<float> before = values();
      const float cx = r.x + r.w / 2, cy = r.y + r.h / 2;
      if (r.kind == kRegionToggle) {
        ui->onMouseDown(cx, cy, kLeft, 0, false);
        ui->onMouseUp();
      } else {
        // A row already at the top, 0.999 or above, is stepped down. Every other row is stepped
        // up, so the step always has room to change the value.
        ui->onWheel(cx, cy, before[r.id] >= 0.999f ? -1.0f : 1.0f, 0);
      }
      const std::vector<float> after = values();
      for (int row = 0; row < kParamCount; ++row) {
        if (row == r.id) {
          EXPECT_NE(after[row], before[row]);
        } else {
          // Exact float equality: any side effect on another row, however small, fails.
          EXPECT_EQ(after[row], before[row]) << "row " << row << " changed too";
        }
      }
    }
  }
}

TEST_F(PagesTest, SwitchedOffLayersFiltersAndEffectsDrawTheirControlsInactive) {
  // First row of layer 1. The rows below are offsets from it.
  const int e = layerRow(0, 0);
  struct Case {
    const char* name;
    int tab;
    std::vector<std::pair<int, float>> plain;  // row, plain value
    int row;
    bool active;
  };
  const Case cases[] = {
      {"layer on: level", kTabLayers, {{e, 1}}, e + kLayerLev, true},
      {"layer off: level", kTabLayers, {{e, 0}}, e + kLayerLev, false},
      {"filter on: resonance", kTabLayers, {{e, 1}, {e + kLayerFt, 1}, {e + kLayerRes, 0.5f}},
       e + kLayerRes, true},
      {"filter off: resonance", kTabLayers, {{e, 1}, {e + kLayerFt, 0}, {e + kLayerRes, 0.5f}},
       e + kLayerRes, false},
      {"WAV loop off: loop start", kTabLayers,
       {{e, 1}, {e + kLayerSrc, kSourceWav}, {e + kLayerLoop, 0}, {e + kLayerLps, 0.5f}},
       e + kLayerLps, false},
      {"WAV loop on: loop start", kTabLayers,
       {{e, 1}, {e + kLayerSrc, kSourceWav}, {e + kLayerLoop, 1}, {e + kLayerLps, 0.5f}},
       e + kLayerLps, true},
      {"ensemble: third knob", kTabEffects, {{636, 2}, {639, 0.5f}}, 639, false},
      {"ensemble: mix", kTabEffects, {{636, 2}, {640, 0.5f}}, 640, true},
      {"tremolo: mix", kTabEffects, {{636, 6}, {640, 0.5f}}, 640, false},
      {"synced stereo delay: time", kTabEffects, {{641, 1}, {643, 3}}, 642, false},
      {"synced stereo delay: feedback", kTabEffects, {{641, 1}, {643, 3}}, 644, true},
      {"delay off: feedback", kTabEffects, {{641, 0}}, 644, false},
      {"reverb off: size", kTabEffects, {{647, 0}}, 648, false},
      {"arpeggiator off: gate", kTabModVector, {{kRowArpOn, 0}}, kRowArpGate, false},
      {"arpeggiator on: gate", kTabModVector, {{kRowArpOn, 1}}, kRowArpGate, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    engine->replaceProgram(ProgramRecord{});
    // Values are applied in the listed order on a fresh default program.
    for (auto [row, value] : k.plain) setPlain(row, value);
    ui->tab = k.tab;
    // brightPixels multiplies by the canvas scale, so the logical region maps onto the scale-2
    // paint.
    paint(2.0f);
    EXPECT_EQ(knobActive(k.row), k.active);
  }
}

TEST_F(PagesTest, VectorCornerCaptionsShowOnlyWithTheVectorMixOnAndOnlyForLayers1To4) {
  // The caption sits right-aligned on the source caption's line, under the header.
  auto captionPixels = [&](int column) {
    std::vector<Color> out;
    // For column 0, h is 300, so x runs from 194 to 289. For column 3, h is 1191, so x runs from
    // 1085 to 1180. Rows 128 to 139 are scanned in each case.
    const float h = 12 + 297.0f * column + 288;
    for (int y = 128; y < 140; ++y) {
      for (int x = int(h - 106); x < int(h - 10); ++x) out.push_back(pixel(x, y));
    }
    return out;
  };
  for (int group : {0, 1}) {
    ui->tab = kTabLayers;
    ui->layerGroup = group;
    // Each group is painted first with the vector mix off, as a baseline per column.
    setPlain(kRowVecOn, 0);
    paint();
    std::vector<std::vector<Color>> off;
    for (int column = 0; column < 4; ++column) off.push_back(captionPixels(column));
    setPlain(kRowVecOn, 1);
    paint();
    for (int column = 0; column < 4; ++column) {
      // Group 0 must change in every column once the mix is on. Group 1 must stay pixel-identical.
      EXPECT_EQ(captionPixels(column) != off[column], group == 0) << "group " << group << " column " << column;
    }
  }
}

TEST_F(PagesTest, AlgorithmDiagramHighlightsTheCarriers) {
  // Zero-based carrier operators for algorithms 1 to 8. Algorithms 1 to 4 expect only operator 0,
  // and algorithm 8 expects all four.
  const std::vector<int> expected[8] = {{0}, {0}, {0}, {0}, {0, 2}, {0, 1, 2}, {0, 1, 2}, {0, 1, 2, 3}};
  for (int a = 1; a <= 8; ++a) {
    std::vector<int> carriers;
    for (int op = 0; op < 4; ++op) {
      if (algorithmOperatorIsCarrier(a, op)) carriers.push_back(op);
    }
    EXPECT_EQ(carriers, expected[a - 1]) << "algorithm " << a;
  }
}

TEST_F(PagesTest, VectorOrbitFollowsTheLfoDepth) {
  ui->tab = kTabModVector;
  setPlain(kRowVecOn, 1);
  setPlain(kRowVecX, 0.5f);
  setPlain(kRowVecY, 0.5f);
  // A point on the orbit of depth 0.5 (radius 72.5) to the lower right of the dot at
  // (983, 293), clear of the grid lines.
  auto orbitPixel = [&] { return pixel(983 + 70, 293 + 19); };
  // The offset (70, 19) lies sqrt(70² + 19²) ≈ 72.5 from the dot, on the depth-0.5 orbit. Depth
  // 0.005 gives the near-zero baseline colour at that pixel.
  setPlain(kRowVecLd, 0.005f);
  paint();
  const Color none = orbitPixel();
  setPlain(kRowVecLd, 0.5f);
  paint();
  // Only a change of colour is required, not any particular colour.
  EXPECT_NE(orbitPixel(), none);
}

TEST_F(PagesTest, EveryPageDrawsAtBothScalesWithinTheCanvas) {
  // Regions are in logical units, since brightPixels scales them, so the same 1200 by 600 bounds
  // apply at every scale tried.
  for (float scale : {0.5f, 1.0f, 2.0f, 3.0f}) {
    for (int tab = 0; tab < 4; ++tab) {
      ui->tab = tab;
      paint(scale);
      for (const HitRegion& r : controls()) {
        EXPECT_GE(r.x, 0);
        EXPECT_LE(r.x + r.w, 1200);
        EXPECT_LE(r.y + r.h, 600) << "tab " << tab << " kind " << r.kind << " row " << r.id;
      }
    }
  }
}

}  // namespace
}  // namespace velkor::test
