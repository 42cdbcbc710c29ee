// Attaching a WAV file, loaded by the session, to a layer of the current program and detaching
// it. The program's path and handle change by publishing a new record; the layer rows change
// through setParamFromEditor so that the host hears about them.
#include <string>

#include "engine/qz_engine.h"
#include "engine/engine_session.h"
#include "library/wav_sample.h"
#include "params/param_registry.h"

namespace velkor {

namespace {

constexpr float kSourceRomValue = 0.0f;
constexpr float kSourceWavValue = 1.0f;

}  // namespace

bool QzEngine::loadLayerWav(int layer, const std::string& path, std::string* error) {
  if (layer < 0 || layer >= kLayerCount) return false;
  const WavSample* wav = session_.loadWav(path, error);
  if (wav == nullptr) return false;

  ProgramRecord record = copyProgram();
  record.wavPaths[static_cast<size_t>(layer)] = path;
  record.wavHandles[static_cast<size_t>(layer)] = wav;
  replaceProgram(record);

  const ParamRegistry& registry = ParamRegistry::instance();
  auto setReal = [&](int offset, float real) {
    const int row = layerRow(layer, offset);
    setParamFromEditor(row, registry.toNormalized(row, real));
  };
  setReal(kLayerSrc, kSourceWavValue);
  if (getParamNormalized(layerRow(layer, kLayerOn)) < 0.5f) setParamFromEditor(layerRow(layer, kLayerOn), 1.0f);
  const double length = wav->frameCount;
  if (wav->hasLoop) {
    setParamFromEditor(layerRow(layer, kLayerLoop), 1.0f);
    setReal(kLayerLps, static_cast<float>(wav->loopStart / length));
    setReal(kLayerLpe, static_cast<float>(wav->loopEnd / length));
  } else {
    setReal(kLayerLps, 0.5f);
    setReal(kLayerLpe, 1.0f);
  }
  markDirty();
  return true;
}

void QzEngine::clearLayerWav(int layer) {
  if (layer < 0 || layer >= kLayerCount) return;
  const int srcRow = layerRow(layer, kLayerSrc);
  setParamFromEditor(srcRow, ParamRegistry::instance().toNormalized(srcRow, kSourceRomValue));
  ProgramRecord record = copyProgram();
  record.wavPaths[static_cast<size_t>(layer)].clear();
  record.wavHandles[static_cast<size_t>(layer)] = nullptr;
  replaceProgram(record);
  markDirty();
}

}  // namespace velkor
