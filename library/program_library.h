// The process-wide list of programs the engine, editor and shells select from by index.
// For now it holds the single program "Init"; factory bank and user files join it later.
#pragma once

#include <string>

#include "library/program_record.h"

namespace velkor {

class ProgramLibrary {
 public:
  // The one library of the process; built on the first call (thread-safe).
  static ProgramLibrary& instance();

  int count() const;
  // Name of program index, or "" outside 0…count() − 1.
  std::string name(int index) const;
  // Loads program index into program (which starts as "Init"). An index outside the list
  // returns false and leaves program unchanged.
  bool loadProgramRow(int index, ProgramRecord& program) const;

  ProgramLibrary(const ProgramLibrary&) = delete;
  ProgramLibrary& operator=(const ProgramLibrary&) = delete;

 private:
  ProgramLibrary() = default;
};

}  // namespace velkor
