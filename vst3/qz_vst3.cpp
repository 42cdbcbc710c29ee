// The VST3 plug-in object: host calls checked and forwarded to the plug-in instance.
#include "vst3/qz_vst3.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "library/program_library.h"
#include "plugin/param_bridge.h"
#include "plugin/silence_block.h"
#include "vst3/note_expression_types.h"
#include "vst3/qz_view.h"
#include "vst3/host_strings.h"

namespace velkor {
namespace {

using namespace vst3;

// The chunk size, in bytes, for each read from the host's state stream.
constexpr int32 kStatePiece = 4096;
constexpr size_t kTypedTextUnits = 1024;  // longest typed value text read from a host

// Engine rows use ids 0 to kParamCount − 1. The program and MIDI-mapping parameters have ids
// outside that range.
bool isRow(ParamID id) { return id < static_cast<ParamID>(kParamCount); }

// NaN fails v >= 0.0 and so maps to 0; +inf maps to 1.
double unitClamp(double v) { return v >= 0.0 ? std::min(v, 1.0) : 0.0; }  // NaN → 0

// Never less than 1, so an empty library still gives last = 0 below instead of −1.
int libraryCount() { return std::max(ProgramLibrary::instance().count(), 1); }

// The program parameter's normalized value for a library index, and back (nearest program).
double programToNormalized(int index) {
  const int last = libraryCount() - 1;
  // Example: with 5 programs, last is 4 and index 3 gives 0.75. With a single program, every index
  // gives 0.
  return last > 0 ? std::clamp(index, 0, last) / static_cast<double>(last) : 0.0;
}
int programFromNormalized(double value) {
  const int last = libraryCount() - 1;
  // Rounds to the nearest program. Example: 0.6 with last = 4 gives 2.4, which rounds to program
  // 2.
  return static_cast<int>(std::lround(unitClamp(value) * last));
}

// The plug-in exposes only audio output 0 and event input 0.
bool isAudioOut(MediaType type, BusDirection dir, int32 index) {
  return type == kAudio && dir == kOutput && index == 0;
}
bool isEventIn(MediaType type, BusDirection dir, int32 index) {
  return type == kEvent && dir == kInput && index == 0;
}

}  // namespace

// Mapping values start at 0, except pitch bend, which starts at 0.5, the middle of its range,
// matching its published default.
QzVst3::QzVst3() : instance_(std::make_unique<PluginInstance>()) {
  for (auto& value : mappingValues_) value.store(0.0);
  mappingValues_[kPitchBendMapping].store(0.5);
}

QzVst3::~QzVst3() { terminate(); }

// ---- FUnknown ----

tresult QzVst3::queryInterface(const TUID iid, void** obj) {
  if (obj == nullptr) return kInvalidArgument;
  void* found = nullptr;
  // One object serves both the component and the controller interfaces. FUnknown and IPluginBase
  // answer with the IComponent pointer.
  if (uidEquals(iid, iid::FUnknown) || uidEquals(iid, iid::IPluginBase) ||
      uidEquals(iid, iid::IComponent)) {
    found = static_cast<IComponent*>(this);
  } else if (uidEquals(iid, iid::IAudioProcessor)) {
    found = static_cast<IAudioProcessor*>(this);
  } else if (uidEquals(iid, iid::IEditController)) {
    found = static_cast<IEditController*>(this);
  } else if (uidEquals(iid, iid::IMidiMapping)) {
    found = static_cast<IMidiMapping*>(this);
  } else if (uidEquals(iid, iid::IUnitInfo)) {
    found = static_cast<IUnitInfo*>(this);
  } else if (uidEquals(iid, iid::INoteExpressionController)) {
    found = static_cast<INoteExpressionController*>(this);
  } else if (uidEquals(iid, iid::IConnectionPoint)) {
    found = static_cast<IConnectionPoint*>(this);
  }
  *obj = found;
  // On a miss *obj has already been set to null.
  if (found == nullptr) return kNoInterface;
  addRef();
  return kResultOk;
}

uint32 QzVst3::addRef() { return refCount_.fetch_add(1, std::memory_order_relaxed) + 1; }

uint32 QzVst3::release() {
  // acq_rel ordering makes sure the thread that deletes the object sees every write other threads
  // made before their own release.
  const uint32 left = refCount_.fetch_sub(1, std::memory_order_acq_rel) - 1;
  if (left == 0) delete this;
  return left;
}

// ---- IPluginBase ----

tresult QzVst3::initialize(FUnknown* context) {
  // A second initialize is refused without changing any state.
  if (initialized_) return kResultFalse;
  try {
    // Building the callback functions can throw, and that happens before any state is set.
    installCallbacks();
  } catch (...) {
    return kOutOfMemory;
  }
  initialized_ = true;
  // The context is referenced until terminate, and the view looks up the run loop through it.
  hostContext_ = context;
  if (hostContext_ != nullptr) hostContext_->addRef();
  const QzEngine& engine = instance_->engine();
  for (int row = 0; row < kParamCount; ++row) {
    // The engine's values at initialize time become the default values published in
    // getParameterInfo.
    rowDefaults_[static_cast<size_t>(row)] = engine.getParamNormalized(row);
  }
  // The current generation is recorded so that tellHostAboutChanges reports only library changes
  // made after this point.
  libraryGeneration_.store(ProgramLibrary::instance().generation());
  return kResultOk;
}

tresult QzVst3::terminate() {
  // Safe to call twice: the destructor also calls it, after the host may already have done so.
  if (!initialized_) return kResultOk;
  initialized_ = false;
  // The callbacks capture this, so they are cleared before handler_ goes away; after that the
  // engine cannot reach a released handler.
  instance_->engine().callbacks = EngineCallbacks{};
  if (handler_ != nullptr) std::exchange(handler_, nullptr)->release();
  if (hostContext_ != nullptr) std::exchange(hostContext_, nullptr)->release();
  // peer_ never held a reference, so it is only forgotten here.
  peer_ = nullptr;
  return kResultOk;
}

void QzVst3::installCallbacks() {
  EngineCallbacks callbacks;
  // These lambdas forward the editor's edit gestures to the host handler under the row's parameter
  // id. They do nothing while no handler is set.
  callbacks.onParamEdit = [this](int row, float value) {
    if (handler_ != nullptr) handler_->performEdit(static_cast<ParamID>(row), value);
  };
  callbacks.onBeginEdit = [this](int row) {
    if (handler_ != nullptr) handler_->beginEdit(static_cast<ParamID>(row));
  };
  callbacks.onEndEdit = [this](int row) {
    if (handler_ != nullptr) handler_->endEdit(static_cast<ParamID>(row));
  };
  callbacks.onProgramChanged = [this] {
    // Hosts take restartComponent on their UI thread only: a change on the audio thread is
    // told from the next UI-thread call that looks.
    if (onProcessThread()) {
      valuesChangedPending_.store(true, std::memory_order_relaxed);
      return;
    }
    // Clearing the pending flag here stops the next tellHostAboutChanges from sending the same
    // restart a second time.
    valuesChangedPending_.store(false, std::memory_order_relaxed);
    if (handler_ != nullptr) handler_->restartComponent(kParamValuesChanged);
    tellHostAboutChanges();
  };
  instance_->engine().callbacks = std::move(callbacks);
}

bool QzVst3::onProcessThread() const {
  return std::this_thread::get_id() == processThread_.load(std::memory_order_relaxed);
}

void QzVst3::tellHostAboutChanges() {
  if (!initialized_ || onProcessThread()) return;
  // exchange reads and clears the audio-thread flag in one step, so a change flagged during this
  // call is neither lost nor sent twice.
  int32 flags = valuesChangedPending_.exchange(false, std::memory_order_relaxed) ? kParamValuesChanged : 0;
  const uint64_t generation = ProgramLibrary::instance().generation();
  // exchange stores the new generation and also reports whether it differed from the last one
  // seen.
  const bool libraryChanged = libraryGeneration_.exchange(generation) != generation;
  // A library change alters program names and the program parameter's step count, so both titles
  // and values are reported.
  if (libraryChanged) flags |= kParamTitlesChanged | kParamValuesChanged;
  if (handler_ == nullptr) return;
  if (libraryChanged) {
    void* found = nullptr;
    if (handler_->queryInterface(reinterpret_cast<const char*>(iid::IUnitHandler.bytes), &found) == kResultOk &&
        found != nullptr) {
      auto* units = static_cast<IUnitHandler*>(found);
      // The program list is reported only when the handler supports IUnitHandler, and the
      // reference from that query is released right after use.
      units->notifyProgramListChange(kProgramListId, kAllPrograms);
      units->release();
    }
  }
  if (flags != 0) handler_->restartComponent(flags);
}

// ---- IComponent ----

tresult QzVst3::getControllerClassId(TUID) { return kNotImplemented; }

tresult QzVst3::setIoMode(IoMode) { return kNotImplemented; }

int32 QzVst3::getBusCount(MediaType type, BusDirection dir) {
  if (!initialized_) return 0;
  // At most one bus exists per direction and type, and none exist before initialize.
  return isAudioOut(type, dir, 0) || isEventIn(type, dir, 0) ? 1 : 0;
}

tresult QzVst3::getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo& bus) {
  if (!initialized_) return kInvalidArgument;
  const bool audio = isAudioOut(type, dir, index);
  if (!audio && !isEventIn(type, dir, index)) return kInvalidArgument;
  std::memset(&bus, 0, sizeof bus);
  bus.mediaType = type;
  bus.direction = dir;
  // The event bus reports 16 channels, one per MIDI channel.
  bus.channelCount = audio ? 2 : 16;
  copyUtf16(audio ? "Stereo Out" : "MIDI In", bus.name, 128);
  bus.busType = kMain;
  bus.flags = BusInfo::kDefaultActive;
  return kResultOk;
}

tresult QzVst3::getRoutingInfo(RoutingInfo&, RoutingInfo&) { return kNotImplemented; }

tresult QzVst3::activateBus(MediaType type, BusDirection dir, int32 index, TBool) {
  // Both buses may be switched; the instrument renders alike either way.
  if (!initialized_) return kInvalidArgument;
  return isAudioOut(type, dir, index) || isEventIn(type, dir, index) ? kResultOk : kInvalidArgument;
}

tresult QzVst3::setActive(TBool state) {
  // Activation reapplies the sample rate from the last setupProcessing; deactivation does nothing.
  if (state != 0) instance_->engine().updateSampleRate(setup_.sampleRate);
  return kResultOk;
}

tresult QzVst3::setComponentStateFrom(IBStream* state) {
  if (state == nullptr) return kResultFalse;
  try {
    std::string text;
    char piece[kStatePiece];
    for (;;) {
      int32 got = 0;
      // Reading stops on a stream error or when a read returns no bytes.
      if (state->read(piece, kStatePiece, &got) != kResultOk || got <= 0) break;
      // got is capped at the buffer size, and the total at one byte past kMaxStateBytes. Example:
      // with kMaxStateBytes − 10 bytes held and 4096 arriving, 11 are appended, and the loop ends
      // one byte over the limit.
      const size_t take = std::min({static_cast<size_t>(std::min(got, kStatePiece)),
                                    kMaxStateBytes + 1 - text.size()});
      text.append(piece, take);
      if (text.size() > kMaxStateBytes) break;  // refused whole by the loader
    }
    // The loader is called even with empty or oversized text and decides what to keep.
    instance_->loadState(text);
  } catch (...) {
    return kOutOfMemory;
  }
  return kResultOk;
}

tresult QzVst3::getComponentStateInto(IBStream* state) {
  if (state == nullptr) return kResultFalse;
  std::string text;
  try {
    text = instance_->saveState();
  } catch (...) {
    return kOutOfMemory;
  }
  // The host must report every byte written; a short write fails the save.
  const int32 size = static_cast<int32>(text.size());
  int32 written = size;
  if (state->write(text.data(), size, &written) != kResultOk || written != size) {
    return kResultFalse;
  }
  return kResultOk;
}

// ---- IAudioProcessor ----

tresult QzVst3::setBusArrangements(SpeakerArrangement*, int32 numIns, SpeakerArrangement* outputs,
                                   int32 numOuts) {
  // Only the layout with no inputs and one stereo output is accepted.
  return numIns == 0 && numOuts == 1 && outputs != nullptr && outputs[0] == kStereo ? kResultTrue
                                                                                      : kResultFalse;
}

tresult QzVst3::getBusArrangement(BusDirection dir, int32 index, SpeakerArrangement& arr) {
  if (dir != kOutput || index != 0) return kInvalidArgument;
  arr = kStereo;
  return kResultTrue;
}

tresult QzVst3::canProcessSampleSize(int32 symbolicSampleSize) {
  return symbolicSampleSize == kSample32 ? kResultTrue : kResultFalse;
}

uint32 QzVst3::getLatencySamples() { return 0; }

tresult QzVst3::setupProcessing(ProcessSetup& setup) {
  // Only 32-bit samples are accepted; otherwise nothing is changed.
  if (canProcessSampleSize(setup.symbolicSampleSize) != kResultTrue) return kResultFalse;
  instance_->engine().updateSampleRate(setup.sampleRate);
  instance_->engine().prepareBlockSize(setup.maxSamplesPerBlock);
  // The setup is kept so that setActive can reapply its sample rate.
  setup_ = setup;
  return kResultOk;
}

tresult QzVst3::setProcessing(TBool) { return kResultOk; }  // nothing to start or stop

uint32 QzVst3::getTailSamples() { return 0; }

void QzVst3::collectParameterChanges(IParameterChanges* changes) {
  if (changes == nullptr) return;
  EventList& events = instance_->events();
  QzEngine& engine = instance_->engine();
  const int32 queues = changes->getParameterCount();
  for (int32 q = 0; q < queues; ++q) {
    IParamValueQueue* queue = changes->getParameterData(q);
    if (queue == nullptr) continue;
    const ParamID id = queue->getParameterId();
    const int32 points = queue->getPointCount();
    if (points <= 0) continue;
    int32 offset = 0;
    ParamValue value = 0.0;
    if (id == kProgramParamId) {
      // The block starts with the last program asked for; asking for the current one keeps
      // its edits.
      if (queue->getPoint(points - 1, offset, value) == kResultOk) {
        const int program = programFromNormalized(value);
        // Program changes in the block use the audio-thread form of selection.
        if (program != engine.currentProgram.load()) engine.selectProgramOnAudioThread(program);
      }
      continue;
    }
    if (isRow(id)) {
      // The whole block takes the last point's value.
      if (queue->getPoint(points - 1, offset, value) == kResultOk) {
        // Engine rows take the value as float.
        engine.setParamNormalized(static_cast<int>(id), static_cast<float>(value));
      }
      continue;
    }
    // Any other id must be a MIDI mapping. Unlike rows, each of its points becomes its own
    // controller event at its own offset.
    const int n = midiMappingIndex(id);
    if (n < 0) continue;
    for (int32 p = 0; p < points; ++p) {
      if (queue->getPoint(p, offset, value) != kResultOk) continue;
      if (const auto event = mappedControllerEvent(offset, n, value)) events.add(*event);
    }
  }
}

void QzVst3::collectEvents(IEventList* list) {
  if (list == nullptr) return;
  EventList& events = instance_->events();
  const int32 count = list->getEventCount();
  for (int32 i = 0; i < count; ++i) {
    Event e{};
    if (list->getEvent(i, e) != kResultOk) continue;
    std::optional<MidiEvent> event;
    if (e.type == Event::kNoteOnEvent) {
      event = noteOnEvent(e.sampleOffset, e.noteOn.channel, e.noteOn.pitch, e.noteOn.velocity);
      // noteIds_ is a ring: once full, each new note overwrites the oldest entry. An id of −1
      // means the host gave the note no id.
      if (event && e.noteOn.noteId != -1) {
        noteIds_[nextNoteId_] = {e.noteOn.noteId, e.noteOn.channel & 15, e.noteOn.pitch};
        nextNoteId_ = (nextNoteId_ + 1) % noteIds_.size();
      }
      // The note-on is added here, and the pitch expression replaces it in event and is added at
      // the end of the loop, so the start comes first at the same offset. Cents ÷ 100 gives
      // semitones, so 50 cents becomes 0.5.
      if (event && e.noteOn.tuning != 0.0f && std::isfinite(e.noteOn.tuning)) {
        // The note's own tuning in cents, after its start at the same offset.
        events.add(*event);
        event = noteExpressionEvent(e.sampleOffset, NoteExpression::kPitch, e.noteOn.channel & 15,
                                    e.noteOn.pitch, e.noteOn.tuning / 100.0f);
      }
    } else if (e.type == Event::kNoteOffEvent) {
      event = noteOffEvent(e.sampleOffset, e.noteOff.channel, e.noteOff.pitch);
    } else if (e.type == Event::kPolyPressureEvent) {
      if (e.polyPressure.pitch >= 0 && e.polyPressure.pitch < 128) {
        event = noteExpressionEvent(e.sampleOffset, NoteExpression::kPressure, e.polyPressure.channel & 15,
                                    e.polyPressure.pitch, e.polyPressure.pressure);
      }
    } else if (e.type == Event::kNoteExpressionValueEvent) {
      // Volume (normalized 0.25 = unity, linear gain 4 · value), tuning (±120 semitones around
      // 0.5) and brightness (the timbre) reach the note's voices; other kinds are not used.
      const NoteExpressionValueEvent& x = e.noteExpressionValue;
      int channel = 0;
      int key = 0;
      const auto value = static_cast<float>(x.value);
      if (findNote(x.noteId, channel, key) && std::isfinite(value)) {
        // Examples: volume 0.25 becomes gain 1.0, and tuning 0.75 becomes 240 · 0.25 = 60
        // semitones.
        if (x.typeId == kVolumeTypeID) event = noteExpressionEvent(e.sampleOffset, NoteExpression::kVolume, channel, key, 4.0f * value);
        if (x.typeId == kTuningTypeID)
          event = noteExpressionEvent(e.sampleOffset, NoteExpression::kPitch, channel, key, 240.0f * (value - 0.5f));
        if (x.typeId == kBrightnessTypeID) event = noteExpressionEvent(e.sampleOffset, NoteExpression::kTimbre, channel, key, value);
      }
    }
    if (event) events.add(*event);
  }
}

bool QzVst3::findNote(int32 noteId, int& channel, int& key) const {
  if (noteId == -1) return false;
  // Newest first: a host may use an id again for a later note.
  for (size_t back = 1; back <= noteIds_.size(); ++back) {
    // back = 1 reaches the slot written last. Adding the size before subtracting keeps the
    // unsigned index from wrapping: with nextNoteId_ = 0 and back = 1, the index is size − 1.
    const NoteIdEntry& entry = noteIds_[(nextNoteId_ + noteIds_.size() - back) % noteIds_.size()];
    if (entry.noteId != noteId) continue;
    channel = entry.channel;
    key = entry.key;
    return true;
  }
  return false;
}

tresult QzVst3::process(ProcessData& data) {
  try {
    return processBlock(data);
  } catch (...) {  // no exception reaches the host: the block is dropped and silent
    instance_->events().clear();
    // The output is silenced only when the buffers are shaped the way processBlock itself
    // requires.
    if (data.numOutputs >= 1 && data.outputs != nullptr && data.outputs[0].numChannels >= 2 &&
        data.symbolicSampleSize == kSample32 && data.outputs[0].channelBuffers32 != nullptr) {
      Sample32** channels = data.outputs[0].channelBuffers32;
      silenceBlock(channels[0], channels[1], data.numSamples);
    }
    return kResultFalse;
  }
}

tresult QzVst3::processBlock(ProcessData& data) {
  // The thread is recorded on every block, so onProcessThread can tell the audio thread from
  // UI-thread calls.
  processThread_.store(std::this_thread::get_id(), std::memory_order_relaxed);
  EventList& events = instance_->events();
  events.clear();
  try {
    collectParameterChanges(data.inputParameterChanges);
    collectEvents(data.inputEvents);
  } catch (...) {  // only an event list growing past its reserve can throw
    events.clear();
    return kOutOfMemory;
  }
  // Parameter events and note events come from separate host lists, so they are merged here by
  // sample offset.
  events.sortByOffset();

  if (data.numOutputs < 1 || data.outputs == nullptr || data.outputs[0].numChannels < 2 ||
      data.numSamples < 0 || data.symbolicSampleSize != kSample32) {
    events.clear();
    // With an unusable output layout the block is skipped. A 32-bit request still gets kResultOk;
    // other sample sizes get kResultFalse.
    return data.symbolicSampleSize == kSample32 ? kResultOk : kResultFalse;
  }
  const ProcessContext* context = data.processContext;
  const double tempo = blockTempo(
      context != nullptr && (context->state & ProcessContext::kTempoValid) != 0,
      context != nullptr ? context->tempo : 0.0);
  AudioBusBuffers& out = data.outputs[0];
  // A block with no samples still delivers its events and parameter changes to the engine.
  if (data.numSamples == 0) {
    instance_->render(nullptr, nullptr, 0, tempo);  // events still reach the engine
    reportLearnedRows(data.outputParameterChanges);
    return kResultOk;
  }
  Sample32** channels = out.channelBuffers32;
  if (channels == nullptr || channels[0] == nullptr || channels[1] == nullptr) {
    events.clear();
    return kResultFalse;
  }
  instance_->render(channels[0], channels[1], data.numSamples, tempo);
  // All output samples were written, so no channel is marked silent.
  out.silenceFlags = 0;
  reportLearnedRows(data.outputParameterChanges);
  return kResultOk;
}

void QzVst3::reportLearnedRows(IParameterChanges* changes) {
  QzEngine& engine = instance_->engine();
  // Rows moved by MIDI learn go back to the host as output changes at offset 0. When the host
  // gives no changes list, the moves are still taken but not reported.
  engine.midiLearn.takeMovedRows([&](int row) {
    if (changes == nullptr) return;
    int32 index = 0;
    IParamValueQueue* queue = changes->addParameterData(static_cast<ParamID>(row), index);
    int32 point = 0;
    if (queue != nullptr) queue->addPoint(0, engine.getParamNormalized(row), point);
  });
}

// ---- IEditController ----

tresult QzVst3::setComponentState(IBStream*) { return kResultOk; }  // already ours: one object

// All state travels in the component state, so the controller state reads and writes nothing.
tresult QzVst3::setControllerStateFrom(IBStream*) { return kResultOk; }

tresult QzVst3::getControllerStateInto(IBStream*) { return kResultOk; }

// The published layout: engine rows first, then the MIDI-mapping parameters, with the program
// parameter last.
int32 QzVst3::getParameterCount() { return initialized_ ? kPublishedParams : 0; }

tresult QzVst3::getParameterInfo(int32 paramIndex, ParameterInfo& info) {
  if (!initialized_ || paramIndex < 0 || paramIndex >= kPublishedParams) return kResultFalse;
  std::memset(&info, 0, sizeof info);
  info.unitId = kRootUnitId;
  try {
    if (paramIndex < kParamCount) {
      info.id = static_cast<ParamID>(paramIndex);
      copyUtf16(paramTitle(paramIndex), info.title, 128);
      info.stepCount = paramStepCount(paramIndex);
      info.defaultNormalizedValue = rowDefaults_[static_cast<size_t>(paramIndex)];
      info.flags = ParameterInfo::kCanAutomate;
    } else if (paramIndex == kPublishedParams - 1) {
      info.id = kProgramParamId;
      copyUtf16("Program", info.title, 128);
      copyUtf16("Program", info.shortTitle, 128);
      // One step per program after the first, so an empty or single-program library gives 0 steps.
      info.stepCount = libraryCount() - 1;
      info.flags = ParameterInfo::kCanAutomate | ParameterInfo::kIsList | ParameterInfo::kIsProgramChange;
    } else {
      const int n = paramIndex - kParamCount;
      // Mapping parameters keep flags 0 from the memset, so they are published without
      // kCanAutomate.
      info.id = static_cast<ParamID>(midiMappingId(n));
      copyUtf16("MIDI CC " + std::to_string(n), info.title, 128);
      info.defaultNormalizedValue = n == kPitchBendMapping ? 0.5 : 0.0;
    }
  } catch (...) {
    return kOutOfMemory;
  }
  return kResultOk;
}

tresult QzVst3::getParamStringByValue(ParamID id, ParamValue valueNormalized, String128 string) {
  if (string == nullptr) return kInvalidArgument;
  try {
    if (isRow(id)) {
      copyUtf16(paramDisplayText(static_cast<int>(id), valueNormalized), string, 128);
      return kResultOk;
    }
    if (id == kProgramParamId) {
      // The name comes from the nearest program, so any normalized value shows some program's
      // name.
      copyUtf16(ProgramLibrary::instance().name(programFromNormalized(valueNormalized)), string, 128);
      return kResultOk;
    }
    if (midiMappingIndex(id) >= 0) {
      char text[32];
      // The value is shown clamped, with four decimals; for example 0.5 shows as "0.5000".
      std::snprintf(text, sizeof text, "%.4f", unitClamp(valueNormalized));
      copyUtf16(text, string, 128);
      return kResultOk;
    }
  } catch (...) {
    return kOutOfMemory;
  }
  return kResultFalse;
}

tresult QzVst3::getParamValueByString(ParamID id, TChar* string, ParamValue& valueNormalized) {
  if (string == nullptr) return kInvalidArgument;
  try {
    // At most 1024 UTF-16 units of the host's text are read.
    const std::string text = toUtf8(string, kTypedTextUnits);
    if (isRow(id)) {
      valueNormalized = paramValueFromText(static_cast<int>(id), text);
      return kResultOk;
    }
    if (id == kProgramParamId) {
      const int program = ProgramLibrary::instance().findProgramByName(text);
      if (program < 0) return kResultFalse;
      valueNormalized = programToNormalized(program);
      return kResultOk;
    }
    if (midiMappingIndex(id) >= 0) {
      char* end = nullptr;
      const double value = std::strtod(text.c_str(), &end);
      // Text with no leading number is refused; trailing characters are ignored, so "0.3x" reads
      // as 0.3.
      if (end == text.c_str()) return kResultFalse;
      valueNormalized = unitClamp(value);
      return kResultOk;
    }
  } catch (...) {
    return kOutOfMemory;
  }
  return kResultFalse;
}

// The program parameter's plain value is the program's index; every other one is its own.
ParamValue QzVst3::normalizedParamToPlain(ParamID id, ParamValue value) {
  return id == kProgramParamId ? programFromNormalized(value) : value;
}

ParamValue QzVst3::plainParamToNormalized(ParamID id, ParamValue value) {
  if (id != kProgramParamId) return value;
  // The value is clamped before lround so it stays in range for the conversion. −1 then ends at
  // program 0, and plain 2.6 rounds to 3.
  return std::isfinite(value) ? programToNormalized(static_cast<int>(std::lround(std::clamp(value, -1.0, 1e9)))) : 0.0;
}

ParamValue QzVst3::getParamNormalized(ParamID id) {
  if (isRow(id)) return instance_->engine().getParamNormalized(static_cast<int>(id));
  if (id == kProgramParamId) return programToNormalized(instance_->engine().currentProgram.load());
  const int n = midiMappingIndex(id);
  return n >= 0 ? mappingValues_[static_cast<size_t>(n)].load(std::memory_order_relaxed) : 0.0;
}

tresult QzVst3::setParamNormalized(ParamID id, ParamValue value) {
  if (isRow(id)) {
    instance_->engine().setParamNormalized(static_cast<int>(id), static_cast<float>(value));
    return kResultOk;
  }
  if (id == kProgramParamId) {
    // A host choosing from its program list while not processing; the current program asked
    // for again keeps its edits.
    QzEngine& engine = instance_->engine();
    const int program = programFromNormalized(value);
    // A host selection while not processing uses the non-audio form of selection.
    if (program != engine.currentProgram.load()) engine.selectProgram(program);
    return kResultOk;
  }
  const int n = midiMappingIndex(id);
  if (n < 0) return kResultFalse;
  // Mapping values are only stored and read back here; the engine receives them only as events
  // from process.
  mappingValues_[static_cast<size_t>(n)].store(unitClamp(value), std::memory_order_relaxed);
  return kResultOk;
}

tresult QzVst3::setComponentHandler(IComponentHandler* handler) {
  // Setting the same handler again leaves the reference count unchanged.
  if (handler == handler_) return kResultTrue;
  if (handler != nullptr) handler->addRef();
  if (handler_ != nullptr) handler_->release();
  handler_ = handler;
  return kResultTrue;
}

IPlugView* QzVst3::createView(FIDString name) {
  if (name == nullptr || std::strcmp(name, "editor") != 0) return nullptr;
  // An allocation failure returns no view instead of throwing.
  return new (std::nothrow) QzView(*this);
}

// ---- IMidiMapping ----

tresult QzVst3::getMidiControllerAssignment(int32 busIndex, int16, CtrlNumber controller,
                                            ParamID& id) {
  if (busIndex != 0) return kResultFalse;
  // CC 0–127 map to their own mapping parameters, aftertouch and pitch bend to theirs, and program
  // change to the program parameter.
  if (controller >= 0 && controller <= 127) {
    id = static_cast<ParamID>(midiMappingId(controller));
  } else if (controller == kAfterTouch) {
    id = static_cast<ParamID>(midiMappingId(kPressureMapping));
  } else if (controller == kPitchBend) {
    id = static_cast<ParamID>(midiMappingId(kPitchBendMapping));
  } else if (controller == kCtrlProgramChange) {
    id = kProgramParamId;
  } else {
    return kResultFalse;
  }
  return kResultTrue;
}

// ---- INoteExpressionController ----

int32 QzVst3::getNoteExpressionCount(int32 busIndex, int16 /*channel*/) {
  return busIndex == 0 ? noteExpressionTypeCount() : 0;
}

tresult QzVst3::getNoteExpressionInfo(int32 busIndex, int16 /*channel*/, int32 index, NoteExpressionTypeInfo& info) {
  if (busIndex != 0 || !noteExpressionTypeInfo(index, info)) return kInvalidArgument;
  return kResultOk;
}

tresult QzVst3::getNoteExpressionStringByValue(int32 busIndex, int16 /*channel*/, NoteExpressionTypeID id,
                                               NoteExpressionValue value, String128 string) {
  if (string == nullptr) return kInvalidArgument;
  try {
    std::string text;
    // Bus 0 is the only bus with note expressions.
    if (busIndex != 0 || !noteExpressionText(id, value, text)) return kResultFalse;
    copyUtf16(text, string, 128);
  } catch (...) {
    return kOutOfMemory;
  }
  return kResultOk;
}

tresult QzVst3::getNoteExpressionValueByString(int32 busIndex, int16 /*channel*/, NoteExpressionTypeID id,
                                               const TChar* string, NoteExpressionValue& value) {
  if (string == nullptr) return kInvalidArgument;
  try {
    if (busIndex != 0 || !noteExpressionFromText(id, toUtf8(string, kTypedTextUnits), value)) return kResultFalse;
  } catch (...) {
    return kOutOfMemory;
  }
  return kResultOk;
}

// ---- IUnitInfo ----

int32 QzVst3::getUnitCount() { return 1; }

tresult QzVst3::getUnitInfo(int32 unitIndex, UnitInfo& info) {
  if (unitIndex != 0) return kResultFalse;
  std::memset(&info, 0, sizeof info);
  info.id = kRootUnitId;
  info.parentUnitId = kNoParentUnitId;
  copyUtf16("Root", info.name, 128);
  info.programListId = kProgramListId;
  return kResultTrue;
}

int32 QzVst3::getProgramListCount() { return 1; }

tresult QzVst3::getProgramListInfo(int32 listIndex, ProgramListInfo& info) {
  if (listIndex != 0) return kResultFalse;
  std::memset(&info, 0, sizeof info);
  info.id = kProgramListId;
  copyUtf16("Programs", info.name, 128);
  // This is the library's real count, which can be 0, unlike libraryCount.
  info.programCount = ProgramLibrary::instance().count();
  return kResultTrue;
}

tresult QzVst3::getProgramName(ProgramListID listId, int32 programIndex, String128 name) {
  if (name == nullptr) return kInvalidArgument;
  const ProgramLibrary& library = ProgramLibrary::instance();
  if (listId != kProgramListId || programIndex < 0 || programIndex >= library.count()) return kResultFalse;
  try {
    copyUtf16(library.name(programIndex), name, 128);
  } catch (...) {
    return kOutOfMemory;
  }
  return kResultTrue;
}

// Programs carry no extra attributes and no pitch names.
tresult QzVst3::getProgramInfo(ProgramListID, int32, CString, String128) { return kResultFalse; }

tresult QzVst3::hasProgramPitchNames(ProgramListID, int32) { return kResultFalse; }

tresult QzVst3::getProgramPitchName(ProgramListID, int32, int16, String128) { return kResultFalse; }

UnitID QzVst3::getSelectedUnit() { return selectedUnit_; }

tresult QzVst3::selectUnit(UnitID unitId) {
  // Only the root unit exists, so it is the only unit that can be selected.
  if (unitId != kRootUnitId) return kResultFalse;
  selectedUnit_ = unitId;
  return kResultTrue;
}

tresult QzVst3::getUnitByBus(MediaType type, BusDirection dir, int32 busIndex, int32, UnitID& unitId) {
  if (!isEventIn(type, dir, busIndex)) return kResultFalse;
  unitId = kRootUnitId;  // every MIDI channel plays the one unit's program
  return kResultTrue;
}

tresult QzVst3::setUnitProgramData(int32, int32, IBStream*) { return kResultFalse; }

// ---- IConnectionPoint ----

tresult QzVst3::connect(IConnectionPoint* other) {
  if (other == nullptr) return kInvalidArgument;
  // Only one peer is kept at a time, and it is held without a reference.
  if (peer_ != nullptr) return kResultFalse;
  peer_ = other;
  return kResultOk;
}

tresult QzVst3::disconnect(IConnectionPoint* other) {
  if (other == nullptr || other != peer_) return kResultFalse;
  peer_ = nullptr;
  return kResultOk;
}

// No message is ever handled; every non-null message gets kResultFalse.
tresult QzVst3::notify(IMessage* message) { return message == nullptr ? kInvalidArgument : kResultFalse; }

}  // namespace velkor
