// Display text, typed-value parsing and step snapping.
#include "params/param_display.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <limits>
#include <string>

#include "params/param_registry.h"

namespace velkor {
namespace {

// Every test reads the same registry instance, so row indices and ranges agree with what the
// display functions use.
const ParamRegistry& reg() { return ParamRegistry::instance(); }
// The tests below assume each key names an existing row; the index goes straight into the display
// and parsing calls.
int row(const char* key) { return reg().indexOfKey(key); }

// Cases give real values that are turned into normalized positions first, so the check covers both
// the mapping and the formatting. The unit is picked after rounding: 0.9996 s shows as "1000 ms"
// rather than "1.00 s".
TEST(ParamDisplay, FormatsByKindAndUnit) {
  const struct {
    const char* key;
    float real;
    const char* text;
  } cases[] = {
      {"l1cut", 20000.0f, "20.0 kHz"}, {"l1cut", 20.0f, "20 Hz"},
      {"l1cut", 632.456f, "632 Hz"},   {"eqmf", 1200.0f, "1.2 kHz"},
      {"lfo2rate", 0.02f, "0.02 Hz"},  {"lfo1rate", 5.2f, "5.20 Hz"},
      {"glide", 0.001f, "1 ms"},       {"l1ad", 2.0f, "2.00 s"},
      {"l1ad", 0.9996f, "1000 ms"},    {"l1ar", 0.35f, "350 ms"},
      {"rvp", 0.02f, "20 ms"},         {"l1xp", 12.0f, "+12 st"},
      {"l1xp", -36.0f, "-36 st"},      {"l1xp", 0.0f, "+0 st"},
      {"l1fine", 0.0f, "+0.0 ct"},     {"eql", -3.5f, "-3.5 dB"},
      {"mwflt", 12.0f, "+12.0 st"},    {"wid", 1.1f, "110%"},
      {"arpswing", 0.5f, "50%"},       {"l1lev", 0.0f, "0%"},
      {"l1klo", 0.0f, "C-2"},          {"l1root", 60.0f, "C3"},
      {"l1khi", 127.0f, "G8"},         {"l1root", 61.0f, "C#3"},
      {"l1km", 37.0f, "37"},           {"arpoct", 3.0f, "3"},
      {"l1vlo", 1.0f, "1"},            {"l1pan", 0.0f, "+0.00"},
      {"l1pan", -0.5f, "-0.50"},       {"vol", 0.78f, "0.78"},
      {"poly", 1.0f, "Mono"},          {"fx1t", 10.0f, "Widener"},
      {"vcurve", 1.0f, "Normal"},      {"l1src", 2.0f, "Synth"},
  };
  for (const auto& c : cases) {
    const int r = row(c.key);
    EXPECT_EQ(displayText(r, reg().toNormalized(r, c.real)), c.text) << c.key << " " << c.real;
  }
  // Raw positions too: 1.0 and 0.0 are the ends of the cutoff range, and 0.5 is the pan centre.
  // For the three-item "poly" list, 0.74 × 2 = 1.48 rounds to item 1, "Mono".
  EXPECT_EQ(displayText(row("l1cut"), 1.0f), "20.0 kHz");
  EXPECT_EQ(displayText(row("l1cut"), 0.0f), "20 Hz");
  EXPECT_EQ(displayText(row("l1pan"), 0.5f), "+0.00");
  EXPECT_EQ(displayText(row("poly"), 0.74f), "Mono");
}

// Rows one past each end and positions outside 0..1, including NaN, must still give short,
// non-empty text that is never "?".
TEST(ParamDisplay, EveryRowGivesShortTextAtAnyPosition) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (int r = -1; r <= kParamCount; ++r) {
    for (float n : {-1.0f, 0.0f, 0.3f, 0.5f, 0.999f, 1.0f, 7.0f, nan}) {
      const std::string text = displayText(r, n);
      EXPECT_FALSE(text.empty());
      EXPECT_LE(text.size(), 63u);
      EXPECT_NE(text, "?") << r;
    }
  }
}

// The lenient reader returns a real value, not a position. Unit suffixes scale it ("2.5k" gives
// 2500, "250 ms" gives 0.25), a bare number on a percent row counts as percent, and text without a
// number gives 0.
TEST(ParamDisplay, TypedTextReadsInTheRowsUnits) {
  const struct {
    const char* key;
    const char* text;
    float value;
  } cases[] = {
      {"eqmf", "2.5k", 2500.0f},    {"eqmf", "1.5 KHz", 1500.0f}, {"eqmf", "800", 800.0f},
      {"eqmf", "800 Hz", 800.0f},   {"l1aa", "250 ms", 0.25f},    {"l1aa", "0.25", 0.25f},
      {"l1aa", "2 s", 2.0f},        {"l1lev", "70", 0.7f},        {"l1lev", "70%", 0.7f},
      {"l1xp", "-12 st", -12.0f},   {"l1root", "60", 60.0f},      {"poly", "2", 2.0f},
      {"vol", "  0.5", 0.5f},       {"vol", "abc", 0.0f},         {"l1cut", "", 0.0f},
      {"l1pan", "+0.25", 0.25f},    {"eql", "-3.5dB", -3.5f},
  };
  for (const auto& c : cases) {
    EXPECT_FLOAT_EQ(parseTypedValue(row(c.key), c.text), c.value) << c.key << " " << c.text;
  }
  // A text without a number reads 0, which the row then clamps to its minimum.
  const int cut = row("l1cut");
  // "x" reads 0, which lies below the cutoff range; the position clamps to 0, and reading it back
  // gives the 20 Hz minimum.
  EXPECT_EQ(reg().fromNormalized(cut, reg().toNormalized(cut, parseTypedValue(cut, "x"))), 20.0f);
  // Absurd numbers saturate instead of overflowing.
  EXPECT_EQ(reg().toNormalized(cut, parseTypedValue(cut, "1e999k")), 1.0f);
}

// The editor's strict reading: what a row displays reads back, note names, pan sides and unit
// suffixes are understood, and anything else is refused instead of becoming a number.
TEST(ParamDisplay, StrictReadingAcceptsWhatRowsDisplayAndRefusesTheRest) {
  // Note names count C-2 as 0, so C5 is (5 + 2) × 12 = 84 and Eb-1 is 12 + 3 = 15. The NaN cases
  // mark refused text, and so do "nan" and "inf" on "vol".
  const struct {
    const char* key;
    const char* text;
    float value;  // NaN: refused
  } cases[] = {
      {"l1khi", "C5", 84.0f},       {"l1khi", "F#3", 66.0f},      {"l1klo", "Eb-1", 15.0f},
      {"l1khi", "G8", 127.0f},      {"l1klo", "c-2", 0.0f},       {"l1root", "60", 60.0f},
      {"l1root", "Bb 2", 58.0f},    {"l1khi", "H3", NAN},         {"l1khi", "C", NAN},
      {"l1cut", "2.5k", 2500.0f},   {"l1cut", "2.5 kHz", 2500.0f}, {"l1cut", "800 hz", 800.0f}, {"l1cut", "1.2K Hz", 1200.0f},
      {"l1cut", "abc", NAN},        {"l1cut", "20.0 kHz2.5k", NAN}, {"l1cut", "", NAN},
      {"eql", "-6 dB", -6.0f},      {"eql", "-6", -6.0f},         {"eql", "-6 st", NAN},
      {"l1pan", "L50", -0.5f},      {"l1pan", "r20", 0.2f},       {"l1pan", "C", 0.0f},
      {"l1pan", "+0.25", 0.25f},    {"l1pan", "L", NAN},          {"l1ar", "350 ms", 0.35f},
      {"l1ar", "2 s", 2.0f},        {"l1ar", "2 min", NAN},       {"l1lev", "70%", 0.7f},
      {"vol", "nan", NAN},          {"vol", "inf", NAN},          {"poly", "2", 2.0f},
  };
  for (const auto& c : cases) {
    // The out-value is preset to a sentinel, so the test can show that a refused read leaves it
    // untouched.
    float value = -123.0f;
    const bool read = readTypedValue(row(c.key), c.text, value);
    if (std::isnan(c.value)) {
      EXPECT_FALSE(read) << c.key << " " << c.text;
      EXPECT_EQ(value, -123.0f) << c.key << " " << c.text;
    } else {
      EXPECT_TRUE(read) << c.key << " " << c.text;
      EXPECT_FLOAT_EQ(value, c.value) << c.key << " " << c.text;
    }
  }
  // Every list item reads back as its own value, in any letter case.
  const int mode = row("poly");
  // List items are matched regardless of case; upper-casing each one proves this for every item,
  // not just the sample cases.
  for (size_t k = 0; k < reg().info(mode).items.size(); ++k) {
    float value = -1;
    std::string upper = reg().info(mode).items[k];
    for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    ASSERT_TRUE(readTypedValue(mode, upper, value)) << upper;
    EXPECT_EQ(value, static_cast<float>(k));
  }
  // Every key a key row shows reads back as that key.
  const int khi = row("l1khi");
  // Round trip over all 128 keys: the text shown for a key must read back as that same key.
  for (int note = 0; note <= 127; ++note) {
    float value = -1;
    ASSERT_TRUE(readTypedValue(khi, displayText(khi, reg().toNormalized(khi, note)), value));
    EXPECT_EQ(value, static_cast<float>(note));
  }
}

// "7" on this row lands on step 6 of 126, so snapping gives exactly 6/126 rather than a nearby
// float.
TEST(ParamDisplay, EditorValuesSnapToSteps) {
  const int vhi = row("l1vhi");
  const float typed = reg().toNormalized(vhi, parseTypedValue(vhi, "7"));
  EXPECT_EQ(snapToStep(vhi, typed), 6.0f / 126.0f);
  EXPECT_EQ(snapToStep(row("bup"), 0.5004f), 0.5f);
  // Stepped lists snap to the nearest item: 0.74 sits below the 0.75 midpoint and gives Mono at
  // 0.5, while 0.76 goes to Legato at 1.0.
  EXPECT_EQ(snapToStep(row("poly"), 0.74f), 0.5f);
  EXPECT_EQ(snapToStep(row("poly"), 0.76f), 1.0f);
  // Continuous rows keep their position, but out-of-range and NaN inputs still clamp, to 0 here
  // and to 1 for 1.3 below.
  EXPECT_EQ(snapToStep(row("vol"), 0.123f), 0.123f);
  EXPECT_EQ(snapToStep(row("vol"), -0.2f), 0.0f);
  EXPECT_EQ(snapToStep(row("l1km"), 1.3f), 1.0f);
  EXPECT_EQ(snapToStep(row("vol"), std::numeric_limits<float>::quiet_NaN()), 0.0f);
}

}  // namespace
}  // namespace velkor
