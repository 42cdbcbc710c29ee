// A program that sounds one pure sine: layer 0 a synthesis layer with both oscillators on the
// sine wave and no detune, sub, noise, filter tracking, drift or reverb, every other layer off.
// Pitch and level measured on its output come from the note and its controls alone.
#pragma once

#include <cstddef>

#include "library/program_record.h"
#include "params/param_registry.h"
#include "params/param_rows.h"

namespace velkor {

// Sets one parameter of a program from its real value.
inline void setReal(ProgramRecord& program, int row, float value) {
  program.values[static_cast<size_t>(row)] = ParamRegistry::instance().toNormalized(row, value);
}

inline ProgramRecord sineProgram() {
  ProgramRecord p;
  initProgram(p);
  for (int layer = 1; layer < kLayerCount; ++layer) setReal(p, layerRow(layer, kLayerOn), 0.0f);
  setReal(p, layerRow(0, kLayerOn), 1.0f);
  setReal(p, layerRow(0, kLayerSrc), 2.0f);
  setReal(p, synthRow(0, kSynthO1w), 4.0f);  // sine
  setReal(p, synthRow(0, kSynthO2w), 4.0f);
  setReal(p, synthRow(0, kSynthO2d), 0.0f);  // no detune: one partial
  setReal(p, synthRow(0, kSynthOmix), 0.0f);
  setReal(p, synthRow(0, kSynthSub), 0.0f);
  setReal(p, synthRow(0, kSynthNoise), 0.0f);
  setReal(p, synthRow(0, kSynthFt), 0.0f);
  setReal(p, synthRow(0, kSynthAs), 1.0f);
  setReal(p, kRowDrift, 0.0f);
  setReal(p, kRowRvT, 0.0f);
  return p;
}

}  // namespace velkor
