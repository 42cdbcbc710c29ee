// The registry's table shape and its conversions between real and normalized values.
#include "params/param_registry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>

namespace velkor {
namespace {

const ParamRegistry& reg() { return ParamRegistry::instance(); }
// row() maps a key to its index in the shared registry, or -1 when no row has that key, as the
// first test expects.
int row(const char* key) { return reg().indexOfKey(key); }

// Lookup is exact, so a different case, a surrounding space, a layer digit outside 1…8 or a
// partial suffix each give -1. The expected rows trace the layout: 36 whole rows (vol at 0,
// arpswing at 35), then eight layer blocks of 33 rows from 36 (l1cut = 36 + 15; l8lpe = 36 + 8·33
// − 1 = 299), then eight synth blocks of 42 rows from 300 (l5stype = 300 + 4·42 = 468), then
// effect rows 636…657.
TEST(ParamRegistry, KeysLocateTheirRows) {
  const struct {
    const char* key;
    int row;
  } cases[] = {{"vol", 0},      {"arpswing", 35}, {"l1on", 36},  {"l1cut", 51},
               {"l8lpe", 299},  {"l1stype", 300}, {"l5stype", 468}, {"l8sfr", 635},
               {"fx1t", 636},   {"rvm", 651},     {"wid", 657},
               {"VOL", -1},     {"", -1},         {" vol", -1},  {"vol ", -1},
               {"l9on", -1},    {"l0cut", -1},    {"l1s", -1}};
  for (const auto& c : cases) EXPECT_EQ(reg().indexOfKey(c.key), c.row) << c.key;
}

// Invariants every row of the table must satisfy; a transcription slip in the constant data
// shows up here.
TEST(ParamRegistry, EveryRowIsWellFormed) {
  // 658 = 36 + 8·33 + 8·42 + 22, the layout traced in the key test.
  ASSERT_EQ(reg().count(), 658);
  const std::set<std::string> units = {"", "%", "s", "Hz", "st", "ct", "dB", "key"};
  std::set<std::string> keys;
  for (int r = 0; r < kParamCount; ++r) {
    const ParamInfo& p = reg().info(r);
    SCOPED_TRACE(p.key);
    // set::insert reports false in .second for a key already seen, so a repeated key fails even
    // though indexOfKey could return only one of its rows.
    EXPECT_TRUE(keys.insert(p.key).second) << "duplicate key";
    EXPECT_EQ(reg().indexOfKey(p.key), r);
    EXPECT_FALSE(p.name.empty());
    EXPECT_FALSE(p.label.empty());
    EXPECT_TRUE(units.count(p.unit));
    EXPECT_LT(p.min, p.max);
    EXPECT_GE(p.defaultValue, p.min);
    EXPECT_LE(p.defaultValue, p.max);
    // The cutoff case below interpolates geometrically (20 · 1000^0.5 at n = 0.5), and that curve
    // has no meaning for a zero or negative bound.
    if (p.kind == ParamKind::Exponential) {
      EXPECT_GT(p.min, 0.0f);
    }
    if (p.kind == ParamKind::List) {
      EXPECT_EQ(p.min, 0.0f);
      // List items are indexed from 0 to max, so N items need max = N − 1; fx1t, for example, has
      // items up to index 10 and 10 steps.
      EXPECT_EQ(p.items.size(), static_cast<size_t>(p.max) + 1);
      EXPECT_EQ(p.unit, "");
    } else {
      EXPECT_TRUE(p.items.empty());
    }
    // Stepped rows need whole bounds and defaults, or the exact round trip checked below could not
    // hold.
    if (p.kind == ParamKind::Integer || p.kind == ParamKind::List) {
      EXPECT_EQ(p.min, std::floor(p.min));
      EXPECT_EQ(p.max, std::floor(p.max));
      EXPECT_EQ(p.defaultValue, std::floor(p.defaultValue));
    }
  }
}

TEST(ParamRegistry, LayerRowsAreComposedFromLayerNumberAndSuffix) {
  const struct {
    const char* key;
    const char* name;
    const char* label;
  } cases[] = {{"l1on", "Layer 1 On", "ON"},
               {"l3cut", "Layer 3 Cutoff", "CUTOFF"},
               {"l8lpe", "Layer 8 WAV Loop End", "LOOP END"},
               {"l5stype", "Layer 5 Synth Type", "TYPE"},
               {"l2scut", "Layer 2 Synth Cutoff", "CUTOFF"},
               {"l8sfr", "Layer 8 Synth Filter/Mod Release", "RELEASE"},
               {"lfo1mw", "ModWheel > Vibrato", "MW VIB"},
               {"fx1c", "FX1 Feedback/Color", "COLOR"}};
  for (const auto& c : cases) {
    const ParamInfo& p = reg().info(row(c.key));
    EXPECT_EQ(p.name, c.name);
    EXPECT_EQ(p.label, c.label);
  }
  // Every layer block and synth block carries the same rows as layer 1's, apart from the
  // layer number and the default of "on".
  for (int layer = 1; layer < kLayerCount; ++layer) {
    // layerRow(0, j) is layer 1's row, and substr(2) drops the "lN" prefix, so l1cut and l5cut
    // must both reduce to "cut".
    for (int j = 0; j < kLayerBlockSize; ++j) {
      const ParamInfo& a = reg().info(layerRow(0, j));
      const ParamInfo& b = reg().info(layerRow(layer, j));
      EXPECT_EQ(a.key.substr(2), b.key.substr(2));
      EXPECT_EQ(a.label, b.label);
      EXPECT_EQ(a.kind, b.kind);
      EXPECT_EQ(a.min, b.min);
      EXPECT_EQ(a.max, b.max);
      // Only layer 1 starts switched on (1 against 0 for the others), so kLayerOn is the one row
      // whose default may differ.
      if (j != kLayerOn) {
        EXPECT_EQ(a.defaultValue, b.defaultValue) << b.key;
      }
    }
    for (int j = 0; j < kSynthBlockSize; ++j) {
      const ParamInfo& a = reg().info(synthRow(0, j));
      const ParamInfo& b = reg().info(synthRow(layer, j));
      EXPECT_EQ(a.key.substr(2), b.key.substr(2));
      EXPECT_EQ(a.defaultValue, b.defaultValue) << b.key;
    }
  }
  EXPECT_EQ(reg().info(row("vcurve")).items[1], "Normal");
  EXPECT_EQ(reg().info(row("fx1t")).items[10], "Widener");
  EXPECT_EQ(reg().info(row("fx2s")).items[2], "1/4.");
}

// Worked values: bup has 24 steps from 0, so 0.5 gives 12. poly's 0…2 span gives 0.74·2 = 1.48,
// which rounds to 1, and 0.76·2 = 1.52, which rounds to 2. l1xp at 0.5 is the middle of −36…36,
// which is 0. n = 0 gives the minimum (arpoct 1, glide 0.001) and n = 1 the maximum.
TEST(ParamRegistry, FromNormalizedSpotValues) {
  const struct {
    const char* key;
    float n;
    float expected;
  } cases[] = {{"bup", 0.5f, 12.0f},      {"poly", 0.74f, 1.0f},  {"poly", 0.76f, 2.0f},
               {"vol", 0.25f, 0.25f},     {"l1pan", 0.25f, -0.5f}, {"l1km", 1.0f, 511.0f},
               {"arpoct", 0.0f, 1.0f},    {"l1xp", 0.5f, 0.0f},   {"eqmf", 1.0f, 6000.0f},
               {"l1cut", 1.0f, 20000.0f}, {"glide", 0.0f, 0.001f}};
  for (const auto& c : cases) {
    EXPECT_FLOAT_EQ(reg().fromNormalized(row(c.key), c.n), c.expected) << c.key << " " << c.n;
  }
  // The geometric mean of 20 and 20000 is 20·√1000 ≈ 632.456 Hz, and toNormalized maps that value
  // back to 0.5.
  EXPECT_NEAR(reg().fromNormalized(row("l1cut"), 0.5f), 20.0 * std::sqrt(1000.0), 1e-3);
  EXPECT_FLOAT_EQ(reg().toNormalized(row("l1cut"), 20000.0f), 1.0f);
  EXPECT_NEAR(reg().toNormalized(row("l1cut"), 632.456f), 0.5f, 1e-6);
}

// Half-up sends −2.5 to −2, where std::round, which rounds halves away from zero, would give −3.
TEST(ParamRegistry, IntegerRowsRoundHalfUpAlsoBelowZero) {
  // Find the normalized value at which Transpose (−36…36) computes exactly −2.5.
  const int xp = row("l1xp");
  float n = 33.5f / 72.0f;
  // The first guess can miss −2.5 by float rounding, so n moves up one representable value at a
  // time, at most 64 times; the ASSERT stops the test if no such n turns up.
  for (int i = 0; i < 64 && 72.0f * n - 36.0f != -2.5f; ++i) n = std::nextafter(n, 1.0f);
  ASSERT_EQ(72.0f * n - 36.0f, -2.5f);
  EXPECT_EQ(reg().fromNormalized(xp, n), -2.0f);
}

// Normalized input below 0 or NaN gives min, and input above 1 gives max; real input beyond a
// bound, NaN or +infinity saturates to 0 or 1.
TEST(ParamRegistry, ValuesOutsideTheRangeClampForEveryRow) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (int r = 0; r < kParamCount; ++r) {
    const ParamInfo& p = reg().info(r);
    SCOPED_TRACE(p.key);
    EXPECT_EQ(reg().fromNormalized(r, -0.3f), p.min);
    EXPECT_EQ(reg().fromNormalized(r, 1.7f), p.max);
    EXPECT_EQ(reg().fromNormalized(r, nan), p.min);
    EXPECT_EQ(reg().toNormalized(r, p.min - 1000.0f), 0.0f);
    EXPECT_EQ(reg().toNormalized(r, p.max + 1000.0f), 1.0f);
    EXPECT_EQ(reg().toNormalized(r, nan), 0.0f);
    EXPECT_EQ(reg().toNormalized(r, std::numeric_limits<float>::infinity()), 1.0f);
  }
}

// Every step of every Integer and List row survives real → normalized → real exactly, and a
// List item k of N sits at k / (N − 1).
TEST(ParamRegistry, SteppedRowsRoundTripEveryStep) {
  for (int r = 0; r < kParamCount; ++r) {
    const ParamInfo& p = reg().info(r);
    if (p.kind != ParamKind::Integer && p.kind != ParamKind::List) continue;
    const int steps = reg().stepCount(r);
    // For stepped rows stepCount equals max − min, e.g. 72 for Transpose's −36…36.
    ASSERT_EQ(steps, static_cast<int>(p.max - p.min)) << p.key;
    for (int k = 0; k <= steps; ++k) {
      const float value = p.min + static_cast<float>(k);
      const float n = reg().toNormalized(r, value);
      ASSERT_EQ(reg().fromNormalized(r, n), value) << p.key;
      if (p.kind == ParamKind::List) {
        ASSERT_FLOAT_EQ(n, k / static_cast<float>(steps));
      }
    }
  }
}

TEST(ParamRegistry, StepCountsAndDefaults) {
  EXPECT_EQ(reg().stepCount(row("l1km")), 511);
  EXPECT_EQ(reg().stepCount(row("fx1t")), 10);
  EXPECT_EQ(reg().stepCount(row("l1xp")), 72);
  EXPECT_EQ(reg().stepCount(row("vol")), 0);
  EXPECT_EQ(reg().stepCount(row("l1cut")), 0);

  EXPECT_FLOAT_EQ(reg().defaultNormalized(row("wid")), 0.55f);
  EXPECT_FLOAT_EQ(reg().defaultNormalized(row("vol")), 0.78f);
  EXPECT_EQ(reg().defaultNormalized(row("l1on")), 1.0f);
  for (int layer = 2; layer <= 8; ++layer) {
    const std::string key = {'l', static_cast<char>('0' + layer), 'o', 'n'};
    EXPECT_EQ(reg().defaultNormalized(reg().indexOfKey(key)), 0.0f);
  }
  EXPECT_EQ(reg().defaultNormalized(row("l1cut")), 1.0f);
  // The tolerance is relative (1e-5 of the default) for defaults of magnitude above 1, and an
  // absolute 1e-5 below that.
  for (int r = 0; r < kParamCount; ++r) {
    EXPECT_NEAR(reg().fromNormalized(r, reg().defaultNormalized(r)), reg().info(r).defaultValue,
                1e-5f * std::max(1.0f, std::fabs(reg().info(r).defaultValue)))
        << reg().info(r).key;
  }
}

// Indices below 0, at kParamCount or far beyond return an empty row and zero from every
// conversion.
TEST(ParamRegistry, RowsOutsideTheTableAreHarmless) {
  for (int r : {-1, kParamCount, 100000}) {
    EXPECT_TRUE(reg().info(r).key.empty());
    EXPECT_EQ(reg().fromNormalized(r, 0.5f), 0.0f);
    EXPECT_EQ(reg().toNormalized(r, 0.5f), 0.0f);
    EXPECT_EQ(reg().stepCount(r), 0);
    EXPECT_EQ(reg().defaultNormalized(r), 0.0f);
  }
}

}  // namespace
}  // namespace velkor
