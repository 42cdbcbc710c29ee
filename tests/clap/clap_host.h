// The host side of the CLAP interface for tests: loading a module as hosts do (dlopen,
// clap_entry, init, the plug-in factory), a host record whose extensions log what the plug-in
// asks of them, event lists in both directions, memory streams and one stereo process block.
#pragma once

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "clap/clap_abi.h"
#include "tests/support/signal_analysis.h"

namespace claptest {

using namespace velkor::clap;

// A module loaded as hosts load it; the destructor calls deinit and leaves it mapped.
class LoadedModule {
 public:
  // Loads with RTLD_NOW so unresolved symbols fail here rather than at a later call. On any
  // failure, error holds the reason and the later pointers stay null, so a test checks error or
  // entry before going on.
  explicit LoadedModule(const std::string& path) {
    handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      error = dlerror();
      return;
    }
    entry = static_cast<const PluginEntry*>(dlsym(handle, "clap_entry"));
    if (entry == nullptr) {
      error = "no clap_entry";
      return;
    }
    // initialized keeps init's result, so the destructor calls deinit only after an init that
    // succeeded.
    initialized = entry->init(path.c_str());
    factory = static_cast<const PluginFactory*>(entry->getFactory(kPluginFactoryId));
  }
  ~LoadedModule() {
    if (initialized) entry->deinit();
  }
  void* handle = nullptr;
  const PluginEntry* entry = nullptr;
  const PluginFactory* factory = nullptr;
  bool initialized = false;
  std::string error;
};

// The host record and the host extensions, each logging its calls.
class TestHost {
 public:
  // hostData = this is how every captureless callback below finds its TestHost through of(h). That
  // is also why copying is deleted: a copy's host record would still point at the original.
  TestHost() {
    host.clapVersion = kVersion;
    host.hostData = this;
    host.name = "Velkor test host";
    host.vendor = "Velkor";
    host.url = "";
    host.version = "1";
    // Ids are compared as whole strings; an unknown id gets nullptr. Timer and fd support are
    // offered only while offerRunLoop is true, so a test clears it before the plug-in asks to see
    // the no-run-loop path.
    host.getExtension = [](const Host* h, const char* id) -> const void* {
      TestHost* self = of(h);
      const std::string name = id;
      if (name == kExtParams) return &self->params;
      if (name == kExtState) return &self->state;
      if (name == kExtGui) return &self->gui;
      if (name == kExtNoteName) return &self->noteName;
      if (name == kExtPresetLoad) return &self->presetLoad;
      if (name == kExtTimerSupport && self->offerRunLoop) return &self->timers;
      if (name == kExtPosixFdSupport && self->offerRunLoop) return &self->fds;
      return nullptr;
    };
    host.requestRestart = [](const Host* h) { of(h)->log("restart"); };
    host.requestProcess = [](const Host* h) { of(h)->log("process"); };
    // These two set flags instead of logging, so a test reads callbackRequested or flushRequested
    // directly and resets it between steps.
    host.requestCallback = [](const Host* h) { of(h)->callbackRequested = true; };
    // Flags are logged in decimal, e.g. "rescan 1", which is the exact string called() must match.
    params.rescan = [](const Host* h, uint32_t flags) { of(h)->log("rescan " + std::to_string(flags)); };
    params.clear = [](const Host*, Id, uint32_t) {};
    params.requestFlush = [](const Host* h) { of(h)->flushRequested = true; };
    state.markDirty = [](const Host* h) { of(h)->log("dirty"); };
    gui.resizeHintsChanged = [](const Host*) {};
    gui.requestResize = [](const Host* h, uint32_t w, uint32_t hgt) {
      of(h)->log("resize " + std::to_string(w) + "x" + std::to_string(hgt));
      return true;
    };
    gui.requestShow = [](const Host*) { return true; };
    gui.requestHide = [](const Host*) { return true; };
    gui.closed = [](const Host*, bool) {};
    noteName.changed = [](const Host* h) { of(h)->log("note names"); };
    presetLoad.onError = [](const Host* h, uint32_t, const char*, const char* key, int32_t, const char*) {
      of(h)->log(std::string("preset error ") + (key != nullptr ? key : ""));
    };
    presetLoad.loaded = [](const Host* h, uint32_t, const char*, const char* key) {
      of(h)->log(std::string("preset loaded ") + (key != nullptr ? key : ""));
    };
    // Timer ids are handed out from nextTimer, so the first timer gets 7 and the next gets 8.
    // Unregistering returns true only for an id still in the map, so a double unregister returns
    // false.
    timers.registerTimer = [](const Host* h, uint32_t period, Id* id) {
      TestHost* self = of(h);
      *id = self->nextTimer++;
      self->timerPeriods[*id] = period;
      return true;
    };
    timers.unregisterTimer = [](const Host* h, Id id) { return of(h)->timerPeriods.erase(id) == 1; };
    // registerFd and modifyFd both just store the latest flags for the fd; unregisterFd reports
    // whether the fd was present.
    fds.registerFd = [](const Host* h, int fd, uint32_t flags) {
      of(h)->fdFlags[fd] = flags;
      return true;
    };
    fds.modifyFd = [](const Host* h, int fd, uint32_t flags) {
      of(h)->fdFlags[fd] = flags;
      return true;
    };
    fds.unregisterFd = [](const Host* h, int fd) { return of(h)->fdFlags.erase(fd) == 1; };
  }
  TestHost(const TestHost&) = delete;

  // Valid only while the TestHost that filled this host record is alive.
  static TestHost* of(const Host* h) { return static_cast<TestHost*>(h->hostData); }
  void log(const std::string& call) { calls.push_back(call); }
  // Exact match against the whole log, in any position.
  bool called(const std::string& call) const {
    return std::find(calls.begin(), calls.end(), call) != calls.end();
  }

  Host host{};
  HostParams params{};
  HostState state{};
  HostGui gui{};
  HostNoteName noteName{};
  HostPresetLoad presetLoad{};
  HostTimerSupport timers{};
  HostPosixFdSupport fds{};
  bool offerRunLoop = true;
  bool callbackRequested = false;
  bool flushRequested = false;
  std::vector<std::string> calls;
  std::map<Id, uint32_t> timerPeriods;
  std::map<int, uint32_t> fdFlags;
  Id nextTimer = 7;
};

// Input events in one byte buffer, in the order added (hosts sort by time).
class InputList {
 public:
  // get returns nullptr for an index past the end instead of reading outside the buffer.
  InputList() {
    list.ctx = this;
    list.size = [](const InputEvents* l) { return static_cast<uint32_t>(static_cast<InputList*>(l->ctx)->offsets.size()); };
    list.get = [](const InputEvents* l, uint32_t i) -> const EventHeader* {
      auto* self = static_cast<InputList*>(l->ctx);
      if (i >= self->offsets.size()) return nullptr;
      return reinterpret_cast<const EventHeader*>(self->bytes.data() + self->offsets[i]);
    };
  }
  InputList(const InputList&) = delete;

  // Offsets, not pointers, are stored because resize may move bytes. A pointer returned by get is
  // therefore stale after the next add.
  template <typename Event>
  void add(const Event& event) {
    offsets.push_back(bytes.size());
    // Each event's space is rounded up to a multiple of 8 bytes, e.g. a 20-byte event takes 24.
    // This keeps every event's start 8-byte aligned within the buffer.
    bytes.resize(bytes.size() + ((sizeof event + 7) & ~size_t{7}));
    std::memcpy(bytes.data() + offsets.back(), &event, sizeof event);
  }
  // The header is {size, time, space, type, flags = 0}. velocity defaults to 0 for offs, and −1 in
  // id, channel or key is passed through as given.
  void note(uint16_t type, uint32_t time, int32_t id, int16_t channel, int16_t key, double velocity = 0.0) {
    EventNote e{};
    e.header = {sizeof e, time, kCoreEventSpaceId, type, 0};
    e.noteId = id;
    e.portIndex = 0;
    e.channel = channel;
    e.key = key;
    e.velocity = velocity;
    add(e);
  }
  void midi(uint32_t time, uint8_t status, uint8_t data1, uint8_t data2) {
    EventMidi e{};
    e.header = {sizeof e, time, kCoreEventSpaceId, kEventMidi, 0};
    e.data[0] = status;
    e.data[1] = data1;
    e.data[2] = data2;
    add(e);
  }
  void param(uint32_t time, Id id, double value) {
    EventParamValue e{};
    e.header = {sizeof e, time, kCoreEventSpaceId, kEventParamValue, 0};
    e.paramId = id;
    e.noteId = -1;
    // −1 in every address field, so the value is not tied to a particular note, port, channel or
    // key.
    e.portIndex = e.channel = e.key = -1;
    e.value = value;
    add(e);
  }
  // std::vector::clear keeps capacity, so refilling a list with no more events than before does
  // not grow its buffers.
  void clear() {
    bytes.clear();
    offsets.clear();
  }

  InputEvents list{};
  std::vector<unsigned char> bytes;
  std::vector<size_t> offsets;
};

// Output events copied as they are pushed.
class OutputList {
 public:
  // Each push allocates a copy of e->size bytes and always succeeds. A test that counts
  // allocations must therefore supply its own OutputEvents instead of this list.
  OutputList() {
    list.ctx = this;
    list.tryPush = [](const OutputEvents* l, const EventHeader* e) {
      auto* self = static_cast<OutputList*>(l->ctx);
      std::vector<unsigned char> copy(e->size);
      std::memcpy(copy.data(), e, e->size);
      self->events.push_back(std::move(copy));
      return true;
    };
  }
  OutputList(const OutputList&) = delete;
  const EventHeader& at(size_t i) const { return *reinterpret_cast<const EventHeader*>(events[i].data()); }
  OutputEvents list{};
  std::vector<std::vector<unsigned char>> events;
};

// A memory stream: reads hand out at most piece bytes and fail after failAfter reads
// (negative: never); writes take at most piece bytes and may be made to fail.
class Stream {
 public:
  Stream() {
    in.ctx = this;
    // failAfter counts calls: with failAfter = 2, reads one and two succeed and the third returns
    // −1. Otherwise a read returns min(size, bytes left, piece), which is 0 at the end of data.
    in.read = [](const IStream* s, void* buffer, uint64_t size) -> int64_t {
      auto* self = static_cast<Stream*>(s->ctx);
      if (self->failAfter >= 0 && ++self->reads > self->failAfter) return -1;
      const size_t n = std::min<size_t>({static_cast<size_t>(size), self->data.size() - self->position, self->piece});
      std::memcpy(buffer, self->data.data() + self->position, n);
      self->position += n;
      return static_cast<int64_t>(n);
    };
    out.ctx = this;
    // With failWrites set every write returns −1. Otherwise at most piece bytes are taken, e.g. a
    // 10-byte write with piece = 4 returns 4, so the caller must loop.
    out.write = [](const OStream* s, const void* buffer, uint64_t size) -> int64_t {
      auto* self = static_cast<Stream*>(s->ctx);
      if (self->failWrites) return -1;
      const size_t n = std::min<size_t>(static_cast<size_t>(size), self->piece);
      self->data.append(static_cast<const char*>(buffer), n);
      return static_cast<int64_t>(n);
    };
  }
  Stream(const Stream&) = delete;
  IStream in{};
  OStream out{};
  std::string data;
  size_t position = 0;
  // All bits set: no per-call limit unless a test lowers it.
  size_t piece = ~size_t{0};
  int failAfter = -1;
  int reads = 0;
  bool failWrites = false;
};

// One stereo output block with its process record.
struct Block {
  // channels, buffer and process point into this Block's own members. Block cannot be copied,
  // since InputList's copy constructor is deleted, so these pointers cannot be left aiming at
  // another object.
  explicit Block(uint32_t frames) : left(frames), right(frames) {
    channels[0] = left.data();
    channels[1] = right.data();
    buffer.data32 = channels;
    buffer.channelCount = 2;
    // 3 sets the constant bit of both channels before the plug-in processes.
    buffer.constantMask = 3;
    // −1 is the CLAP value for an unknown steady time.
    process.steadyTime = -1;
    process.framesCount = frames;
    process.audioOutputs = &buffer;
    process.audioOutputsCount = 1;
    process.inEvents = &in.list;
    // Output events go to this block's copying list unless a test points outEvents elsewhere, as
    // the allocation test does.
    process.outEvents = &out.list;
  }
  float peak() const { return static_cast<float>(velkor::test::peak(left, right)); }
  std::vector<float> left, right;
  float* channels[2];
  AudioBuffer buffer{};
  InputList in;
  OutputList out;
  Process process{};
};

}  // namespace claptest
