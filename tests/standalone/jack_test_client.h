// The standalone tests' JACK client: plays one note into a MIDI input and records two audio
// outputs from the moment the note starts, all in its process callback.
#pragma once

#include <jack/jack.h>

#include <atomic>
#include <string>
#include <vector>

namespace velkor::test {

class JackTestClient {
 public:
  ~JackTestClient();

  // Opens the client "velkor-test" on the server called server and activates it.
  bool open(const std::string& server);
  void close();
  // Waits up to seconds for a port of that full name to exist.
  bool waitForPort(const std::string& name, double seconds);
  // Connects our MIDI output to midiIn and left/right to our two inputs.
  bool connect(const std::string& midiIn, const std::string& left, const std::string& right);

  // Sends note-on key/velocity at the start of the next block, its note-off onFrames later,
  // and records totalFrames of both inputs from that block on; waits up to seconds for the
  // recording to finish.
  bool playAndRecord(int key, int velocity, int onFrames, int totalFrames, double seconds);

  std::vector<float> left, right;

 private:
  static int onProcess(jack_nframes_t frames, void* self);

  jack_client_t* client_ = nullptr;
  jack_port_t* midiOut_ = nullptr;
  jack_port_t* inL_ = nullptr;
  jack_port_t* inR_ = nullptr;
  int key_ = 60, velocity_ = 100, onFrames_ = 0;
  std::atomic<bool> armed_{false};
  std::atomic<bool> done_{false};
  size_t position_ = 0;  // process thread
};

}  // namespace velkor::test
