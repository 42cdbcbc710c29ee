// The two user options the engine applies, internal oversampling and maximum polyphony, are the
// process-wide Options record read from options.ini at the first plug-in start; the
// command-line renderer and the tests set them directly.
#pragma once

#include "library/options.h"

namespace velkor {

// The process-wide values, read by QzEngine::applyOptions and updateSampleRate.
inline Options& engineOptions() { return Options::instance(); }

}  // namespace velkor
