// The VST 2.4 plug-in object: the effect record the host holds, the host callback, one plug-in
// instance (engine, the MIDI events waiting for the next process call, state), the last state
// text handed out and the editor's rectangle. The C entry points in dispatcher.cpp cast the
// record back to this object and forward here.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <string>
#include <vector>

#include "plugin/plugin_instance.h"
#include "vst2/vst2_abi.h"

namespace velkor {

constexpr int32_t kVst2UniqueId = vst2::fourCharCode("Vlkr");
constexpr int32_t kVst2Version = 1000;
constexpr int kMaxPendingEvents = 1024;

class QzWindow;
// Closes and deletes an editor window (defined with the editor opcodes, where the window's type
// is known).
struct EditorWindowDeleter {
  void operator()(QzWindow* window) const;
};

class QzVst2 {
 public:
  // Builds the engine and fills the effect record. hostCallback may be null.
  explicit QzVst2(vst2::HostCallback hostCallback);
  ~QzVst2();
  QzVst2(const QzVst2&) = delete;
  QzVst2& operator=(const QzVst2&) = delete;

  // The object behind a record the host hands back; null for a record that is not ours.
  static QzVst2* fromEffect(vst2::AEffect* effect);

  // Any thread the host calls the dispatcher on (UI thread for most opcodes, the audio thread
  // for effProcessEvents and, in some hosts, effSetProgram). Unknown opcodes answer 0.
  intptr_t dispatch(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt);

  // Any thread: the row's normalized value; 0 outside 0…657.
  float getParameter(int32_t index) const;
  // Any thread: stores the row's normalized value (no echo to the host).
  void setParameter(int32_t index, float value);

  // Audio thread: renders frames into outputs[0] and outputs[1], consuming the pending
  // events. processAccumulating adds the rendered block to what the buffers hold. The C entry
  // points catch what these throw: no exception reaches the host.
  void processReplacing(float** outputs, int32_t frames);
  void processAccumulating(float** outputs, int32_t frames);

  // UI thread (effSetBlockSize): sizes the accumulating callback's scratch for blocks of up to
  // frames samples, so that the audio thread does not grow it.
  void prepareBlockSize(intptr_t frames);

  // Audio thread (before the process call they belong to): queues MIDI events, at most 1024
  // until the next process call.
  void processEvents(const vst2::VstEvents* events);

  // Either thread: selects library program index. On the thread that runs the process
  // callbacks it takes the library's ready-made record (no parsing, allocation or waiting);
  // on any other thread it loads the program the ordinary way.
  void setProgram(intptr_t index);

  // UI thread: the state text for the host (valid until the next call) and its restore.
  intptr_t getChunk(void** data);
  void setChunk(const void* data, intptr_t size);

  // Audio thread: the host's tempo, or 120 when the host gives none.
  double hostTempo() const;

  QzEngine& engine() { return instance.engine(); }

  vst2::AEffect effect{};
  vst2::HostCallback hostCallback = nullptr;
  PluginInstance instance;  // its event list holds the pending events
  std::string chunk;
  vst2::ERect editorRect{};
  float sampleRate = 44100.0f;
  // The open editor window (UI thread); declared after the instance so that it goes first.
  std::unique_ptr<QzWindow, EditorWindowDeleter> window;

 private:
  intptr_t callHost(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) const;
  void installEngineCallbacks();
  void render(float* outL, float* outR, int32_t frames);

  // UI thread: audioMasterAutomate for each row a learned MIDI controller moved since the
  // last call (the audio thread only marks them). effEditIdle calls it.
  void reportLearnedRows();

  // The editor's opcodes, kept together in editor_opcodes.cpp; all UI thread.
  intptr_t editGetRect(void* ptr);
  intptr_t editOpen(void* parent);
  void editClose();
  intptr_t editIdle();
  // modifiers: the key event's modifier bits (1 Shift, 2 Alt, 4 Command, 8 Control).
  intptr_t editKeyDown(int32_t character, intptr_t virtualKey, int modifiers);
  intptr_t editKeyUp(int32_t character, intptr_t virtualKey);

  // The thread of the last process call; effSetProgram compares against it.
  std::atomic<std::thread::id> processThread_{};
  // Main thread: audioMasterUpdateDisplay when a program change in the process callback left
  // one pending, else nothing.
  void deliverDisplayUpdate();

  // A program change in the process callback waits here for the next main-thread call.
  std::atomic<bool> displayUpdatePending_{false};
  // The accumulating callback's scratch blocks; sized for common blocks at creation and grown
  // only for a longer block.
  std::vector<float> scratchL_, scratchR_;
};

}  // namespace velkor
