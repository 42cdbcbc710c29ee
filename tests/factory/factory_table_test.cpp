// The shape of the shipped factory table: counts per category and per layer count, the
// programs other parts rely on, and texts that parse to registry rows only.
#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <string_view>

#include "library/factory_bank.h"
#include "library/program_record.h"
#include "params/param_registry.h"

namespace velkor {
namespace {

// Layers as the library counts them for a factory entry.
int libraryLayerCount(const char* text) {
  // Counts the layers the text switches on, adds layer 1 when the text has no "l1on=" key, and
  // never returns less than 1. For example, a stated count of 0 with no l1on key gives 1.
  const int stated = countActiveLayers(text);
  const int extra = std::strstr(text, "l1on=") == nullptr ? 1 : 0;
  return std::max(1, stated + extra);
}

// Returns the value of the first matching key, or an empty string when the key is absent; the
// tests below use that empty result to check that a key is left out.
std::string valueOf(const char* text, std::string_view key) {
  for (const auto& [k, v] : splitKeyValues(text, ';')) {
    if (k == key) return v;
  }
  return "";
}

// These are the totals the listing test expects from the render tool: 1018 programs across 19
// categories.
TEST(FactoryTable, CategoryCountsAndLayerDistribution) {
  const std::array<int, kCategoryCount> wantPerCategory = {57, 49, 68, 39, 72, 41, 83, 49, 43, 70,
                                                           70, 78, 63, 89, 68, 14, 25, 26, 14};
  const std::array<int, 9> wantLayers = {0, 176, 448, 186, 185, 11, 7, 2, 3};
  std::array<int, kCategoryCount> perCategory{};
  std::array<int, 9> layers{};
  for (const FactoryProgram& p : kFactoryPrograms) {
    ASSERT_GE(p.category, 0);
    ASSERT_LT(p.category, kCategoryCount);
    ++perCategory[static_cast<size_t>(p.category)];
    const int n = libraryLayerCount(p.text);
    // Together with the minimum of 1, this keeps n between 1 and 8, inside the nine-slot tally.
    ASSERT_LE(n, 8) << p.name;
    ++layers[static_cast<size_t>(n)];
  }
  EXPECT_EQ(perCategory, wantPerCategory);
  EXPECT_EQ(layers, wantLayers);
  // Categories interleave rather than run in blocks.
  int longestRun = 1, run = 1;
  // Finds the longest stretch of consecutive programs in one category. Categories A, A, A, B give
  // a run of 3, the most allowed.
  for (int i = 1; i < kFactoryProgramCount; ++i) {
    run = kFactoryPrograms[i].category == kFactoryPrograms[i - 1].category ? run + 1 : 1;
    longestRun = std::max(longestRun, run);
  }
  EXPECT_LE(longestRun, 3);
}

TEST(FactoryTable, NamesAndTextsFollowTheFactoryForm) {
  const ParamRegistry& registry = ParamRegistry::instance();
  std::set<std::string> names;
  int synthLayers = 0;
  for (const FactoryProgram& p : kFactoryPrograms) {
    const std::string name = p.name;
    SCOPED_TRACE(name);
    EXPECT_TRUE(names.insert(name).second) << "duplicate name";
    EXPECT_FALSE(name.empty());
    EXPECT_LE(name.size(), 21u);
    const std::string_view text = p.text;
    // Each text is a single line of key=value pairs separated by ';', with no trailing separator.
    EXPECT_EQ(text.find('\n'), std::string_view::npos);
    EXPECT_NE(text.back(), ';');
    std::set<std::string> keys;
    for (const auto& [key, value] : splitKeyValues(text, ';')) {
      EXPECT_TRUE(keys.insert(key).second) << key << " twice";
      // Every key must be a registry row, except "son", which the registry does not hold. Factory
      // texts never carry WAV keys.
      EXPECT_TRUE(registry.indexOfKey(key) >= 0 || key == "son") << key;
      EXPECT_EQ(key.find("wav"), std::string::npos) << key;
      // A plain decimal with at most four decimals.
      char* end = nullptr;
      // strtod must consume the whole value, so trailing text such as "0.5x" fails. Exponents are
      // rejected separately below, because strtod would accept "1e3".
      std::strtod(value.c_str(), &end);
      EXPECT_TRUE(!value.empty() && *end == '\0') << key << "=" << value;
      const size_t dot = value.find('.');
      if (dot != std::string::npos) {
        // For "13227.2232" the size is 10 and the dot sits at 5, so 10-5-1 = 4 decimals, the most
        // allowed.
        EXPECT_LE(value.size() - dot - 1, 4u) << key << "=" << value;
      }
      EXPECT_EQ(value.find_first_of("eE"), std::string::npos) << key << "=" << value;
      // Counts layer-source keys such as "l1src" set to 2 across the whole table; Italo Arp and
      // Arp Saw Pluck 16 contribute one each. Keys of four characters or fewer are not counted.
      if (key.size() > 4 && key.compare(key.size() - 3, 3, "src") == 0 && value == "2") ++synthLayers;
    }
    // Each of these keys must appear exactly once in every text.
    for (const char* required : {"l1on", "l1ft", "rvt", "max", "eql", "eqh", "wid", "vol"}) {
      EXPECT_EQ(keys.count(required), 1u) << required;
    }
    EXPECT_GE(text.size(), 199u);
    EXPECT_LE(text.size(), 1709u);
  }
  EXPECT_GT(synthLayers, 600);
}

TEST(FactoryTable, ProgramsOthersRelyOn) {
  // The first program is compared in full, character for character, because the listing and load
  // tests rely on its name and values.
  EXPECT_STREQ(kFactoryPrograms[0].name, "Royal Concert");
  EXPECT_EQ(kFactoryPrograms[0].category, 0);
  EXPECT_STREQ(kFactoryPrograms[0].text,
               "l1on=1;l1km=0;l1ft=1;l1res=0.08;l1vs=0.5;fx1t=2;fx1a=0.3;rvt=2;fx2t=0;max=0.15;eql=0;"
               "eqh=0;drift=0;lfo1mw=0;l1cut=13227.2232;l1fenv=6.3131;l1fd=0.5744;l1fs=0.5483;"
               "l1fkey=0.5443;l1aa=0.0042;l1ad=3.6917;l1as=0.4913;l1ar=0.4447;fx1m=0.2344;fx1b=0.526;"
               "rvm=0.2685;rvs=0.7096;wid=1.365;double=0.1588;l2on=0;l3on=0;l4on=0;l5on=0;l6on=0;"
               "l7on=0;l8on=0;son=0;vol=0.6782");

  const FactoryProgram& thunder = kFactoryPrograms[1];
  EXPECT_STREQ(thunder.name, "Thunder Grand");
  EXPECT_EQ(thunder.category, 0);
  EXPECT_EQ(libraryLayerCount(thunder.text), 2);
  EXPECT_EQ(valueOf(thunder.text, "l2xp"), "-12");
  EXPECT_EQ(valueOf(thunder.text, "l2src"), "");  // both ROM layers

  const FactoryProgram& italo = kFactoryPrograms[69];
  EXPECT_STREQ(italo.name, "Italo Arp");
  EXPECT_EQ(italo.category, 13);
  EXPECT_EQ(libraryLayerCount(italo.text), 1);
  EXPECT_EQ(valueOf(italo.text, "l1src"), "2");
  EXPECT_EQ(valueOf(italo.text, "l1stype"), "0");
  EXPECT_EQ(valueOf(italo.text, "l1suni"), "2");
  EXPECT_EQ(valueOf(italo.text, "fx2t"), "2");
  EXPECT_EQ(valueOf(italo.text, "fx2s"), "6");

  const FactoryProgram& kit = kFactoryPrograms[98];
  EXPECT_STREQ(kit.name, "Studio Kit 2");
  EXPECT_EQ(kit.category, 16);
  // The kit text is 201 characters, just above the 199-character minimum that every text must
  // meet.
  EXPECT_EQ(std::strlen(kit.text), 201u);
  EXPECT_EQ(valueOf(kit.text, "l1km"), "291");  // "Standard Kit 2" in the ROM's keymap list

  const FactoryProgram& arp = kFactoryPrograms[165];
  EXPECT_STREQ(arp.name, "Arp Saw Pluck 16");
  EXPECT_EQ(arp.category, 18);
  EXPECT_EQ(valueOf(arp.text, "l1src"), "2");
  EXPECT_EQ(valueOf(arp.text, "arpon"), "1");
  EXPECT_EQ(valueOf(arp.text, "arprate"), "3");
  EXPECT_EQ(valueOf(arp.text, "arpoct"), "2");

  // The first 19 texts carry the legacy synth switch, off.
  for (int i = 0; i < kFactoryProgramCount; ++i) {
    // Only the first 19 texts name "son", each with the value 0; valueOf gives "" for all the
    // rest.
    EXPECT_EQ(valueOf(kFactoryPrograms[i].text, "son"), i < 19 ? "0" : "") << i;
  }
}

}  // namespace
}  // namespace velkor
