// A minimal VST 2.4 host for tests: loads the built module with dlopen, creates instances
// through VSTPluginMain with a host callback that answers the version and the time info, and
// wraps the dispatcher and the process callbacks.
#pragma once

#include <dlfcn.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "vst2/vst2_abi.h"

namespace velkor::test {

using vst2::AEffect;

// What the host callback answers and what it saw. One per process; tests reset it.
struct HostState {
  intptr_t version = 2400;
  bool answersTime = true;
  vst2::VstTimeInfo time{};
  int automateCalls = 0;
  int32_t lastAutomateIndex = -1;
  float lastAutomateValue = 0.0f;
  int updateDisplayCalls = 0;
  int timeRequests = 0;
  intptr_t lastTimeRequestFlags = 0;

  void reset() {
    *this = HostState{};
    time.sampleRate = 44100.0;
    time.tempo = 120.0;
    time.flags = vst2::kVstTempoValid;
  }
};

inline HostState& hostState() {
  static HostState state;
  return state;
}

inline intptr_t hostCallback(AEffect* /*effect*/, int32_t opcode, int32_t index,
                             intptr_t value, void* /*ptr*/, float opt) {
  HostState& host = hostState();
  switch (opcode) {
    case vst2::audioMasterVersion:
      return host.version;
    case vst2::audioMasterGetTime:
      ++host.timeRequests;
      host.lastTimeRequestFlags = value;
      return host.answersTime ? reinterpret_cast<intptr_t>(&host.time) : 0;
    case vst2::audioMasterAutomate:
      ++host.automateCalls;
      host.lastAutomateIndex = index;
      host.lastAutomateValue = opt;
      return 0;
    case vst2::audioMasterUpdateDisplay:
      ++host.updateDisplayCalls;
      return 1;
    default:
      return 0;
  }
}

using EntryProc = AEffect* (*)(vst2::HostCallback);

// The module, loaded once per process and kept loaded.
struct Vst2Module {
  void* handle = nullptr;
  EntryProc pluginMain = nullptr;
  EntryProc main = nullptr;
  std::string error;

  static Vst2Module& instance(const char* path) {
    static Vst2Module module(path);
    return module;
  }

 private:
  explicit Vst2Module(const char* path) {
    handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      error = dlerror();
      return;
    }
    pluginMain = reinterpret_cast<EntryProc>(dlsym(handle, "VSTPluginMain"));
    main = reinterpret_cast<EntryProc>(dlsym(handle, "main"));
  }
};

// One instance; effClose on destruction.
class Vst2Instance {
 public:
  explicit Vst2Instance(EntryProc entry) : effect_(entry(hostCallback)) {}
  ~Vst2Instance() {
    if (effect_ != nullptr) dispatch(vst2::effClose);
  }
  Vst2Instance(const Vst2Instance&) = delete;
  Vst2Instance& operator=(const Vst2Instance&) = delete;

  AEffect* effect() const { return effect_; }

  intptr_t dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                    float opt = 0.0f) const {
    return effect_->dispatcher(effect_, opcode, index, value, ptr, opt);
  }

  std::string text(int32_t opcode, int32_t index = 0) const {
    char buffer[256] = {};
    dispatch(opcode, index, 0, buffer);
    return buffer;
  }

  // Sends MIDI messages (deltaFrames, status, data1, data2) in one effProcessEvents call.
  struct Midi {
    int32_t delta;
    uint8_t status, data1, data2;
  };
  intptr_t sendMidi(const std::vector<Midi>& messages) const {
    std::vector<vst2::VstMidiEvent> events(messages.size());
    // VstEvents declares two pointers; the host allocates room for all of them.
    std::vector<intptr_t> storage(2 + messages.size() + 2);
    auto* list = reinterpret_cast<vst2::VstEvents*>(storage.data());
    list->numEvents = static_cast<int32_t>(messages.size());
    for (size_t i = 0; i < messages.size(); ++i) {
      vst2::VstMidiEvent& e = events[i];
      e.type = vst2::kVstMidiType;
      e.byteSize = sizeof e;
      e.deltaFrames = messages[i].delta;
      e.midiData[0] = static_cast<char>(messages[i].status);
      e.midiData[1] = static_cast<char>(messages[i].data1);
      e.midiData[2] = static_cast<char>(messages[i].data2);
      list->events[i] = reinterpret_cast<vst2::VstEvent*>(&e);
    }
    return dispatch(vst2::effProcessEvents, 0, 0, list);
  }

  // Renders frames with the replacing (or accumulating) callback into left/right, which keep
  // what they held for the accumulating one.
  void render(std::vector<float>& left, std::vector<float>& right, int frames,
              bool accumulating = false) const {
    left.resize(static_cast<size_t>(frames));
    right.resize(static_cast<size_t>(frames));
    float* outputs[2] = {left.data(), right.data()};
    if (accumulating) {
      effect_->process(effect_, nullptr, outputs, frames);
    } else {
      effect_->processReplacing(effect_, nullptr, outputs, frames);
    }
  }

  std::string chunk() const {
    void* data = nullptr;
    const intptr_t size = dispatch(vst2::effGetChunk, 0, 0, &data);
    return size > 0 && data != nullptr ? std::string(static_cast<const char*>(data),
                                                     static_cast<size_t>(size))
                                       : std::string();
  }
  void setChunk(const std::string& text) const {
    dispatch(vst2::effSetChunk, 0, static_cast<intptr_t>(text.size()),
             const_cast<char*>(text.data()));
  }

 private:
  AEffect* effect_;
};

}  // namespace velkor::test
