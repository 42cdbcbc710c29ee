// The CLAP plug-in object: the plug-in record's functions, life cycle, note and MIDI input,
// rendering, the ports, latency and tail, and the engine's notifications as host requests.
#include "clap/qz_clap.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "clap/clap_extensions.h"
#include "clap/clap_factory.h"
#include "editor/x11/qz_window.h"
#include "plugin/midi_mapping.h"
#include "plugin/silence_block.h"

namespace velkor {
namespace {

// INT32_MIN is used rather than −1 because −1 is stored for a note started without an id (MIDI, or
// a CLAP note-on with id −1), and such notes must still count as sounding.
constexpr int32_t kSilentNote = INT32_MIN;  // noteIds_ entry of a key that is not sounding
// What the tail extension reports: the bank's longest release with its effects stays under
// −90 dBFS within this time of the last note-off.
constexpr double kTailSeconds = 20.0;
// The longest block activation prepares for; longer ones grow the buffers when they come.
constexpr uint32_t kWarmUpFrames = 16384;

QzClap* self(const clap::Plugin* plugin) { return QzClap::fromPlugin(plugin); }

bool pluginInit(const clap::Plugin* plugin) {
  QzClap* p = self(plugin);
  // A failed init leaves the instance null, which makes later calls return early.
  return p != nullptr && p->init();
}

// The destructor closes the editor and detaches the engine callbacks before the instance goes.
void pluginDestroy(const clap::Plugin* plugin) { delete self(plugin); }

bool pluginActivate(const clap::Plugin* plugin, double sampleRate, uint32_t, uint32_t maxFrames) {
  QzClap* p = self(plugin);
  try {
    // An exception from the rate change or buffer sizing becomes false for the host.
    return p != nullptr && p->activate(sampleRate, maxFrames);
  } catch (...) {
    return false;
  }
}

void pluginDeactivate(const clap::Plugin* plugin) {
  if (QzClap* p = self(plugin)) p->deactivate();
}

// There is nothing to start here, as activate has already prepared the engine.
bool pluginStartProcessing(const clap::Plugin* plugin) { return self(plugin) != nullptr; }

void pluginStopProcessing(const clap::Plugin*) {}

void pluginReset(const clap::Plugin* plugin) {
  if (QzClap* p = self(plugin)) p->reset();
}

clap::ProcessStatus pluginProcess(const clap::Plugin* plugin, const clap::Process* process) {
  QzClap* p = self(plugin);
  if (p == nullptr || process == nullptr) return clap::kProcessError;
  try {
    return p->process(*process);
  } catch (...) {  // no exception reaches the host: the block is dropped and silent
    // Only an output with at least two channels and 32-bit data is zeroed; other layouts are left
    // as they are.
    if (p->instance() != nullptr) p->instance()->events().clear();
    const clap::AudioBuffer* out = process->audioOutputsCount >= 1 ? process->audioOutputs : nullptr;
    if (out != nullptr && out->channelCount >= 2 && out->data32 != nullptr) {
      silenceBlock(out->data32[0], out->data32[1],
                   static_cast<int>(std::min<uint32_t>(process->framesCount, INT32_MAX)));
    }
    return clap::kProcessError;
  }
}

const void* pluginGetExtension(const clap::Plugin* plugin, const char* id) {
  // Extensions are offered only for our own records, and the list is the same for every instance.
  return self(plugin) != nullptr ? clapExtension(id) : nullptr;
}

void pluginOnMainThread(const clap::Plugin* plugin) {
  if (QzClap* p = self(plugin)) p->onMainThread();
}

// ---- audio ports: one stereo output ----

uint32_t audioPortCount(const clap::Plugin*, bool isInput) { return isInput ? 0 : 1; }

bool audioPortGet(const clap::Plugin*, uint32_t index, bool isInput, clap::AudioPortInfo* info) {
  // Only output port 0 exists; any input query or any other index is refused.
  if (isInput || index != 0 || info == nullptr) return false;
  std::memset(info, 0, sizeof *info);
  info->id = 0;
  std::snprintf(info->name, sizeof info->name, "%s", "Stereo Out");
  info->flags = clap::kAudioPortIsMain;
  info->channelCount = 2;
  info->portType = clap::kPortStereo;
  // No input is paired with this output, since there are no inputs.
  info->inPlacePair = clap::kInvalidId;
  return true;
}

// ---- note ports: one input taking CLAP notes and MIDI 1 ----

uint32_t notePortCount(const clap::Plugin*, bool isInput) { return isInput ? 1 : 0; }

bool notePortGet(const clap::Plugin*, uint32_t index, bool isInput, clap::NotePortInfo* info) {
  if (!isInput || index != 0 || info == nullptr) return false;
  std::memset(info, 0, sizeof *info);
  info->id = 0;
  // Both CLAP note events and raw MIDI 1 messages are accepted on this port, and takeEvent handles
  // each kind.
  info->supportedDialects = clap::kNoteDialectClap | clap::kNoteDialectMidi;
  info->preferredDialect = clap::kNoteDialectClap;
  std::snprintf(info->name, sizeof info->name, "%s", "MIDI In");
  return true;
}

// Nothing delays the output, so the host has no latency to compensate.
uint32_t latencyGet(const clap::Plugin*) { return 0; }

uint32_t tailGet(const clap::Plugin* plugin) {
  const QzClap* p = self(plugin);
  if (p == nullptr || p->instance() == nullptr) return 0;
  // The tail is counted in frames at the engine's current rate: 20 s at 48000 Hz gives 960000.
  return static_cast<uint32_t>(std::lround(kTailSeconds * p->instance()->engine().hostRate));
}

uint32_t noteNameCount(const clap::Plugin* plugin) {
  const QzClap* p = self(plugin);
  // Before init the key-name list is empty, so the count is zero.
  return p != nullptr ? p->noteNameCount() : 0;
}

bool noteNameGet(const clap::Plugin* plugin, uint32_t index, clap::NoteName* name) {
  const QzClap* p = self(plugin);
  return p != nullptr && name != nullptr && p->noteName(index, *name);
}

}  // namespace

const clap::PluginAudioPorts kClapAudioPorts{audioPortCount, audioPortGet};
const clap::PluginNotePorts kClapNotePorts{notePortCount, notePortGet};
const clap::PluginLatency kClapLatency{latencyGet};
const clap::PluginTail kClapTail{tailGet};
const clap::PluginNoteName kClapNoteName{noteNameCount, noteNameGet};

const void* clapExtension(const char* id) {
  if (id == nullptr) return nullptr;
  struct Entry {
    const char* id;
    const void* table;
  };
  // Both preset-load ids lead to the same table, so a host asking by either name gets it. An id
  // not listed returns null, which tells the host the extension is absent.
  static const Entry entries[] = {
      {clap::kExtAudioPorts, &kClapAudioPorts},   {clap::kExtNotePorts, &kClapNotePorts},
      {clap::kExtParams, &kClapParams},           {clap::kExtState, &kClapState},
      {clap::kExtLatency, &kClapLatency},         {clap::kExtTail, &kClapTail},
      {clap::kExtGui, &kClapGui},                 {clap::kExtTimerSupport, &kClapTimerSupport},
      {clap::kExtPosixFdSupport, &kClapPosixFdSupport}, {clap::kExtNoteName, &kClapNoteName},
      {clap::kExtPresetLoad, &kClapPresetLoad},   {clap::kExtPresetLoadCompat, &kClapPresetLoad},
  };
  for (const Entry& e : entries) {
    if (std::strcmp(id, e.id) == 0) return e.table;
  }
  return nullptr;
}

// ---- the object ----

QzClap::QzClap(const clap::Host* host) : host_(host) {
  // pluginData and the descriptor pointer are what fromPlugin checks and follows back to this
  // object.
  plugin_.desc = &kClapDescriptor;
  plugin_.pluginData = this;
  plugin_.init = pluginInit;
  plugin_.destroy = pluginDestroy;
  plugin_.activate = pluginActivate;
  plugin_.deactivate = pluginDeactivate;
  plugin_.startProcessing = pluginStartProcessing;
  plugin_.stopProcessing = pluginStopProcessing;
  plugin_.reset = pluginReset;
  plugin_.process = pluginProcess;
  plugin_.getExtension = pluginGetExtension;
  plugin_.onMainThread = pluginOnMainThread;
  // The id tables start as silent rather than zero, since 0 is a valid note id.
  for (auto& channel : noteIds_) channel.fill(kSilentNote);
  for (auto& channel : startedIds_) channel.fill(kSilentNote);
}

QzClap::~QzClap() {
  // The editor goes first. The callbacks are then emptied, so the engine keeps no lambdas that
  // capture this object.
  guiDestroy();
  if (instance_) instance_->engine().callbacks = EngineCallbacks{};
}

QzClap* QzClap::fromPlugin(const clap::Plugin* plugin) {
  // A record whose descriptor is not ours is never cast, so a foreign pointer yields null.
  if (plugin == nullptr || plugin->desc != &kClapDescriptor) return nullptr;
  return static_cast<QzClap*>(plugin->pluginData);
}

template <typename T>
const T* QzClap::hostExtension(const char* id) const {
  // A host without getExtension offers no extensions.
  if (host_ == nullptr || host_->getExtension == nullptr) return nullptr;
  return static_cast<const T*>(host_->getExtension(host_, id));
}

bool QzClap::init() {
  // A second init returns true without rebuilding anything.
  if (instance_) return true;
  try {
    instance_ = std::make_unique<PluginInstance>();
    installCallbacks();
    refreshKeyNames();
  } catch (...) {
    // On failure the half-built instance is dropped, so a later init can try again.
    instance_.reset();
    return false;
  }
  hostParams_ = hostExtension<clap::HostParams>(clap::kExtParams);
  hostState_ = hostExtension<clap::HostState>(clap::kExtState);
  hostGui_ = hostExtension<clap::HostGui>(clap::kExtGui);
  hostTimers_ = hostExtension<clap::HostTimerSupport>(clap::kExtTimerSupport);
  hostFds_ = hostExtension<clap::HostPosixFdSupport>(clap::kExtPosixFdSupport);
  hostNoteName_ = hostExtension<clap::HostNoteName>(clap::kExtNoteName);
  hostPresetLoad_ = hostExtension<clap::HostPresetLoad>(clap::kExtPresetLoad);
  // A host that offers preset-load only under the compatibility id is still found.
  if (hostPresetLoad_ == nullptr) {
    hostPresetLoad_ = hostExtension<clap::HostPresetLoad>(clap::kExtPresetLoadCompat);
  }
  const QzEngine& engine = instance_->engine();
  // Defaults are taken from the fresh engine before any state is loaded, so paramInfo reports
  // starting values rather than current ones.
  for (int row = 0; row < kParamCount; ++row) {
    rowDefaults_[static_cast<size_t>(row)] = engine.getParamNormalized(row);
  }
  return true;
}

// Editor edits go out as output events of the next process or flush (the host is asked to
// flush when it is not processing); program changes make the host re-read values, texts and
// key names on its main thread.
void QzClap::installCallbacks() {
  EngineCallbacks callbacks;
  // requestFlush asks the host for a flush outside process. While the host is processing, the
  // queued edits go out with the next block anyway.
  auto requestFlush = [this] {
    if (hostParams_ != nullptr && hostParams_->requestFlush != nullptr) hostParams_->requestFlush(host_);
  };
  callbacks.onParamEdit = [this, requestFlush](int row, float value) {
    // Each edit only enters the queue. sendEdits turns it into an output event when the host next
    // processes or flushes.
    edits_.push({QueuedEdit::kValue, row, value});
    requestFlush();
  };
  callbacks.onBeginEdit = [this, requestFlush](int row) {
    edits_.push({QueuedEdit::kBegin, row, 0.0f});
    requestFlush();
  };
  callbacks.onEndEdit = [this, requestFlush](int row) {
    edits_.push({QueuedEdit::kEnd, row, 0.0f});
    requestFlush();
  };
  callbacks.onProgramChanged = [this] {
    // This release store pairs with the acquire exchange in onMainThread, which runs once the host
    // answers requestCallback on its main thread.
    programChanged_.store(true, std::memory_order_release);
    if (host_ != nullptr && host_->requestCallback != nullptr) host_->requestCallback(host_);
  };
  instance_->engine().callbacks = std::move(callbacks);
}

void QzClap::onMainThread() {
  // The exchange clears the flag, so the work runs once for a batch of changes however many of
  // them set it.
  if (!programChanged_.exchange(false, std::memory_order_acq_rel)) return;
  try {
    refreshKeyNames();
  } catch (...) {
    // If the names cannot be rebuilt, the list is emptied, so the host sees no key names rather
    // than stale ones.
    keyNames_.clear();
  }
  if (hostParams_ != nullptr && hostParams_->rescan != nullptr) {
    // Only values and texts are rescanned, since paramInfo's titles, ranges and flags do not
    // change with the program.
    hostParams_->rescan(host_, clap::kParamRescanValues | clap::kParamRescanText);
  }
  if (hostNoteName_ != nullptr && hostNoteName_->changed != nullptr) hostNoteName_->changed(host_);
  if (hostState_ != nullptr && hostState_->markDirty != nullptr) hostState_->markDirty(host_);
}

void QzClap::refreshKeyNames() {
  if (instance_) keyNames_ = drumKeyNames(instance_->engine().copyProgram());
}

bool QzClap::noteName(uint32_t index, clap::NoteName& name) const {
  if (index >= keyNames_.size()) return false;
  std::memset(&name, 0, sizeof name);
  std::snprintf(name.name, sizeof name.name, "%s", keyNames_[index].name.c_str());
  // Port and channel −1 apply the name to this key on every port and channel.
  name.port = -1;
  name.key = static_cast<int16_t>(keyNames_[index].key);
  name.channel = -1;
  return true;
}

bool QzClap::activate(double sampleRate, uint32_t maxFrames) {
  // !(sampleRate > 0.0) also rejects NaN; infinity is rejected separately.
  if (!instance_ || !(sampleRate > 0.0) || !std::isfinite(sampleRate)) return false;
  instance_->engine().updateSampleRate(sampleRate);  // cuts every voice
  // Buffers for the longest block the host will send (capped; longer ones render in pieces).
  if (maxFrames > 0) {
    instance_->engine().prepareBlockSize(static_cast<int>(std::min<uint32_t>(maxFrames, kMaxBlockFrames)));
  }
  // One silent block of the longest size the host will send sizes the engine's block buffers
  // here, on the main thread, so that the audio thread's first block does not grow them.
  const int warmFrames = static_cast<int>(std::min<uint32_t>(maxFrames, kWarmUpFrames));
  if (warmFrames > 0) {
    std::vector<float> left(static_cast<size_t>(warmFrames)), right(static_cast<size_t>(warmFrames));
    // Events left from an earlier block are cleared so that the warm-up renders no notes.
    instance_->events().clear();
    instance_->render(left.data(), right.data(), warmFrames, kDefaultTempo);
    instance_->engine().updateSampleRate(sampleRate);  // and back to the state of a fresh start
  }
  // No note sounds after the rate change, so both id tables are cleared.
  for (auto& channel : noteIds_) channel.fill(kSilentNote);
  for (auto& channel : startedIds_) channel.fill(kSilentNote);
  active_ = true;
  return true;
}

void QzClap::reset() {
  if (!instance_) return;
  instance_->engine().allNotesOff(true);
  // Clearing both tables too means later note-offs and expressions by id find nothing left to
  // match.
  for (auto& channel : noteIds_) channel.fill(kSilentNote);
  for (auto& channel : startedIds_) channel.fill(kSilentNote);
}

// ---- events ----

void QzClap::takeNote(const clap::EventNote& note, bool on) {
  EventList& events = instance_->events();
  // Event times beyond INT32_MAX are clamped to it to fit the engine's signed offsets.
  const int32_t offset = static_cast<int32_t>(std::min<uint32_t>(note.header.time, INT32_MAX));
  // Port −1 passes as our port too; only indices above 0 are dropped.
  if (note.portIndex > 0) return;  // one note port
  if (on) {
    if (note.key < 0 || note.key > 127) return;
    // A channel outside 0–15, −1 included, plays on channel 0.
    const int channel = note.channel >= 0 && note.channel < 16 ? note.channel : 0;
    if (const auto event = noteOnEvent(offset, channel, note.key, static_cast<float>(note.velocity))) {
      // The ids are recorded only when the event fits in the bounded list, so a dropped note-on is
      // never treated as sounding.
      if (events.addBounded(*event)) {
        noteIds_[static_cast<size_t>(channel)][static_cast<size_t>(note.key)] = note.noteId;
        startedIds_[static_cast<size_t>(channel)][static_cast<size_t>(note.key)] = note.noteId;
      }
    }
    return;
  }
  // Off and choke: every sounding note the event's key, channel and note id match (−1 matches
  // any); a fully given key and channel also ends a note the table does not know.
  if (note.key > 127 || note.channel > 15) return;
  if (note.key >= 0 && note.channel >= 0 && note.noteId == -1) {
    if (const auto event = noteOffEvent(offset, note.channel, note.key)) events.addBounded(*event);
    noteIds_[static_cast<size_t>(note.channel)][static_cast<size_t>(note.key)] = kSilentNote;
    return;
  }
  // For example, an off with key 60, channel −1 and id −1 ends key 60 on every channel where it
  // sounds. Id 5 with key and channel −1 scans all 2048 cells for id 5.
  for (int channel = 0; channel < 16; ++channel) {
    if (note.channel >= 0 && channel != note.channel) continue;
    for (int key = 0; key < 128; ++key) {
      if (note.key >= 0 && key != note.key) continue;
      int32_t& id = noteIds_[static_cast<size_t>(channel)][static_cast<size_t>(key)];
      if (id == kSilentNote || (note.noteId != -1 && id != note.noteId)) continue;
      if (const auto event = noteOffEvent(offset, channel, key)) events.addBounded(*event);
      id = kSilentNote;
    }
  }
}

// Tuning, volume, pressure and brightness reach the voices of the expression's note: by note id
// (also in their release), else by key and channel; a key of −1 reaches the channel's held
// notes, a channel of −1 every channel. Pan, vibrato and expression have no voice target.
void QzClap::takeExpression(const clap::EventNoteExpression& e) {
  NoteExpression kind = NoteExpression::kNone;
  // Only these four expressions map to an engine kind; any other id is ignored.
  switch (e.expressionId) {
    case clap::kNoteExpressionTuning: kind = NoteExpression::kPitch; break;
    case clap::kNoteExpressionVolume: kind = NoteExpression::kVolume; break;
    case clap::kNoteExpressionPressure: kind = NoteExpression::kPressure; break;
    case clap::kNoteExpressionBrightness: kind = NoteExpression::kTimbre; break;
    default: return;
  }
  if (e.portIndex > 0 || e.key > 127 || e.channel > 15) return;
  const int32_t offset = static_cast<int32_t>(std::min<uint32_t>(e.header.time, INT32_MAX));
  const auto value = static_cast<float>(e.value);  // NaN: the engine's neutral value
  EventList& events = instance_->events();
  for (int channel = 0; channel < 16; ++channel) {
    if (e.channel >= 0 && channel != e.channel) continue;
    // Without a note id, one event goes out per matching channel, carrying the key as given (−1
    // included) for the engine to spread.
    if (e.noteId == -1) {
      events.addBounded(noteExpressionEvent(offset, kind, channel, e.key, value));
      continue;
    }
    for (int key = 0; key < 128; ++key) {
      if (e.key >= 0 && key != e.key) continue;
      // startedIds_ keeps the id after note-off. For example, id 7 started on channel 2, key 64,
      // still gets its expression in the release.
      if (startedIds_[static_cast<size_t>(channel)][static_cast<size_t>(key)] != e.noteId) continue;
      events.addBounded(noteExpressionEvent(offset, kind, channel, key, value));
    }
  }
}

void QzClap::takeEvent(const clap::EventHeader& header) {
  // Events of other spaces are skipped unread.
  if (header.spaceId != clap::kCoreEventSpaceId) return;
  switch (header.type) {
    case clap::kEventNoteOn:
    case clap::kEventNoteOff:
    case clap::kEventNoteChoke:
      // The size is checked before each cast, so a shorter event is never read past its end.
      if (header.size < sizeof(clap::EventNote)) return;
      takeNote(reinterpret_cast<const clap::EventNote&>(header), header.type == clap::kEventNoteOn);
      return;
    case clap::kEventNoteExpression:
      if (header.size < sizeof(clap::EventNoteExpression)) return;
      takeExpression(reinterpret_cast<const clap::EventNoteExpression&>(header));
      return;
    case clap::kEventParamValue: {
      if (header.size < sizeof(clap::EventParamValue)) return;
      const auto& change = reinterpret_cast<const clap::EventParamValue&>(header);
      if (change.paramId >= static_cast<clap::Id>(kParamCount)) return;
      const int row = static_cast<int>(change.paramId);
      // The host's value comes in published units and goes through toNormalized, so stepped rows
      // are rounded and clamped.
      instance_->engine().setParamNormalized(row, toNormalized(row, change.value));
      return;
    }
    case clap::kEventMidi: {
      if (header.size < sizeof(clap::EventMidi)) return;
      const auto& midi = reinterpret_cast<const clap::EventMidi&>(header);
      const uint8_t status = midi.data[0];
      if (midi.portIndex != 0 || status < 0x80 || status >= 0xF0) return;  // channel messages only
      MidiEvent event;
      event.sampleOffset = static_cast<int32_t>(std::min<uint32_t>(header.time, INT32_MAX));
      event.status = status;
      // Data bytes are masked to 7 bits, so they always index within the 128-key tables.
      event.data1 = midi.data[1] & 0x7F;
      event.data2 = midi.data[2] & 0x7F;
      // The tables change only for a message the list has accepted.
      if (!instance_->events().addBounded(event)) return;
      const int type = status & 0xF0;
      int32_t& id = noteIds_[status & 0x0F][event.data1];
      // A MIDI note-on has no note id, so −1 is stored. For the table, a note-on with velocity 0
      // counts as a note-off: 0x93 0x3C 0x00 marks key 60 on channel 3 silent.
      if (type == 0x90 && event.data2 > 0) id = startedIds_[status & 0x0F][event.data1] = -1;
      else if (type == 0x80 || type == 0x90) id = kSilentNote;
      return;
    }
    default:
      return;
  }
}

void QzClap::sendEdits(const clap::OutputEvents* out) {
  // The queue is drained even when there is nowhere to send, so edits do not pile up or go out
  // late.
  const bool canSend = out != nullptr && out->tryPush != nullptr;
  QueuedEdit edit;
  while (edits_.pop(edit)) {
    if (!canSend || edit.row < 0 || edit.row >= kParamCount) continue;
    if (edit.kind == QueuedEdit::kValue) {
      clap::EventParamValue event{};
      // Time 0 puts the event at the start of the block; the flags stay 0.
      event.header = {sizeof event, 0, clap::kCoreEventSpaceId, clap::kEventParamValue, 0};
      event.paramId = static_cast<clap::Id>(edit.row);
      event.noteId = -1;
      // Port, channel, key and note id −1 make the change apply to the whole parameter.
      event.portIndex = event.channel = event.key = -1;
      // Edits are queued as normalized values and published here in the row's own units.
      event.value = toPublished(edit.row, edit.value);
      out->tryPush(out, &event.header);
    } else {
      clap::EventParamGesture event{};
      event.header = {sizeof event, 0, clap::kCoreEventSpaceId,
                      edit.kind == QueuedEdit::kBegin ? clap::kEventParamGestureBegin
                                                      : clap::kEventParamGestureEnd,
                      0};
      event.paramId = static_cast<clap::Id>(edit.row);
      out->tryPush(out, &event.header);
    }
  }
}

void QzClap::flush(const clap::InputEvents* in, const clap::OutputEvents* out) {
  if (!instance_) return;
  // Outside process only parameter values apply; note and MIDI events in a flush are ignored.
  if (in != nullptr && in->size != nullptr && in->get != nullptr) {
    const uint32_t count = in->size(in);
    for (uint32_t i = 0; i < count; ++i) {
      const clap::EventHeader* header = in->get(in, i);
      if (header != nullptr && header->spaceId == clap::kCoreEventSpaceId &&
          header->type == clap::kEventParamValue) {
        takeEvent(*header);
      }
    }
  }
  sendEdits(out);
}

// ---- audio ----

clap::ProcessStatus QzClap::process(const clap::Process& process) {
  if (!instance_ || !active_) return clap::kProcessError;
  EventList& events = instance_->events();
  // The list holds only this block's events.
  events.clear();
  if (const clap::InputEvents* in = process.inEvents; in != nullptr && in->size != nullptr && in->get != nullptr) {
    const uint32_t count = in->size(in);
    for (uint32_t i = 0; i < count; ++i) {
      if (const clap::EventHeader* header = in->get(in, i)) takeEvent(*header);
    }
  }
  // Edits go out in this block's output events, before rendering.
  sendEdits(process.outEvents);
  events.sortByOffset();  // hosts deliver in time order; this keeps a stray one in place

  const clap::EventTransport* transport = process.transport;
  const double tempo = blockTempo(transport != nullptr && (transport->flags & clap::kTransportHasTempo) != 0,
                                  transport != nullptr ? transport->tempo : 0.0);
  // Frame counts above INT32_MAX are clamped to it.
  const int frames = static_cast<int>(std::min<uint32_t>(process.framesCount, INT32_MAX));
  clap::AudioBuffer* out = process.audioOutputsCount >= 1 ? process.audioOutputs : nullptr;
  float** channels = out != nullptr && out->channelCount >= 2 ? out->data32 : nullptr;
  if (frames <= 0 || channels == nullptr || channels[0] == nullptr || channels[1] == nullptr) {
    instance_->render(nullptr, nullptr, 0, tempo);  // the events still reach the engine
    // An empty block counts as success; a block with frames but no usable stereo output is an
    // error.
    return frames <= 0 ? clap::kProcessContinue : clap::kProcessError;
  }
  instance_->render(channels[0], channels[1], frames, tempo);
  // No output channel is marked constant, so the host reads every sample.
  out->constantMask = 0;
  return clap::kProcessContinue;
}

}  // namespace velkor
