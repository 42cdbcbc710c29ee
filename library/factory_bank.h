// The factory bank: 1018 programs compiled into the module as constant data. Each program is a
// short preset text naming only the rows that differ from (or are worth restating over) "Init";
// the library loads one by resetting a record to "Init" and applying the text.
#pragma once

#include <cstdint>

namespace velkor {

struct FactoryProgram {
  const char* name;  // UTF-8, unique within the table, at most 21 bytes
  int32_t category;  // index into kCategoryNames, 0–18
  const char* text;  // key=value segments separated by ";", no newline, no trailing ";"
};

inline constexpr int kFactoryProgramCount = 1018;

// Table order is library order; read-only for the life of the module (any thread).
extern const FactoryProgram kFactoryPrograms[kFactoryProgramCount];

}  // namespace velkor
