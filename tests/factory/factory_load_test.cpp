// Loading factory programs through the library: the program that shows the form, rows the text
// leaves out, a WAV-carrying program before it, and finding programs by name.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "library/factory_bank.h"
#include "library/program_library.h"
#include "library/program_record.h"
#include "library/wav_sample.h"
#include "params/param_registry.h"
#include "tools/velkor_bank/bank_audit.h"

namespace velkor {
namespace {

TEST(FactoryLoad, RoyalConcertSetsItsRowsAndLeavesTheRestAtInit) {
  const ParamRegistry& registry = ParamRegistry::instance();
  ProgramRecord program;
  // Row 0 is the first factory program. loadProgramRow fills the record in place and reports
  // success.
  ASSERT_TRUE(ProgramLibrary::instance().loadProgramRow(0, program));
  EXPECT_EQ(program.name, "Royal Concert");
  EXPECT_EQ(program.category, 0);
  const int cut = registry.indexOfKey("l1cut");
  const int vol = registry.indexOfKey("vol");
  // Values are stored normalized. The text's 13227.2232 must equal exactly what toNormalized makes
  // of it, and converting back must land within 0.05 of it.
  EXPECT_EQ(program.values[static_cast<size_t>(cut)], registry.toNormalized(cut, 13227.2232f));
  EXPECT_NEAR(registry.fromNormalized(cut, program.values[static_cast<size_t>(cut)]), 13227.2232f, 0.05f);
  EXPECT_FLOAT_EQ(registry.fromNormalized(vol, program.values[static_cast<size_t>(vol)]), 0.6782f);

  // Collects the registry rows that the program text names; every other row must stay at its
  // registry default.
  std::set<int> named;
  for (const auto& [key, value] : splitKeyValues(kFactoryPrograms[0].text, ';')) named.insert(registry.indexOfKey(key));
  for (int row = 0; row < kParamCount; ++row) {
    if (named.count(row) != 0) continue;
    EXPECT_EQ(program.values[static_cast<size_t>(row)], registry.defaultNormalized(row)) << registry.info(row).key;
  }
  // Neither poly nor l1lev appears in the Royal Concert text, so these lines check defaults: Poly
  // mode reads as 0 and layer 1 level as 0.8. The poly check reads values[1] directly, so it
  // relies on poly being row 1.
  EXPECT_EQ(registry.fromNormalized(registry.indexOfKey("poly"), program.values[1]), 0.0f);  // Poly
  EXPECT_FLOAT_EQ(registry.fromNormalized(registry.indexOfKey("l1lev"),
                                          program.values[static_cast<size_t>(registry.indexOfKey("l1lev"))]),
                  0.8f);
}

TEST(FactoryLoad, AFactoryProgramAfterWavLayersKeepsNoWav) {
  // Any nonzero, aligned address will do here, since the test only compares it with null and never
  // dereferences it.
  WavSample* const fake = reinterpret_cast<WavSample*>(alignof(WavSample) * 16);  // never read
  // The first program, the drum kit at row 98 and the last row.
  for (int index : {0, 98, 1017}) {
    ProgramRecord program;
    initProgram(program);
    for (int layer = 0; layer < kLayerCount; ++layer) {
      program.wavPaths[static_cast<size_t>(layer)] = "/tmp/layer.wav";
      program.wavHandles[static_cast<size_t>(layer)] = fake;
    }
    // Loading a factory row must clear every layer's WAV path and handle left over in the record.
    ASSERT_TRUE(ProgramLibrary::instance().loadProgramRow(index, program));
    for (int layer = 0; layer < kLayerCount; ++layer) {
      EXPECT_TRUE(program.wavPaths[static_cast<size_t>(layer)].empty()) << index;
      EXPECT_EQ(program.wavHandles[static_cast<size_t>(layer)], nullptr) << index;
    }
  }
}

TEST(FactoryLoad, LibraryListsTheTableFirstAndTheAuditLoadsAlike) {
  ProgramLibrary& library = ProgramLibrary::instance();
  // Factory programs come first, so the library holds at least the table's count, with any user
  // programs after them.
  ASSERT_GE(library.count(), kFactoryProgramCount);
  EXPECT_EQ(library.findProgramByName("Royal Concert"), 0);
  EXPECT_EQ(library.findProgramByName("Studio Kit 2"), 98);
  for (int index : {1, 69, 165, 500, 1017}) {
    const ProgramEntry entry = library.entry(index);
    EXPECT_EQ(entry.name, kFactoryPrograms[index].name);
    EXPECT_EQ(entry.category, kFactoryPrograms[index].category);
    EXPECT_FALSE(entry.isUser);
    EXPECT_EQ(entry.factoryIndex, index);
    EXPECT_EQ(entry.layerCount, countActiveLayers(kFactoryPrograms[index].text));

    // The library and the audit tool's loader must produce the same parameter values and the same
    // name for the same index.
    ProgramRecord viaLibrary, viaAudit;
    ASSERT_TRUE(library.loadProgramRow(index, viaLibrary));
    loadFactoryProgram(index, viaAudit);
    EXPECT_EQ(viaLibrary.values, viaAudit.values);
    EXPECT_EQ(viaLibrary.name, viaAudit.name);
  }
}

}  // namespace
}  // namespace velkor
