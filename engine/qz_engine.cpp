// The engine object: construction, rates, the block loop, parameter addressing and program
// selection through the session's library.
#include "engine/qz_engine.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <memory>
#include <utility>

#include "dsp/math_constants.h"
#include "engine/engine_session.h"
#include "engine/sample_slot_group.h"
#include "engine/shared_resources.h"
#include "params/param_registry.h"
#include "synthdata/wave_table_set.h"

namespace velkor {
namespace {

constexpr float kOutputScale = 1.0f / 8388608.0f;  // 2^-23: Q23 to float full scale
constexpr float kMeterFall = 0.9f;                 // per block

float atomicLoad(const float& value) {
  return std::atomic_ref<float>(const_cast<float&>(value)).load(std::memory_order_relaxed);
}

void atomicStore(float& value, float v) {
  std::atomic_ref<float>(value).store(v, std::memory_order_relaxed);
}

}  // namespace

namespace {

// The first slot holds "Init" until the first program is selected.
ProgramExchange::Slot* initialSlot(ProgramExchange::Slot* slot) {
  initProgram(slot->record);
  return slot;
}

}  // namespace

QzEngine::QzEngine(EngineSession& session)
    : session_(session),
      programs_((prepareEngineResources(), initialSlot(newSlot())), {newSlot(), newSlot(), newSlot()}),
      sampleGroup_(std::make_unique<SampleSlotGroup>()) {
  tuning_ = &tuningExchange_.take();
  channelPressure_.fill(-1.0f);
  channelTimbre_.fill(-1.0f);
  rpnMsb_.fill(127);
  rpnLsb_.fill(127);
  sizeBuffers(kDefaultBlockFrames);
  applySampleRate(44100.0);
  applyOptions();
  selectProgram(0);
}

void QzEngine::sizeBuffers(int frames) {
  preparedFrames_ = std::clamp(frames, 1, kMaxBlockFrames);
  // Room for 2x oversampling whatever the options say, so a factor change never reallocates.
  const size_t internal = 2 * static_cast<size_t>(preparedFrames_) + kMaxTickSamples;
  busL_.assign(internal, 0);
  busR_.assign(internal, 0);
  hostL_.assign(static_cast<size_t>(preparedFrames_), 0);
  hostR_.assign(static_cast<size_t>(preparedFrames_), 0);
}

void QzEngine::prepareBlockSize(int maxFrames) {
  const int frames = std::clamp(maxFrames, 1, kMaxBlockFrames);
  if (frames == preparedFrames_) return;
  const ConfigSection section(gate_);
  sizeBuffers(frames);
}

QzEngine::~QzEngine() = default;

// ---- rates and options ----

void QzEngine::updateSampleRate(double rate) {
  const ConfigSection section(gate_);
  osSetting = session_.oversampleOption() == 1 ? 1 : 2;
  applySampleRate(rate);
}

void QzEngine::setSampleRate(double rate) {
  const ConfigSection section(gate_);
  applySampleRate(rate);
}

void QzEngine::applySampleRate(double rate) {
  if (!(rate > 0.0) || !std::isfinite(rate)) return;
  osFactor = osSetting;
  hostRate = rate;
  internalRate = osFactor * rate;
  mipLimit = osFactor == 2 ? 0.236 : 0.47;
  noteZeroStep = static_cast<uint64_t>(kNoteZeroHz / internalRate * kTwoPow48);
  for (int i = 0; i < kCutoffTableSize; ++i) {
    const double hz = std::min(0.45 * internalRate, kNoteZeroHz * std::exp2(i / 192.0));
    cutoffTable[static_cast<size_t>(i)] = std::tan(kPi * hz / internalRate);
  }
  effects_.prepare(hostRate);
  decimatorL_.reset();
  decimatorR_.reset();
  allNotesOff(true);
}

void QzEngine::applyOptions() {
  const ConfigSection section(gate_);
  polyphony = std::clamp(session_.polyphonyOption(), 8, kVoiceCount);
  const int factor = session_.oversampleOption() == 1 ? 1 : 2;
  if (factor != osSetting) {
    osSetting = factor;
    applySampleRate(hostRate);
  }
}

bool QzEngine::isIdle() const {
  return voiceEnd_ == 0 && !arp_.holdsKeys() && deferredCount_ == 0 &&
         readIndex_.load(std::memory_order_acquire) == writeIndex_.load(std::memory_order_acquire);
}

// ---- MIDI from the editor ----

void QzEngine::postUiMidi(uint8_t status, uint8_t data1, uint8_t data2) {
  const int w = writeIndex_.load(std::memory_order_relaxed);
  const int next = (w + 1) & (kUiRingSize - 1);
  if (next == readIndex_.load(std::memory_order_acquire)) return;  // full: drop
  uiMidiRing_[static_cast<size_t>(w)] = status | data1 << 8 | data2 << 16;
  writeIndex_.store(next, std::memory_order_release);
}

int QzEngine::takeUiMidi(MidiEvent* out, int max) {
  int count = 0;
  for (int r = readIndex_.load(std::memory_order_relaxed);
       count < max && r != writeIndex_.load(std::memory_order_acquire);
       r = (r + 1) & (kUiRingSize - 1)) {
    const int32_t entry = uiMidiRing_[static_cast<size_t>(r)];
    MidiEvent& message = out[count++];
    message = MidiEvent{};
    message.status = static_cast<uint8_t>(entry & 0xFF);
    message.data1 = static_cast<uint8_t>((entry >> 8) & 0xFF);
    message.data2 = static_cast<uint8_t>((entry >> 16) & 0xFF);
    readIndex_.store((r + 1) & (kUiRingSize - 1), std::memory_order_release);
  }
  return count;
}

void QzEngine::allNotesOff(bool hard) {
  arp_.reset();
  for (int v = 0; v < kVoiceCount; ++v) {
    if (!voices[v].active) continue;
    if (hard) {
      voices[v].active = false;
    } else {
      releaseVoice(v);
    }
  }
  play.sustainDown = false;
  play.clearMonoStack();
}

void QzEngine::arpKeyDown(int channel, int key, int velocity) {
  if (key >= 0 && key <= 127) keyDown[key] = true;
  arp_.keyDown(channel, key, velocity);
}

void QzEngine::arpKeyUp(int channel, int key) {
  if (key >= 0 && key <= 127) keyDown[key] = false;
  arp_.keyUp(channel, key);
}

// ---- parameters ----

float QzEngine::getParamNormalized(int row) const {
  if (row < 0 || row >= kParamCount) return 0.0f;
  const ProgramReader reader(programs_);
  return atomicLoad(reader.slot().record.values[static_cast<size_t>(row)]);
}

void QzEngine::setParamNormalized(int row, float value) {
  if (row < 0 || row >= kParamCount) return;
  value = value >= 0.0f ? std::min(value, 1.0f) : 0.0f;  // NaN reads as 0
  {
    const ProgramReader reader(programs_);
    atomicStore(reader.slot().record.values[static_cast<size_t>(row)], value);
  }
  markDirty();
}

void QzEngine::setParamFromEditor(int row, float value) {
  if (row < 0 || row >= kParamCount) return;
  setParamNormalized(row, value);
  programEdited.store(true);
  if (callbacks.onParamEdit) callbacks.onParamEdit(row, getParamNormalized(row));
}

// ---- programs ----

void QzEngine::selectProgram(int row) {
  if (loadProgram(row)) collectRetiredPrograms();
}

bool QzEngine::loadProgram(int row) {
  if (row < 0 || row >= session_.programCount()) return false;
  std::unique_ptr<ProgramSlot> slot(newSlot());
  initProgram(slot->record);
  if (!session_.loadProgramRow(row, slot->record)) return false;
  reserveReadyCapacity(slot->record);
  waitingProgram_.store(-1);  // a later choice than a program change still waiting
  programs_.publish(slot.release());
  currentProgram.store(row);
  programEdited.store(false);
  markDirty();
  if (callbacks.onProgramChanged) callbacks.onProgramChanged();
  return true;
}

bool QzEngine::selectProgramOnAudioThread(int row) {
  if (row < 0 || row >= session_.programCount()) return false;
  // takeAudioSpare counts this thread as exactly one reader.
  if (!insideBlock_) programs_.addReader();
  const bool selected = selectReadyProgram(row);
  if (!insideBlock_) programs_.dropReader();
  return selected;
}

bool QzEngine::selectReadyProgram(int row) {
  if (session_.recordPending(row)) {
    // A user program not parsed yet: the worker is asked for it first, and a later block
    // selects it (takeWaitingProgram) unless another choice comes before.
    session_.requestRecord(row);
    waitingProgram_.store(row);
    return false;
  }
  ProgramSlot* slot = programs_.takeAudioSpare();
  if (slot == nullptr) return false;
  if (!session_.copyReadyRecord(row, slot->record)) {
    programs_.retire(slot);  // back to the spares at a later block
    return false;
  }
  waitingProgram_.store(-1);
  programs_.publish(slot);
  currentProgram.store(row);
  programEdited.store(false);
  markDirty();
  // Inside a block the shell hears of it once the block is done and the gate is open again, so
  // a host call made from the callback cannot wait on a thread that waits on this block.
  if (insideBlock_) {
    programChangedInBlock_ = true;
  } else if (callbacks.onProgramChanged) {
    callbacks.onProgramChanged();
  }
  return true;
}

int QzEngine::takeWaitingProgram(int programs) {
  const int waiting = waitingProgram_.load();
  if (waiting < 0) return -1;
  if (waiting < programs && session_.recordPending(waiting)) return -1;
  // Cleared only if no other thread chose a program meanwhile; a row a rebuild removed is
  // dropped.
  int expected = waiting;
  if (!waitingProgram_.compare_exchange_strong(expected, -1)) return -1;
  return waiting < programs ? waiting : -1;
}

QzEngine::ProgramSlot* QzEngine::newSlot() const {
  return ProgramExchange::newSlot(session_.readyNameCapacity(), session_.readyPathCapacity());
}

// Sized from the library's longest ready-made strings at the time the slot is made; a slot made
// before a rebuild that adds a longer one refuses that program (copyReadyRecord) until the UI
// thread has made newer slots.
void QzEngine::reserveReadyCapacity(ProgramRecord& record) const {
  ProgramExchange::reserve(record, session_.readyNameCapacity(), session_.readyPathCapacity());
}

void QzEngine::replaceProgram(const ProgramRecord& record) {
  ProgramSlot* slot = newSlot();
  slot->record = record;
  reserveReadyCapacity(slot->record);
  waitingProgram_.store(-1);
  programs_.publish(slot);
  markDirty();
  collectRetiredPrograms();
}

ProgramRecord QzEngine::copyProgram() const {
  const ProgramReader reader(programs_);
  const ProgramRecord& source = reader.slot().record;
  ProgramRecord copy;
  for (int r = 0; r < kParamCount; ++r) {
    copy.values[static_cast<size_t>(r)] = atomicLoad(source.values[static_cast<size_t>(r)]);
  }
  copy.name = source.name;
  copy.category = source.category;
  copy.wavPaths = source.wavPaths;
  copy.wavHandles = source.wavHandles;
  return copy;
}

std::string QzEngine::currentName() const {
  const ProgramReader reader(programs_);
  return reader.slot().record.name;
}

void QzEngine::collectRetiredPrograms() { programs_.collectRetired(); }

// ---- the block ----

void QzEngine::processBlock(float* outL, float* outR, int frames, const MidiEvent* events,
                            int count, double tempo) {
  if (frames < 0) frames = 0;
  if (events == nullptr) count = 0;
  if (!gate_.beginBlock()) {
    // Another thread is changing rates or options: silence now, this block's MIDI next time.
    for (int e = 0; e < count && deferredCount_ < kDeferredCapacity; ++e) {
      deferred_[static_cast<size_t>(deferredCount_++)] = events[e];
    }
    std::fill_n(outL, frames, 0.0f);
    std::fill_n(outR, frames, 0.0f);
    return;
  }
  programs_.addReader();
  insideBlock_ = true;
  // The block ends on every path, an exception included: a thread waiting at the gate to
  // change rates or options never waits for a block that failed.
  struct BlockEnd {
    QzEngine& engine;
    bool done = false;
    void finish() {
      if (std::exchange(done, true)) return;
      engine.blockSlot_ = nullptr;
      engine.insideBlock_ = false;
      engine.programs_.dropReader();
      engine.gate_.endBlock();
    }
    ~BlockEnd() { finish(); }
  } blockEnd{*this};
  // Of the block's program changes only the last one naming a library program is heard.
  const int programs = session_.programCount();
  int selected = -1;
  const auto noteProgramChange = [&](const MidiEvent& event) {
    if ((event.status & 0xF0) == 0xC0 && event.data1 < programs) selected = event.data1;
  };
  for (int d = 0; d < deferredCount_; ++d) noteProgramChange(deferred_[static_cast<size_t>(d)]);
  for (int e = 0; e < count; ++e) noteProgramChange(events[e]);
  if (selected < 0) selected = takeWaitingProgram(programs);
  if (selected >= 0) selectProgramOnAudioThread(selected);
  blockSlot_ = programs_.current();
  takePlayingSettings();
  if (deferredCount_ > 0) {
    // The skipped block's MIDI takes effect at the start of this one.
    updateControls();
    for (int d = 0; d < deferredCount_; ++d) dispatch(deferred_[static_cast<size_t>(d)], 0);
    deferredCount_ = 0;
  }
  // A block longer than the buffers renders in pieces; each piece takes the events before its end.
  int first = 0;
  for (int start = 0; start == 0 || start < frames; start += preparedFrames_) {
    const int length = std::min(frames - start, preparedFrames_);
    int last = count;
    if (start + length < frames) {
      last = first;
      while (last < count && events[last].sampleOffset < start + length) ++last;
    }
    render(outL + start, outR + start, length, events + first, last - first, tempo, start);
    first = last;
  }
  blockEnd.finish();
  if (std::exchange(programChangedInBlock_, false) && callbacks.onProgramChanged) {
    callbacks.onProgramChanged();
  }
}

void QzEngine::updateControls() {
  const ParamRegistry& registry = ParamRegistry::instance();
  const ProgramRecord& record = blockSlot_->record;
  for (int r = 0; r < kParamCount; ++r) {
    const float normalized = atomicLoad(record.values[static_cast<size_t>(r)]);
    // Compared as bits (the conversion depends on nothing else), so −0 and NaN are exact too.
    if (plainFromValid_ &&
        std::bit_cast<uint32_t>(normalized) == std::bit_cast<uint32_t>(plainFrom_[static_cast<size_t>(r)]))
      continue;
    plainFrom_[static_cast<size_t>(r)] = normalized;
    plain[static_cast<size_t>(r)] = registry.fromNormalized(r, normalized);
    controlsChanged_ = true;
  }
  plainFromValid_ = true;
  updateEnvelopeCoefficients();
}

void QzEngine::dispatch(const MidiEvent& event, int internalSample) {
  if (eventProbe != nullptr) eventProbe(eventProbeContext, event, internalSample);
  handleMidi(event);
}

void QzEngine::render(float* outL, float* outR, int frames, const MidiEvent* events, int count,
                      double tempo, int frameBase) {
  WaveTableSet::instance().buildIfNeeded();

  const int n = frames * osFactor;
  q23* const busL = busL_.data();
  q23* const busR = busR_.data();
  std::fill_n(busL, n, 0);
  std::fill_n(busR, n, 0);

  updateControls();
  const VoiceRenderPath path = voiceRenderPath();

  // An event's internal sample; 64-bit so that no offset can overflow.
  const auto eventSample = [&](int e) {
    return (int64_t{events[e].sampleOffset} - frameBase) * osFactor;
  };
  int pos = 0;
  int e = 0;
  int rendered = 0;
  while (pos < n) {
    arp_.setTickStart(pos);
    // The editor's messages take effect at the start of the tick after they were posted.
    for (int r = readIndex_.load(std::memory_order_relaxed);
         r != writeIndex_.load(std::memory_order_acquire); r = (r + 1) & (kUiRingSize - 1)) {
      const int32_t entry = uiMidiRing_[static_cast<size_t>(r)];
      MidiEvent message;
      message.status = static_cast<uint8_t>(entry & 0xFF);
      message.data1 = static_cast<uint8_t>((entry >> 8) & 0xFF);
      message.data2 = static_cast<uint8_t>((entry >> 16) & 0xFF);
      dispatch(message, pos);
      readIndex_.store((r + 1) & (kUiRingSize - 1), std::memory_order_release);
    }
    while (e < count && eventSample(e) <= pos) dispatch(events[e++], pos);
    // Rows a learned controller set take effect at this tick, not only from the next block.
    if (std::exchange(learnedMoved_, false)) updateControls();

    int end = std::min(n, pos + kMaxTickSamples);
    if (e < count) end = static_cast<int>(std::min<int64_t>(end, std::max<int64_t>(eventSample(e), pos + 1)));
    // The arpeggiator plays the steps and gate ends due now and may end the tick earlier.
    end = arp_.tick(pos, end, tempo);
    const int d = end - pos;

    // The vector LFO advances by its rate over the tick, modulo one cycle.
    const double cycles = plain[kRowVecLr] / internalRate * d;
    play.vectorPhase += static_cast<uint32_t>((cycles - std::floor(cycles)) * kTwoPow32);

    rendered = 0;
    // Notes start only within the polyphony; the voices beyond it hold fading copies of
    // restarted or stolen notes (or notes left from a lowered polyphony), which play out too.
    const int voiceCount = std::min(kVoiceCount, voiceEnd_);
    if (path == VoiceRenderPath::kReference) {
      TickModulation tick = prepareTick();
      // The reference always takes the full update, so comparing it with the grouped paths
      // also checks the steady shortcut.
      tick.lfoFree = false;
      for (int v = 0; v < voiceCount; ++v) {
        if (!voices[v].active) continue;
        ++rendered;
        updateVoice(v, tick);
        renderVoice(v, busL + pos, busR + pos, d);
      }
    } else {
      rendered = updateAndRenderVoicesGrouped(busL + pos, busR + pos, d, voiceCount, path);
    }
    while (voiceEnd_ > 0 && !voices[voiceEnd_ - 1].active) --voiceEnd_;
    pos = end;
  }
  if (n > 0) activeVoices.store(rendered, std::memory_order_relaxed);
  arp_.setTickStart(n);
  while (e < count) dispatch(events[e++], n);

  q23* const hostL = hostL_.data();
  q23* const hostR = hostR_.data();
  if (osFactor == 2) {
    decimatorL_.process(busL, hostL, frames);
    decimatorR_.process(busR, hostR, frames);
  } else {
    std::copy_n(busL, frames, hostL);
    std::copy_n(busR, frames, hostR);
  }

  EffectParams fx;
  for (int i = 0; i < EffectParams::kCount; ++i) fx.set(i, plain[static_cast<size_t>(kFxBlockBase + i)]);
  effects_.process(hostL, hostR, frames, fx, tempo);

  float blockPeakL = 0.0f;
  float blockPeakR = 0.0f;
  for (int i = 0; i < frames; ++i) {
    outL[i] = static_cast<float>(hostL[i]) * kOutputScale;
    outR[i] = static_cast<float>(hostR[i]) * kOutputScale;
    blockPeakL = std::max(blockPeakL, std::fabs(outL[i]));
    blockPeakR = std::max(blockPeakR, std::fabs(outR[i]));
  }
  peakL.store(std::max(kMeterFall * peakL.load(std::memory_order_relaxed), blockPeakL),
              std::memory_order_relaxed);
  peakR.store(std::max(kMeterFall * peakR.load(std::memory_order_relaxed), blockPeakR),
              std::memory_order_relaxed);
}

}  // namespace velkor
