// Temporary empty bodies of the voice operations so the render loop links before the note
// handling and voice modulation files exist. Whoever adds those files to the build deletes
// this file (and its line in engine/CMakeLists.txt). No voice ever starts while it is used.
#include "engine/qz_engine.h"

namespace velkor {

void QzEngine::handleMidi(const MidiEvent&) {}
void QzEngine::releaseVoice(int) {}
void QzEngine::updateEnvelopeCoefficients() {}
void QzEngine::updateVoice(int) {}
void QzEngine::renderVoice(int, int32_t*, int32_t*, int) {}

}  // namespace velkor
