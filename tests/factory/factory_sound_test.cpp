// A bounded listen to the shipped bank: a sample of programs from different categories plays
// the audit phrase and must sound, stay finite and below full scale, die away, and (when
// pitched) play C4 in tune. `velkor-bank audit` runs the same measures over every program.
#include <gtest/gtest.h>

#include <cmath>

#include "library/factory_bank.h"
#include "tools/velkor_bank/bank_audit.h"

namespace velkor {
namespace {

TEST(FactorySound, SampledProgramsPassTheAuditMeasures) {
  // Piano, the drum kit, an arpeggio, a mono lead, a pad, a multi-layer stack, a bass.
  for (int index : {0, 1, 98, 165, 69, 14, 200, 600, 1017}) {
    ProgramRecord program;
    loadFactoryProgram(index, program);
    const ProgramMeasure m = measureProgram(program);
    SCOPED_TRACE(program.name);
    EXPECT_TRUE(m.finite);
    EXPECT_GT(m.peak, 1e-3);
    EXPECT_LE(m.peak, 1.0);
    EXPECT_TRUE(std::isfinite(m.loudnessLufs));
    EXPECT_TRUE(m.tailEnded);
    if (m.pitched) {
      EXPECT_LE(std::fabs(m.c4Cents), kTuningToleranceCents);
    }
    EXPECT_EQ(auditFindings(m, m.loudnessLufs), "");
  }
}

TEST(FactorySound, DrumKitsAndEffectsAreNotTuned) {
  ProgramRecord kit;
  loadFactoryProgram(98, kit);
  EXPECT_FALSE(isPitchedProgram(kit));
  ProgramRecord piano;
  loadFactoryProgram(0, piano);
  EXPECT_TRUE(isPitchedProgram(piano));
  piano.category = 17;  // FX
  EXPECT_FALSE(isPitchedProgram(piano));
}

TEST(FactorySound, FindingsNameEachFault) {
  ProgramMeasure m;
  m.name = "x";
  m.peak = 1.5;
  m.loudnessLufs = -10.0;
  m.tailEnded = false;
  m.finite = false;
  m.pitched = true;
  m.c4Cents = 12.0;
  const std::string f = auditFindings(m, -20.0);
  for (const char* part : {"non-finite", "above full scale", "after the last note-off", "+10.0 LU", "+12.0 cents"}) {
    EXPECT_NE(f.find(part), std::string::npos) << part << " in " << f;
  }
  m = ProgramMeasure{};
  m.peak = 0.0;
  EXPECT_EQ(auditFindings(m, -20.0), "silent");
  m.peak = 0.5;
  m.loudnessLufs = -22.9;
  m.c4Cents = -9.9;
  EXPECT_EQ(auditFindings(m, -20.0), "");
}

}  // namespace
}  // namespace velkor
