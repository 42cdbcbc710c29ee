// The VST 2.4 plug-in object: creation of the effect record, the engine's notifications as
// host calls, parameters, event collection, rendering and the state chunk.
#include "vst2/qz_vst2.h"

#include <algorithm>

#include "library/program_library.h"
#include "params/param_rows.h"
#include "plugin/midi_mapping.h"
#include "plugin/silence_block.h"

namespace velkor {
namespace {

// Blocks up to this size never grow the accumulating callback's scratch buffers.
constexpr size_t kScratchFrames = 8192;

intptr_t dispatcherEntry(vst2::AEffect* effect, int32_t opcode, int32_t index, intptr_t value,
                         void* ptr, float opt);
void processEntry(vst2::AEffect* effect, float** inputs, float** outputs, int32_t frames);
void processReplacingEntry(vst2::AEffect* effect, float** inputs, float** outputs,
                           int32_t frames);
void setParameterEntry(vst2::AEffect* effect, int32_t index, float value);
float getParameterEntry(vst2::AEffect* effect, int32_t index);

}  // namespace

QzVst2::QzVst2(vst2::HostCallback callback)
    : hostCallback(callback), scratchL_(kScratchFrames), scratchR_(kScratchFrames) {
  effect.magic = vst2::kEffectMagic;
  effect.dispatcher = dispatcherEntry;
  effect.process = processEntry;
  effect.setParameter = setParameterEntry;
  effect.getParameter = getParameterEntry;
  effect.numPrograms = ProgramLibrary::instance().count();
  effect.numParams = kParamCount;
  effect.numInputs = 0;
  effect.numOutputs = 2;
  effect.flags = vst2::effFlagsHasEditor | vst2::effFlagsCanReplacing |
                 vst2::effFlagsProgramChunks | vst2::effFlagsIsSynth;
  effect.ioRatio = 1.0f;
  effect.object = this;
  effect.uniqueID = kVst2UniqueId;
  effect.version = kVst2Version;
  effect.processReplacing = processReplacingEntry;
  effect.processDoubleReplacing = nullptr;
  installEngineCallbacks();
}

QzVst2::~QzVst2() {
  editClose();
  engine().callbacks = {};
}

QzVst2* QzVst2::fromEffect(vst2::AEffect* effect) {
  if (effect == nullptr || effect->magic != vst2::kEffectMagic) return nullptr;
  return static_cast<QzVst2*>(effect->object);
}

intptr_t QzVst2::callHost(int32_t opcode, int32_t index, intptr_t value, void* ptr,
                          float opt) const {
  if (hostCallback == nullptr) return 0;
  return hostCallback(const_cast<vst2::AEffect*>(&effect), opcode, index, value, ptr, opt);
}

// Editor edits become host automation with its gesture brackets; a new program makes the host
// re-read names and values.
void QzVst2::installEngineCallbacks() {
  if (hostCallback == nullptr) return;
  EngineCallbacks& callbacks = engine().callbacks;
  callbacks.onParamEdit = [this](int row, float value) {
    callHost(vst2::audioMasterAutomate, row, 0, nullptr, value);
  };
  callbacks.onBeginEdit = [this](int row) {
    callHost(vst2::audioMasterBeginEdit, row, 0, nullptr, 0.0f);
  };
  callbacks.onEndEdit = [this](int row) {
    callHost(vst2::audioMasterEndEdit, row, 0, nullptr, 0.0f);
  };
  // A program change inside the process callback is announced at the host's next call from
  // another thread (effEditIdle, effIdle, any dispatcher call): hosts may not be called back
  // for display updates from their audio thread.
  callbacks.onProgramChanged = [this] {
    if (std::this_thread::get_id() == processThread_.load(std::memory_order_relaxed)) {
      displayUpdatePending_.store(true, std::memory_order_release);
    } else {
      callHost(vst2::audioMasterUpdateDisplay, 0, 0, nullptr, 0.0f);
    }
  };
}

void QzVst2::deliverDisplayUpdate() {
  if (displayUpdatePending_.exchange(false, std::memory_order_acq_rel)) {
    callHost(vst2::audioMasterUpdateDisplay, 0, 0, nullptr, 0.0f);
  }
}

void QzVst2::reportLearnedRows() {
  engine().midiLearn.takeMovedRows([this](int row) {
    callHost(vst2::audioMasterAutomate, row, 0, nullptr, engine().getParamNormalized(row));
  });
}

// ---- parameters ----

float QzVst2::getParameter(int32_t index) const { return instance.engine().getParamNormalized(index); }

void QzVst2::setParameter(int32_t index, float value) { engine().setParamNormalized(index, value); }

// ---- audio ----

void QzVst2::processEvents(const vst2::VstEvents* events) {
  if (events == nullptr) return;
  EventList& pending = instance.events();
  for (int32_t i = 0; i < events->numEvents; ++i) {
    const vst2::VstEvent* event = events->events[i];
    if (event == nullptr || event->type != vst2::kVstMidiType) continue;
    const auto* midi = reinterpret_cast<const vst2::VstMidiEvent*>(event);
    const MidiEvent message{midi->deltaFrames, static_cast<uint8_t>(midi->midiData[0]),
                            static_cast<uint8_t>(midi->midiData[1]),
                            static_cast<uint8_t>(midi->midiData[2])};
    if (!pending.addBounded(message, kMaxPendingEvents)) return;  // the rest is dropped
  }
}

double QzVst2::hostTempo() const {
  const intptr_t answer = callHost(vst2::audioMasterGetTime, 0, vst2::kVstTempoValid, nullptr, 0.0f);
  const auto* time = reinterpret_cast<const vst2::VstTimeInfo*>(answer);
  if (time == nullptr) return kDefaultTempo;
  return blockTempo((time->flags & vst2::kVstTempoValid) != 0, time->tempo);
}

void QzVst2::render(float* outL, float* outR, int32_t frames) {
  processThread_.store(std::this_thread::get_id(), std::memory_order_relaxed);
  // Hosts deliver each batch in time order; a second batch before the same block may start
  // earlier, and the engine takes its events in time order.
  instance.events().sortByOffset();
  instance.render(outL, outR, frames, hostTempo());
}

void QzVst2::processReplacing(float** outputs, int32_t frames) {
  if (outputs == nullptr || outputs[0] == nullptr || outputs[1] == nullptr) frames = 0;
  render(frames > 0 ? outputs[0] : nullptr, frames > 0 ? outputs[1] : nullptr, frames);
}

void QzVst2::processAccumulating(float** outputs, int32_t frames) {
  if (outputs == nullptr || outputs[0] == nullptr || outputs[1] == nullptr || frames <= 0) {
    render(nullptr, nullptr, 0);
    return;
  }
  // A block longer than the scratch (than the host announced) is rendered in pieces.
  const int32_t piece = static_cast<int32_t>(scratchL_.size());
  for (int32_t start = 0; start < frames; start += piece) {
    const int32_t length = std::min(piece, frames - start);
    const auto count = static_cast<size_t>(length);
    std::fill_n(scratchL_.begin(), count, 0.0f);
    std::fill_n(scratchR_.begin(), count, 0.0f);
    if (start > 0) instance.events().clear();  // the events belong to the block's first piece
    render(scratchL_.data(), scratchR_.data(), length);
    for (size_t i = 0; i < count; ++i) {
      outputs[0][static_cast<size_t>(start) + i] += scratchL_[i];
      outputs[1][static_cast<size_t>(start) + i] += scratchR_[i];
    }
  }
}

void QzVst2::prepareBlockSize(intptr_t frames) {
  if (frames <= 0) return;
  const auto prepared = static_cast<size_t>(std::min<intptr_t>(frames, kMaxBlockFrames));
  engine().prepareBlockSize(static_cast<int>(prepared));
  if (prepared <= scratchL_.size()) return;
  scratchL_.resize(prepared);
  scratchR_.resize(prepared);
}

// ---- programs and state ----

void QzVst2::setProgram(intptr_t index) {
  if (index < 0 || index >= effect.numPrograms) return;
  const int row = static_cast<int>(index);
  if (std::this_thread::get_id() == processThread_.load(std::memory_order_relaxed)) {
    engine().selectProgramOnAudioThread(row);
  } else {
    engine().selectProgram(row);
  }
}

intptr_t QzVst2::getChunk(void** data) {
  if (data == nullptr) return 0;
  chunk = instance.saveState();
  *data = chunk.data();
  return static_cast<intptr_t>(chunk.size());
}

void QzVst2::setChunk(const void* data, intptr_t size) {
  if (data == nullptr || size <= 0) return;
  if (static_cast<size_t>(size) > kMaxStateBytes) return;  // refused like an oversized text
  instance.loadState(std::string_view(static_cast<const char*>(data), static_cast<size_t>(size)));
}

// ---- the C entry points the effect record holds ----

namespace {

intptr_t dispatcherEntry(vst2::AEffect* effect, int32_t opcode, int32_t index, intptr_t value,
                         void* ptr, float opt) {
  QzVst2* plugin = QzVst2::fromEffect(effect);
  if (plugin == nullptr) return 0;
  if (opcode == vst2::effClose) {
    delete plugin;
    return 0;
  }
  try {
    return plugin->dispatch(opcode, index, value, ptr, opt);
  } catch (...) {
    return 0;  // no exception crosses into the host
  }
}

// No exception crosses into the host: a failed block adds nothing (accumulating) or is
// written as silence (replacing).
void processEntry(vst2::AEffect* effect, float** /*inputs*/, float** outputs, int32_t frames) {
  QzVst2* plugin = QzVst2::fromEffect(effect);
  if (plugin == nullptr) return;
  try {
    plugin->processAccumulating(outputs, frames);
  } catch (...) {
    plugin->instance.events().clear();
  }
}

void processReplacingEntry(vst2::AEffect* effect, float** /*inputs*/, float** outputs,
                           int32_t frames) {
  QzVst2* plugin = QzVst2::fromEffect(effect);
  if (plugin == nullptr) return;
  try {
    plugin->processReplacing(outputs, frames);
  } catch (...) {
    plugin->instance.events().clear();
    if (outputs != nullptr) silenceBlock(outputs[0], outputs[1], frames);
  }
}

void setParameterEntry(vst2::AEffect* effect, int32_t index, float value) {
  if (QzVst2* plugin = QzVst2::fromEffect(effect)) plugin->setParameter(index, value);
}

float getParameterEntry(vst2::AEffect* effect, int32_t index) {
  const QzVst2* plugin = QzVst2::fromEffect(effect);
  return plugin != nullptr ? plugin->getParameter(index) : 0.0f;
}

}  // namespace
}  // namespace velkor
