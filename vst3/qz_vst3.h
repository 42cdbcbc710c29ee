// The VST3 plug-in object: one reference-counted object that is the component, the audio
// processor and the edit controller at once (a single-component effect), plus MIDI mapping,
// unit info, the note expressions it handles and a connection point. It owns one plug-in instance (and so one engine) for its
// whole life. Threads: "UI" is the host's main thread, "audio" its processing thread.
#pragma once

#include <array>
#include <atomic>
#include <memory>
#include <thread>

#include "plugin/midi_mapping.h"
#include "plugin/plugin_instance.h"
#include "vst3/vst3_abi.h"

namespace velkor {

// The component and the controller both declare getState/setState with one signature; these
// two shims give each its own entry so that the whole state travels once, as component state.
class ComponentStateEntries : public vst3::IComponent {
 public:
  vst3::tresult setState(vst3::IBStream* state) final { return setComponentStateFrom(state); }
  vst3::tresult getState(vst3::IBStream* state) final { return getComponentStateInto(state); }
  virtual vst3::tresult setComponentStateFrom(vst3::IBStream* state) = 0;
  virtual vst3::tresult getComponentStateInto(vst3::IBStream* state) = 0;
};

class ControllerStateEntries : public vst3::IEditController {
 public:
  vst3::tresult setState(vst3::IBStream* state) final { return setControllerStateFrom(state); }
  vst3::tresult getState(vst3::IBStream* state) final { return getControllerStateInto(state); }
  virtual vst3::tresult setControllerStateFrom(vst3::IBStream* state) = 0;
  virtual vst3::tresult getControllerStateInto(vst3::IBStream* state) = 0;
};

class QzVst3 final : public ComponentStateEntries,
                     public vst3::IAudioProcessor,
                     public ControllerStateEntries,
                     public vst3::IMidiMapping,
                     public vst3::IUnitInfo,
                     public vst3::INoteExpressionController,
                     public vst3::IConnectionPoint {
 public:
  static constexpr int kMappingParams = kMidiMappingCount;
  // The program-change parameter: stepped over the library's programs (factory and user), in
  // the root unit, whose program list names them. Its id sits apart from the rows (0…657) and
  // the MIDI-mapping parameters (100000…100129).
  static constexpr vst3::ParamID kProgramParamId = 200000;
  static constexpr vst3::ProgramListID kProgramListId = 1;
  static constexpr int kPublishedParams = kParamCount + kMappingParams + 1;

  // UI thread (the factory's createInstance): constructs the engine. Reference count 1.
  QzVst3();
  QzVst3(const QzVst3&) = delete;
  QzVst3& operator=(const QzVst3&) = delete;

  // ---- FUnknown, any thread ----
  // Answers FUnknown, IPluginBase, IComponent, IAudioProcessor, IEditController, IMidiMapping,
  // IUnitInfo, INoteExpressionController and IConnectionPoint with this object (adding a reference); kNoInterface and a
  // null *obj otherwise; kInvalidArgument for a null obj.
  vst3::tresult queryInterface(const vst3::TUID iid, void** obj) override;
  vst3::uint32 addRef() override;
  // Destroys the object (terminating it first if the host did not) at count 0.
  vst3::uint32 release() override;

  // ---- IPluginBase, UI thread ----
  // Publishes buses and parameters and installs the engine callbacks; keeps a reference to
  // context. kResultFalse when already initialized (terminate first).
  vst3::tresult initialize(vst3::FUnknown* context) override;
  // Drops buses, parameters, callbacks, the handler and the context; the engine stays.
  vst3::tresult terminate() override;

  // ---- IComponent, UI thread ----
  vst3::tresult getControllerClassId(vst3::TUID classId) override;  // kResultFalse: none apart
  vst3::tresult setIoMode(vst3::IoMode mode) override;
  vst3::int32 getBusCount(vst3::MediaType type, vst3::BusDirection dir) override;
  vst3::tresult getBusInfo(vst3::MediaType type, vst3::BusDirection dir, vst3::int32 index,
                           vst3::BusInfo& bus) override;
  vst3::tresult getRoutingInfo(vst3::RoutingInfo& inInfo, vst3::RoutingInfo& outInfo) override;
  vst3::tresult activateBus(vst3::MediaType type, vst3::BusDirection dir, vst3::int32 index,
                            vst3::TBool state) override;
  // Activation re-applies the last setup's sample rate (which cuts all voices).
  vst3::tresult setActive(vst3::TBool state) override;
  // Whole plug-in state: the state text in one write; loading reads pieces of 4096 bytes until
  // a read fails or brings nothing (at most the state size limit + 1 bytes are kept).
  vst3::tresult setComponentStateFrom(vst3::IBStream* state) override;
  vst3::tresult getComponentStateInto(vst3::IBStream* state) override;

  // ---- IAudioProcessor ----
  // UI thread. Only no inputs and one stereo output are accepted.
  vst3::tresult setBusArrangements(vst3::SpeakerArrangement* inputs, vst3::int32 numIns,
                                   vst3::SpeakerArrangement* outputs, vst3::int32 numOuts) override;
  vst3::tresult getBusArrangement(vst3::BusDirection dir, vst3::int32 index,
                                  vst3::SpeakerArrangement& arr) override;
  // Any thread: 32-bit float only.
  vst3::tresult canProcessSampleSize(vst3::int32 symbolicSampleSize) override;
  vst3::uint32 getLatencySamples() override;
  // UI thread, while inactive: the engine takes the rate; refused for 64-bit samples.
  vst3::tresult setupProcessing(vst3::ProcessSetup& setup) override;
  // Audio or UI thread.
  vst3::tresult setProcessing(vst3::TBool state) override;
  // Audio thread: parameter changes, events, tempo, then one engine block; rows a learned MIDI
  // controller moved go to the host as output parameter changes (performEdit is the UI
  // thread's path only). No exception reaches the host: a block that fails is silent and
  // answers kResultFalse.
  vst3::tresult process(vst3::ProcessData& data) override;
  vst3::uint32 getTailSamples() override;

  // ---- IEditController, UI thread ----
  vst3::tresult setComponentState(vst3::IBStream* state) override;
  vst3::tresult setControllerStateFrom(vst3::IBStream* state) override;
  vst3::tresult getControllerStateInto(vst3::IBStream* state) override;
  vst3::int32 getParameterCount() override;
  vst3::tresult getParameterInfo(vst3::int32 paramIndex, vst3::ParameterInfo& info) override;
  vst3::tresult getParamStringByValue(vst3::ParamID id, vst3::ParamValue valueNormalized,
                                      vst3::String128 string) override;
  vst3::tresult getParamValueByString(vst3::ParamID id, vst3::TChar* string,
                                      vst3::ParamValue& valueNormalized) override;
  vst3::ParamValue normalizedParamToPlain(vst3::ParamID id, vst3::ParamValue value) override;
  vst3::ParamValue plainParamToNormalized(vst3::ParamID id, vst3::ParamValue value) override;
  // Rows read and write the engine's live values (also from the audio thread's point of
  // view: a write is heard from the next block).
  vst3::ParamValue getParamNormalized(vst3::ParamID id) override;
  vst3::tresult setParamNormalized(vst3::ParamID id, vst3::ParamValue value) override;
  vst3::tresult setComponentHandler(vst3::IComponentHandler* handler) override;
  // A new editor view for "editor" (reference count 1, owned by the caller); null otherwise.
  vst3::IPlugView* createView(vst3::FIDString name) override;

  // ---- IMidiMapping, UI thread ----
  vst3::tresult getMidiControllerAssignment(vst3::int32 busIndex, vst3::int16 channel,
                                            vst3::CtrlNumber controller, vst3::ParamID& id) override;

  // ---- IUnitInfo, UI thread: one root unit with one program list, the library ----
  vst3::int32 getUnitCount() override;
  vst3::tresult getUnitInfo(vst3::int32 unitIndex, vst3::UnitInfo& info) override;
  vst3::int32 getProgramListCount() override;
  vst3::tresult getProgramListInfo(vst3::int32 listIndex, vst3::ProgramListInfo& info) override;
  vst3::tresult getProgramName(vst3::ProgramListID listId, vst3::int32 programIndex,
                               vst3::String128 name) override;
  vst3::tresult getProgramInfo(vst3::ProgramListID listId, vst3::int32 programIndex,
                               vst3::CString attributeId, vst3::String128 attributeValue) override;
  vst3::tresult hasProgramPitchNames(vst3::ProgramListID listId, vst3::int32 programIndex) override;
  vst3::tresult getProgramPitchName(vst3::ProgramListID listId, vst3::int32 programIndex,
                                    vst3::int16 midiPitch, vst3::String128 name) override;
  vst3::UnitID getSelectedUnit() override;
  vst3::tresult selectUnit(vst3::UnitID unitId) override;
  vst3::tresult getUnitByBus(vst3::MediaType type, vst3::BusDirection dir, vst3::int32 busIndex,
                             vst3::int32 channel, vst3::UnitID& unitId) override;
  vst3::tresult setUnitProgramData(vst3::int32 listOrUnitId, vst3::int32 programIndex,
                                   vst3::IBStream* data) override;

  // ---- INoteExpressionController, UI thread ----
  // Volume, tuning and brightness on every channel of event bus 0; none on other buses.
  vst3::int32 getNoteExpressionCount(vst3::int32 busIndex, vst3::int16 channel) override;
  // kInvalidArgument for another bus or an index out of range.
  vst3::tresult getNoteExpressionInfo(vst3::int32 busIndex, vst3::int16 channel, vst3::int32 index,
                                      vst3::NoteExpressionTypeInfo& info) override;
  // kResultFalse for a kind not listed or text with no number; kInvalidArgument for null text.
  vst3::tresult getNoteExpressionStringByValue(vst3::int32 busIndex, vst3::int16 channel,
                                               vst3::NoteExpressionTypeID id, vst3::NoteExpressionValue value,
                                               vst3::String128 string) override;
  vst3::tresult getNoteExpressionValueByString(vst3::int32 busIndex, vst3::int16 channel,
                                               vst3::NoteExpressionTypeID id, const vst3::TChar* string,
                                               vst3::NoteExpressionValue& value) override;

  // ---- IConnectionPoint, UI thread: nothing to exchange, processor and controller are one ----
  vst3::tresult connect(vst3::IConnectionPoint* other) override;
  vst3::tresult disconnect(vst3::IConnectionPoint* other) override;
  vst3::tresult notify(vst3::IMessage* message) override;

  // UI thread (the editor's timer, host calls): tells the host what changed since the last
  // look — new parameter values after a program change on the audio thread, and a library
  // rebuilt (a program saved) through IUnitHandler and new parameter step counts.
  void tellHostAboutChanges();

  PluginInstance& instance() { return *instance_; }
  // The host context given to initialize (null outside it); the editor view asks it for the
  // run loop when the frame does not offer one.
  vst3::FUnknown* hostContext() const { return hostContext_; }

 private:
  ~QzVst3();
  void installCallbacks();
  void collectParameterChanges(vst3::IParameterChanges* changes);
  void collectEvents(vst3::IEventList* events);
  bool onProcessThread() const;
  // Audio thread: one point at offset 0 for each row a learned controller moved; with no
  // output list the rows are dropped (the engine and the editor have the values already).
  void reportLearnedRows(vst3::IParameterChanges* changes);
  vst3::tresult processBlock(vst3::ProcessData& data);
  // The channel and key of the note the host started with noteId (false when not known).
  bool findNote(vst3::int32 noteId, int& channel, int& key) const;

  std::atomic<vst3::uint32> refCount_{1};
  std::unique_ptr<PluginInstance> instance_;
  bool initialized_ = false;
  vst3::FUnknown* hostContext_ = nullptr;      // referenced while initialized
  vst3::IComponentHandler* handler_ = nullptr;  // referenced while set
  vst3::IConnectionPoint* peer_ = nullptr;      // not referenced: never called
  std::array<double, kParamCount> rowDefaults_{};  // the rows' values at initialize
  std::array<std::atomic<double>, kMappingParams> mappingValues_{};
  vst3::ProcessSetup setup_{vst3::kRealtime, vst3::kSample32, 1024, 44100.0};
  vst3::UnitID selectedUnit_ = vst3::kRootUnitId;
  std::atomic<std::thread::id> processThread_{};
  std::atomic<bool> valuesChangedPending_{false};  // set on the audio thread, told on the UI's
  std::atomic<uint64_t> libraryGeneration_{0};       // the library the host was last told of
  // Processing thread: the host's note ids of the last notes started, for note expressions.
  struct NoteIdEntry {
    vst3::int32 noteId = -1;
    int channel = 0;
    int key = 0;
  };
  std::array<NoteIdEntry, 128> noteIds_{};
  size_t nextNoteId_ = 0;
};

}  // namespace velkor
