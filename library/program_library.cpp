// The program list. It holds the program "Init" until the factory bank and the user's program
// files are added to it.
#include "library/program_library.h"

namespace velkor {
namespace {

constexpr int kProgramCount = 1;

}  // namespace

ProgramLibrary& ProgramLibrary::instance() {
  static ProgramLibrary library;
  return library;
}

int ProgramLibrary::count() const { return kProgramCount; }

std::string ProgramLibrary::name(int index) const {
  return index >= 0 && index < kProgramCount ? "Init" : "";
}

bool ProgramLibrary::loadProgramRow(int index, ProgramRecord& program) const {
  if (index < 0 || index >= kProgramCount) return false;
  initProgram(program);
  return true;
}

}  // namespace velkor
