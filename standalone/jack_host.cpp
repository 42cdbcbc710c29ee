// The JACK client: ports, callbacks, auto-connection and the server's shutdown.
#include "standalone/jack_host.h"

#include <jack/midiport.h>
#include <jack/transport.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "plugin/midi_mapping.h"
#include "plugin/silence_block.h"
#include "plugin/plugin_instance.h"

namespace velkor {

namespace {

// libjack prints every failed connection attempt; the application reports an outage once.
void quietJackError(const char*) {}

}  // namespace

JackHost::JackHost(PluginInstance& instance, int wakeFd)
    : instance_(instance), block_(instance), wakeFd_(wakeFd) {
  // These handlers belong to libjack as a whole, not to one client. Every message is dropped, and
  // the application prints its own single report.
  jack_set_error_function(quietJackError);
  jack_set_info_function(quietJackError);
}

JackHost::~JackHost() { close(); }

bool JackHost::open(bool autoConnect, std::string& error) {
  close();
  // The flag is cleared before the new client exists. Otherwise a flag left over from the previous
  // client would make the main loop close the new one at once.
  serverGone_.store(false, std::memory_order_release);
  // Quiet time counted under the previous client must not make the first blocks of this one sleep.
  block_.reset();
  jack_status_t status{};
  client_ = jack_client_open("velkor", JackNoStartServer, &status);
  if (client_ == nullptr) {
    // JackServerFailed means no server could be contacted. Any other failure is reported as a
    // refusal.
    error = (status & JackServerFailed) != 0 ? "no JACK server is running"
                                             : "the JACK server refused the client";
    return false;
  }
  midiIn_ = jack_port_register(client_, "midi_in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
  outL_ = jack_port_register(client_, "out_L", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
  outR_ = jack_port_register(client_, "out_R", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
  if (midiIn_ == nullptr || outL_ == nullptr || outR_ == nullptr) {
    error = "cannot register the JACK ports";
    close();
    return false;
  }
  // The engine is ready for the server's rate and block size before the first block.
  onSampleRate(jack_get_sample_rate(client_), this);
  // Both handlers are called directly here, before they are registered and before activation, so
  // the process thread cannot run yet. Later the same functions run on JACK's notification thread.
  onBufferSize(jack_get_buffer_size(client_), this);
  jack_set_process_callback(client_, onProcess, this);
  jack_set_sample_rate_callback(client_, onSampleRate, this);
  jack_set_buffer_size_callback(client_, onBufferSize, this);
  jack_on_info_shutdown(client_, onShutdown, this);
  // A failed activation closes the client, which also frees the ports registered above.
  if (jack_activate(client_) != 0) {
    error = "cannot activate the JACK client";
    close();
    return false;
  }
  // Connecting needs an active client, so it comes last. Connection failures do not make open()
  // fail.
  if (autoConnect) connectToPhysicalPorts();
  return true;
}

void JackHost::close() {
  if (client_ == nullptr) return;
  // After a shutdown the server is gone; closing then only frees the library's side.
  if (!serverGone()) jack_deactivate(client_);
  jack_client_close(client_);
  client_ = nullptr;
  // Cleared with the client, so a later open() starts from null ports.
  midiIn_ = outL_ = outR_ = nullptr;
}

std::string JackHost::clientName() const {
  return client_ != nullptr ? std::string(jack_get_client_name(client_)) : std::string();
}
unsigned JackHost::sampleRate() const { return client_ != nullptr ? jack_get_sample_rate(client_) : 0; }
unsigned JackHost::bufferSize() const { return client_ != nullptr ? jack_get_buffer_size(client_) : 0; }

void JackHost::connectToPhysicalPorts() {
  const auto connectFirst = [this](const char* type, unsigned long flags, jack_port_t* ours,
                                   int index) {
    const char** ports = jack_get_ports(client_, nullptr, type, JackPortIsPhysical | flags);
    if (ports == nullptr) return;
    int count = 0;
    while (ports[count] != nullptr) ++count;
    if (count > 0) {
      // When there are fewer physical ports than the index, the last one is used. With a single
      // playback port, index 1 and count 1 pick ports[0], so out_L and out_R both feed it.
      const char* theirs = ports[index < count ? index : count - 1];
      // Searching with JackPortIsInput finds their input ports, so our port is the source of the
      // connection. The MIDI search with JackPortIsOutput reverses the direction.
      const bool output = (flags & JackPortIsInput) != 0;  // ours sends to theirs
      const int result = output ? jack_connect(client_, jack_port_name(ours), theirs)
                                : jack_connect(client_, theirs, jack_port_name(ours));
      // A connection that already exists returns EEXIST and is not reported.
      if (result != 0 && result != EEXIST) {
        std::fprintf(stderr, "velkor: cannot connect %s and %s\n", jack_port_name(ours), theirs);
      }
    }
    // The list comes from jack_get_ports and is freed with jack_free, also when it is empty.
    jack_free(ports);
  };
  connectFirst(JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, outL_, 0);
  connectFirst(JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, outR_, 1);
  connectFirst(JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, midiIn_, 0);
}

int JackHost::onProcess(jack_nframes_t frames, void* self) {
  auto& host = *static_cast<JackHost*>(self);
  auto* outL = static_cast<float*>(jack_port_get_buffer(host.outL_, frames));
  auto* outR = static_cast<float*>(jack_port_get_buffer(host.outR_, frames));
  void* midi = jack_port_get_buffer(host.midiIn_, frames);
  // Nothing can be written without both audio buffers. A null MIDI buffer is allowed, and
  // processBlock then renders with no events.
  if (outL == nullptr || outR == nullptr) return 0;
  try {
    host.processBlock(outL, outR, midi, frames);
  } catch (...) {  // no exception unwinds through JACK's thread: the block is silent
    // Cleared so that a partly filled event list does not reach the next block.
    host.instance_.events().clear();
    silenceBlock(outL, outR, static_cast<int>(frames));
  }
  return 0;
}

void JackHost::processBlock(float* outL, float* outR, void* midi, jack_nframes_t frames) {
  EventList& events = instance_.events();
  // The list holds only this block's events. Each event time is a frame offset within the block.
  events.clear();
  if (midi != nullptr) {
    const uint32_t count = jack_midi_get_event_count(midi);
    for (uint32_t i = 0; i < count; ++i) {
      jack_midi_event_t event;
      if (jack_midi_event_get(&event, midi, i) != 0 || event.size == 0) continue;
      const uint8_t status = event.buffer[0];
      // Channel messages only; system messages (SysEx, clock) and stray data bytes are skipped.
      if (status < 0x80 || status >= 0xF0) continue;
      // Data bytes are masked to 7 bits, and missing ones become 0. A two-byte program change
      // therefore gets data2 = 0.
      const uint8_t data1 = event.size > 1 ? event.buffer[1] & 0x7F : 0;
      const uint8_t data2 = event.size > 2 ? event.buffer[2] & 0x7F : 0;
      events.addBounded({static_cast<int32_t>(event.time), status, data1, data2});
    }
  }
  jack_position_t position;
  jack_transport_query(client_, &position);  // the tempo, when a timebase master sets one
  // The tempo counts only when the BBT fields are valid and beats_per_minute is positive.
  // Otherwise blockTempo receives false.
  const bool tempoValid = (position.valid & JackPositionBBT) != 0 && position.beats_per_minute > 0;
  block_.render(outL, outR, static_cast<int>(frames),
                blockTempo(tempoValid, position.beats_per_minute));
}

int JackHost::onSampleRate(jack_nframes_t rate, void* self) {
  auto& host = *static_cast<JackHost*>(self);
  // The block renderer takes the new rate first, then the engine.
  host.block_.setSampleRate(rate);
  host.instance_.engine().updateSampleRate(rate);
  return 0;
}

int JackHost::onBufferSize(jack_nframes_t frames, void* self) {
  static_cast<JackHost*>(self)->instance_.engine().prepareBlockSize(static_cast<int>(frames));
  return 0;
}

void JackHost::onShutdown(jack_status_t, const char*, void* self) {
  auto& host = *static_cast<JackHost*>(self);
  // The flag is stored before the byte is written, so the main thread sees it once woken. The main
  // loop's pipe is non-blocking, so a full pipe drops the byte rather than stalling JACK's thread.
  host.serverGone_.store(true, std::memory_order_release);
  if (host.wakeFd_ >= 0) {
    const char byte = 's';
    [[maybe_unused]] const ssize_t written = ::write(host.wakeFd_, &byte, 1);
  }
}

}  // namespace velkor
