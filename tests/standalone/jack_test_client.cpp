/*
 * Runs a JACK client whose process callback plays one note on its MIDI output and copies both
 * audio inputs into left and right. open registers the ports and activates the client, and connect
 * wires them to the program under test. playAndRecord resets the recording state, arms the
 * callback and polls until the callback sets done_. The callback counts position_ in frames since
 * arming, so each note event lands at its frame offset within whichever block contains it.
 */
#include "tests/standalone/jack_test_client.h"

#include <jack/midiport.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace velkor::test {

JackTestClient::~JackTestClient() { close(); }

bool JackTestClient::open(const std::string& server) {
  jack_status_t status{};
  client_ = jack_client_open("velkor-test", jack_options_t(JackNoStartServer | JackServerName),
                             &status, server.c_str());
  if (client_ == nullptr) return false;
  midiOut_ = jack_port_register(client_, "midi_out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
  inL_ = jack_port_register(client_, "in_L", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
  inR_ = jack_port_register(client_, "in_R", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
  jack_set_process_callback(client_, onProcess, this);
  // Ports are registered before activation; if a registration or jack_activate fails, client_
  // stays open and close still tears it down.
  return midiOut_ != nullptr && inL_ != nullptr && inR_ != nullptr && jack_activate(client_) == 0;
}

void JackTestClient::close() {
  // Calling close more than once does nothing, so the destructor can call it again after an
  // explicit close.
  if (client_ == nullptr) return;
  jack_deactivate(client_);
  jack_client_close(client_);
  client_ = nullptr;
}

bool JackTestClient::waitForPort(const std::string& name, double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    if (jack_port_by_name(client_, name.c_str()) != nullptr) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

bool JackTestClient::connect(const std::string& midiIn, const std::string& l, const std::string& r) {
  return jack_connect(client_, jack_port_name(midiOut_), midiIn.c_str()) == 0 &&
         jack_connect(client_, l.c_str(), jack_port_name(inL_)) == 0 &&
         jack_connect(client_, r.c_str(), jack_port_name(inR_)) == 0;
}

bool JackTestClient::playAndRecord(int key, int velocity, int onFrames, int totalFrames, double seconds) {
  left.assign(static_cast<size_t>(totalFrames), 0.0f);
  right.assign(static_cast<size_t>(totalFrames), 0.0f);
  key_ = key;
  velocity_ = velocity;
  onFrames_ = onFrames;
  position_ = 0;
  done_ = false;
  // armed_ is stored last, after the plain fields, so the callback's acquire load of it also sees
  // the resized vectors, key_, onFrames_ and position_ 0.
  armed_ = true;
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!done_ && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // After a timeout, disarming makes later cycles return before touching left and right.
  armed_ = false;
  return done_;
}

int JackTestClient::onProcess(jack_nframes_t frames, void* self) {
  auto& c = *static_cast<JackTestClient*>(self);
  void* midi = jack_port_get_buffer(c.midiOut_, frames);
  // The MIDI output is cleared on every cycle, armed or not, since JACK needs it cleared before
  // events are written.
  jack_midi_clear_buffer(midi);
  if (!c.armed_.load(std::memory_order_acquire) || c.done_.load(std::memory_order_relaxed)) return 0;
  const size_t start = c.position_;
  const size_t end = start + frames;
  const auto send = [&](size_t at, uint8_t status, uint8_t velocity) {
    // Only the block whose range [start, end) holds at writes the event, at its offset within that
    // block: onFrames 48000 with 256-frame blocks falls in the block starting at 47872, at offset
    // 128.
    if (at < start || at >= end) return;
    const jack_midi_data_t bytes[3] = {status, static_cast<jack_midi_data_t>(c.key_), velocity};
    jack_midi_event_write(midi, static_cast<jack_nframes_t>(at - start), bytes, 3);
  };
  send(0, 0x90, static_cast<uint8_t>(c.velocity_));
  send(static_cast<size_t>(c.onFrames_), 0x80, 0);
  const auto* l = static_cast<const float*>(jack_port_get_buffer(c.inL_, frames));
  const auto* r = static_cast<const float*>(jack_port_get_buffer(c.inR_, frames));
  // This clamps the last block: with 72000 frames to record and 1024-frame blocks, the block at
  // 71680 copies only 320 frames. start stays below the size because done_ is set once end reaches
  // it.
  const size_t take = std::min(static_cast<size_t>(frames), c.left.size() - start);
  std::copy_n(l, take, c.left.data() + start);
  std::copy_n(r, take, c.right.data() + start);
  c.position_ = end;
  if (end >= c.left.size()) c.done_.store(true, std::memory_order_release);
  return 0;
}

}  // namespace velkor::test
