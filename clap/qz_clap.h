// The CLAP plug-in object: the plug-in record the host holds, the host and the host extensions
// it offers, one plug-in instance (engine, block events, state), the editor window and the
// editor edits waiting to go out as output events. The C functions in the extension tables
// (qz_clap.cpp and the clap_*.cpp files) cast the record back to this object and forward here.
// Threads as the format names them: "main" is the host's main (UI) thread, "audio" the thread
// that calls process.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "clap/clap_abi.h"
#include "library/drum_key_names.h"
#include "plugin/edit_queue.h"
#include "plugin/plugin_instance.h"

namespace velkor {

class QzWindow;

class QzClap {
 public:
  // Main thread (the factory's create_plugin): no engine yet; init builds it.
  explicit QzClap(const clap::Host* host);
  ~QzClap();
  QzClap(const QzClap&) = delete;
  QzClap& operator=(const QzClap&) = delete;

  // The object behind a record the host hands back; null for a record that is not ours.
  static QzClap* fromPlugin(const clap::Plugin* plugin);

  const clap::Plugin* record() const { return &plugin_; }
  // Null before init succeeded.
  PluginInstance* instance() { return instance_.get(); }
  const PluginInstance* instance() const { return instance_.get(); }

  // ---- plug-in record, main thread unless marked ----
  bool init();
  // Takes the rate and prepares blocks of up to maxFrames.
  bool activate(double sampleRate, uint32_t maxFrames);
  void deactivate() { active_ = false; }
  void reset();  // audio thread: cuts every note
  clap::ProcessStatus process(const clap::Process& process);  // audio thread
  void onMainThread();
  bool isActive() const { return active_; }

  // ---- params (clap_params.cpp) ----
  // Stepped rows (Integer and List) are published in their own whole-number units, continuous
  // rows as their normalized 0…1 value.
  bool paramInfo(uint32_t index, clap::ParamInfo& info) const;
  bool paramValue(clap::Id id, double& value) const;
  bool paramText(clap::Id id, double value, char* out, uint32_t capacity) const;
  bool paramFromText(clap::Id id, const char* text, double& value) const;
  // Audio thread while processing, else main thread: takes the host's events, sends the edits.
  void flush(const clap::InputEvents* in, const clap::OutputEvents* out);

  // ---- state and presets (clap_state.cpp) ----
  bool saveState(const clap::OStream* stream);
  bool loadState(const clap::IStream* stream);
  // A library program (kind plugin, key = index or name) or a program file (kind file).
  bool loadPreset(uint32_t kind, const char* location, const char* key);

  // ---- note names ----
  uint32_t noteNameCount() const { return static_cast<uint32_t>(keyNames_.size()); }
  bool noteName(uint32_t index, clap::NoteName& name) const;

  // ---- gui (clap_gui.cpp) ----
  bool guiCreate(const char* api, bool floating);
  void guiDestroy();
  bool guiSetScale(double scale);
  bool guiGetSize(uint32_t& width, uint32_t& height) const;
  bool guiAdjustSize(uint32_t& width, uint32_t& height) const;
  bool guiSetSize(uint32_t width, uint32_t height);
  bool guiSetParent(const clap::Window* window);
  void onTimer(clap::Id timerId);
  void onFd(int fd, uint32_t flags);
  QzWindow* window() { return window_.get(); }

  // Converts between the published value of a row and the engine's normalized value.
  static double toPublished(int row, double normalized);
  static float toNormalized(int row, double published);

 private:
  template <typename T>
  const T* hostExtension(const char* id) const;
  void installCallbacks();
  void takeEvent(const clap::EventHeader& header);
  void takeNote(const clap::EventNote& note, bool on);
  void takeExpression(const clap::EventNoteExpression& expression);
  void sendEdits(const clap::OutputEvents* out);
  void refreshKeyNames();

  clap::Plugin plugin_{};
  const clap::Host* host_;
  const clap::HostParams* hostParams_ = nullptr;
  const clap::HostState* hostState_ = nullptr;
  const clap::HostGui* hostGui_ = nullptr;
  const clap::HostTimerSupport* hostTimers_ = nullptr;
  const clap::HostPosixFdSupport* hostFds_ = nullptr;
  const clap::HostNoteName* hostNoteName_ = nullptr;
  const clap::HostPresetLoad* hostPresetLoad_ = nullptr;
  std::unique_ptr<PluginInstance> instance_;
  bool active_ = false;
  // The note id of each sounding (channel, key), −1 for none; audio thread.
  std::array<std::array<int32_t, 128>, 16> noteIds_{};
  // The note id each (channel, key) last started with, kept through the release, so that an
  // expression by note id still reaches a releasing voice; audio thread.
  std::array<std::array<int32_t, 128>, 16> startedIds_{};
  EditQueue edits_;
  std::atomic<bool> programChanged_{false};
  std::atomic<bool> editsDirty_{false};
  std::vector<KeyName> keyNames_;  // main thread
  std::array<double, kParamCount> rowDefaults_{};

  // The editor (main thread); declared after the instance so that it goes first.
  struct WindowDeleter {
    void operator()(QzWindow* window) const;
  };
  std::unique_ptr<QzWindow, WindowDeleter> window_;
  double guiScale_ = 1.0;
  clap::Id timerId_ = clap::kInvalidId;
  int registeredFd_ = -1;
};

}  // namespace velkor
