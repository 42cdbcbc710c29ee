// The arpeggiator: collects held keys and plays them as a pattern through noteOn/noteOff.
// Not yet built: while row arpon is on, key events are collected nowhere and play nothing.
#include "engine/qz_engine.h"

namespace velkor {

void QzEngine::arpKeyDown(int, int, int) {}

void QzEngine::arpKeyUp(int, int) {}

void QzEngine::arpClearHeld() {}

}  // namespace velkor
