// The two user options an engine applies, internal oversampling and maximum polyphony, are the
// process-wide Options record the session lends its engines; the command-line renderer and the
// tests set them directly.
#pragma once

#include "library/options.h"

namespace velkor {

// The process-wide values, read through the session by QzEngine::applyOptions and
// updateSampleRate.
inline Options& engineOptions() { return Options::instance(); }

}  // namespace velkor
