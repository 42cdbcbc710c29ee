// The program library seam: for now it lists only "Init".
#include "library/program_library.h"

#include <gtest/gtest.h>

namespace velkor {
namespace {

// The library holds a single row, so both -1 and 1 fall outside it, and name() gives an empty
// string for each of them.
TEST(ProgramLibrary, LoadsInitAndRejectsRowsOutsideTheList) {
  ProgramLibrary& library = ProgramLibrary::instance();
  ASSERT_EQ(library.count(), 1);
  EXPECT_EQ(library.name(0), "Init");
  EXPECT_EQ(library.name(-1), "");
  EXPECT_EQ(library.name(1), "");

  ProgramRecord init;
  initProgram(init);
  // The record is filled with 0.25 and renamed before each rejected load, so that any partial
  // write from rows -1, 1 or 1000 shows against the copy.
  ProgramRecord program = init;
  program.values.fill(0.25f);
  program.name = "Changed";
  const ProgramRecord changed = program;
  for (int row : {-1, 1, 1000}) {
    EXPECT_FALSE(library.loadProgramRow(row, program));
    EXPECT_EQ(program.values, changed.values);
    EXPECT_EQ(program.name, "Changed");
  }
  ASSERT_TRUE(library.loadProgramRow(0, program));
  EXPECT_EQ(program.values, init.values);
  EXPECT_EQ(program.name, "Init");
}

}  // namespace
}  // namespace velkor
