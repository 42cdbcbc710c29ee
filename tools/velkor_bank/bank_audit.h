// The factory bank's sound audit: plays every factory program through the engine with one
// fixed test phrase and measures what a listener would object to (silence, non-finite or
// clipped samples, notes that never die away, loudness far from the program's category,
// an out-of-tune C4).
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "library/program_record.h"

namespace velkor {

inline constexpr double kAuditRate = 48000.0;
inline constexpr double kQuietDbfs = -90.0;       // the level a released program must fall under
inline constexpr double kTailLimitSeconds = 20.0;  // ... within this time after the last note-off
inline constexpr double kLoudnessToleranceLu = 3.0;
inline constexpr double kTuningToleranceCents = 10.0;
inline constexpr double kC4Hz = 261.6256;

struct ProgramMeasure {
  int index = -1;
  std::string name;
  int category = 0;
  bool pitched = true;
  bool finite = true;
  double peak = 0.0;               // largest absolute sample
  double loudnessLufs = -INFINITY;  // EBU R128 integrated over the whole render
  double tailSeconds = 0.0;         // from the last note-off until the output stays quiet
  bool tailEnded = true;            // false when it was still sounding at kTailLimitSeconds
  double c4Hz = 0.0;                // strongest C-octave peak of the held C4, folded to C4
  double c4Cents = 0.0;             // its deviation from 261.63 Hz
};

// Loads factory program index into a fresh record as the library does: "Init", then the text,
// then the table's name and category.
void loadFactoryProgram(int index, ProgramRecord& record);

// True when the program has a tuning to check: not Percussion or FX, no drum-kit keymap.
bool isPitchedProgram(const ProgramRecord& record);

// Renders the test phrase with program and measures it. Each call builds its own engine, so
// calls may run on several threads at once.
ProgramMeasure measureProgram(const ProgramRecord& program);

// The problems of one measured program against its category median loudness ("" when it
// passes).
std::string auditFindings(const ProgramMeasure& m, double categoryMedianLufs);

}  // namespace velkor
