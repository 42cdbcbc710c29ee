// The standalone application's JACK client: one MIDI input port "midi_in" and two audio
// outputs "out_L" and "out_R" that the plug-in instance renders into, block by block, on
// JACK's process thread. Rate and buffer size changes are prepared on JACK's notification
// thread, never in the process callback, which neither allocates nor takes a lock the main
// thread can hold. When the server goes away the client says so through a flag and a byte on
// the wake descriptor; the main thread then closes it and opens a new one later. While nothing
// plays and the effect tails have died away, the process callback stops rendering, so an idle
// instrument costs little more than JACK's wake-ups.
#pragma once

#include <jack/jack.h>

#include <atomic>
#include <string>

#include "standalone/block_renderer.h"

namespace velkor {

class PluginInstance;

class JackHost {
 public:
  // wakeFd: a descriptor the JACK threads write one byte to when the server shuts the client
  // down (−1: none).
  JackHost(PluginInstance& instance, int wakeFd);
  ~JackHost();
  JackHost(const JackHost&) = delete;
  JackHost& operator=(const JackHost&) = delete;

  // Main thread. Opens the client "velkor" on the default server (JACK_DEFAULT_SERVER, never
  // starting one), registers the ports, prepares the engine for the server's rate and buffer
  // size, activates, and with autoConnect connects out_L/out_R to the first two physical
  // playback ports and the first physical MIDI capture port to midi_in. False, with the reason
  // in error, when the server cannot be reached or a port cannot be made; connections that
  // fail are only reported on stderr.
  bool open(bool autoConnect, std::string& error);
  // Main thread: deactivates and closes the client (also after the server went away).
  void close();
  bool isOpen() const { return client_ != nullptr; }

  // Any thread: the server shut the client down since it was opened.
  bool serverGone() const { return serverGone_.load(std::memory_order_acquire); }

  // Main thread, while open: the client's name as the server gave it, its rate and block size.
  std::string clientName() const;
  unsigned sampleRate() const;
  unsigned bufferSize() const;

 private:
  // The process callback: one block, with no exception unwinding into JACK.
  static int onProcess(jack_nframes_t frames, void* self);
  void processBlock(float* outL, float* outR, void* midi, jack_nframes_t frames);
  static int onSampleRate(jack_nframes_t rate, void* self);
  static int onBufferSize(jack_nframes_t frames, void* self);
  static void onShutdown(jack_status_t code, const char* reason, void* self);
  void connectToPhysicalPorts();

  PluginInstance& instance_;
  BlockRenderer block_;
  int wakeFd_;
  jack_client_t* client_ = nullptr;
  jack_port_t* midiIn_ = nullptr;
  jack_port_t* outL_ = nullptr;
  jack_port_t* outR_ = nullptr;
  std::atomic<bool> serverGone_{false};
};

}  // namespace velkor
