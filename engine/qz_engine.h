// The engine object both plug-in shells own: the current program, the voice pool, the MIDI
// performance state and the effect chain. Once per host block it schedules the block's MIDI
// sample-accurately, renders the voices in control ticks of at most 16 internal samples at 1x
// or 2x the host rate in Q23 fixed point, decimates, runs the effect chain and writes floats.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/arpeggiator.h"
#include "engine/config_gate.h"
#include "engine/control_tick.h"
#include "engine/engine_callbacks.h"
#include "engine/midi_event.h"
#include "engine/midi_learn.h"
#include "engine/modulation.h"
#include "engine/note_sink.h"
#include "engine/play_state.h"
#include "engine/program_exchange.h"
#include "engine/tuning_exchange.h"
#include "engine/voice.h"
#include "engine/voice_render_path.h"
#include "fx/effect_chain.h"
#include "dsp/fixed_point.h"
#include "fx/halfband_decimator.h"
#include "library/playing_settings.h"
#include "library/program_record.h"
#include "params/param_rows.h"

namespace velkor {

class EngineSession;
class SampleSlotGroup;

constexpr int kUiRingSize = 1024;  // one slot stays empty: at most 1023 pending messages
// The longest block the engine prepares for; longer host blocks render in pieces of this size.
constexpr int kMaxBlockFrames = 16384;
constexpr int kDefaultBlockFrames = 4096;  // prepared until a shell announces its block size
constexpr uint32_t kRngSeed = 0x1234567;
constexpr double kNoteZeroHz = 8.17579891564;

class QzEngine final : public NoteSink {
 public:
  // session lends the program list, the options and the user's files; it outlives the engine.
  explicit QzEngine(EngineSession& session);
  ~QzEngine();
  QzEngine(const QzEngine&) = delete;
  QzEngine& operator=(const QzEngine&) = delete;

  // UI thread (host rate changes and activation), also while audio renders: takes the
  // oversampling factor from the options, then setSampleRate.
  void updateSampleRate(double hostRate);
  // UI thread, also while audio renders: rates, note-zero step, cutoff table, effect chain and
  // decimators for hostRate; cuts every voice. Rates that are not positive finite numbers are
  // ignored.
  void setSampleRate(double hostRate);
  // UI thread, also while audio renders: polyphony and oversampling from the options; a new
  // factor re-runs setSampleRate.
  //
  // These three wait for a block in progress to end and keep the next one from starting while
  // they change the engine; a block that would start meanwhile outputs silence and hands its
  // MIDI on to the following block. The audio thread itself never waits.
  void applyOptions();
  // UI thread (the host's block size announcement), also while audio renders: sizes the
  // render buffers for blocks of up to maxFrames (1 … kMaxBlockFrames), so the audio thread
  // never allocates; longer blocks are rendered in pieces of the prepared size.
  void prepareBlockSize(int maxFrames);

  // Audio thread: program changes in events first, then the block. events are sorted by
  // sampleOffset; outL and outR receive frames floats (full scale ±1).
  void processBlock(float* outL, float* outR, int frames, const MidiEvent* events, int count,
                    double tempo);

  // ---- Per-note expression ----
  // Audio thread (processBlock's events, or between blocks on the thread that calls it): sets
  // one expression on the voices playing key (0…127) on channel (0…15). Key −1 reaches every
  // voice of the channel whose key is still held (by hand or by the sustain pedal); a given key
  // also reaches its voices in their release. The value's unit is the kind's (midi_event.h):
  //   kPitch     semitones added to the voice's pitch, clamped to ±128 (cents resolution far
  //              below 0.001), for per-note bend and tuning;
  //   kVolume    linear amplitude factor, clamped to 0…4;
  //   kPressure  0…1: the voice's own pressure on the program's pressure routes (pitch depth of
  //              LFO1, cutoff, amplitude) in place of the channel pressure;
  //   kTimbre    0…1: the voice's own mod wheel on the program's mod wheel cutoff route.
  // A NaN sets the neutral value (pitch 0, volume 1, pressure and timbre back to the channel's).
  // Expressions last until the voice starts a new note (a legato re-pitch keeps them). To
  // schedule one sample-accurately, pass noteExpressionEvent(...) among processBlock's events:
  // it takes effect at its offset, in order with the MIDI there. Never allocates or waits.
  void setNoteExpression(NoteExpression kind, int channel, int key, float value);
  // The same on one voice (the note-start paths give a new voice its channel's expression).
  void setVoiceExpression(Voice& voice, NoteExpression kind, float value);

  // ---- Microtuning and MPE: bodies in engine_tuning.cpp and mpe_input.cpp ----
  // UI or state thread: parses a Scala scale (scl) and keyboard mapping (kbm, empty: middle C
  // plays degree 0 at 261.63 Hz) and puts them in force from the next block under name. A
  // file that does not parse (or is larger than 64 KiB) leaves the tuning as it was and
  // error receives the reason. Keys the mapping leaves out do not sound; every layer plays
  // the key's tuned pitch, while keymap zones and key ranges still follow the played key.
  bool setTuning(std::string_view scl, std::string_view kbm, std::string_view name, std::string* error = nullptr);
  // UI or state thread: back to equal temperament ("12-TET").
  void resetTuning();
  // Any thread but audio: the tuning's name, texts and MPE settings as the state keeps them,
  // and the tuning's description line.
  PlayingSettings playingSettings() const;
  std::string tuningDescription() const;
  // UI or state thread: MPE on or off, its member channel count (1…15) and per-note bend range
  // (1…96 semitones), from the next block. An MPE configuration message (RPN 6 on channel 1)
  // also sets these, on the audio thread.
  void setMpe(bool on, int members, int bendRange);
  std::atomic<bool> mpeEnabled{false};
  std::atomic<int> mpeMembers{15};
  std::atomic<int> mpeBendRange{kMpeBendRangeDefault};

  // UI thread: queue a MIDI message for the start of the next control tick; dropped when
  // 1023 messages are already waiting.
  void postUiMidi(uint8_t status, uint8_t data1, uint8_t data2);
  // For an engine that never renders (an editor model whose shell sends the editor's MIDI to
  // an engine elsewhere), on the UI thread: takes up to max queued messages into out, oldest
  // first, and returns how many.
  int takeUiMidi(MidiEvent* out, int max);

  // The session this engine was built with (any thread).
  EngineSession& session() const { return session_; }

  // Clears the arpeggiator, the sustain pedal and the mono stack; hard silences every voice at
  // once, soft releases them.
  void allNotesOff(bool hard);

  // Parameter access on the current program, from either thread. Rows outside 0…657 read 0
  // and ignore writes; writes are clamped to [0, 1] and set the dirty flag.
  float getParamNormalized(int row) const;
  void setParamNormalized(int row, float value);
  // As setParamNormalized, then onParamEdit(row, stored value); marks programEdited.
  void setParamFromEditor(int row, float value);

  // UI thread: loads library program row (a user file is read now) and makes it current from
  // the next block; sounding voices keep playing. Rows outside the library are ignored.
  // onProgramChanged is called on the calling thread.
  void selectProgram(int row);
  // Audio thread (MIDI program changes in processBlock; the VST2 shell's effSetProgram when it
  // arrives on the processing thread): the same, from the record the library made ready at its
  // last rebuild, without parsing, allocating or waiting. Only on the thread that calls
  // processBlock, never at the same time as it. onProgramChanged is then called on the audio
  // thread (for a change inside processBlock, at its end). False when the row is outside the
  // library or the record cannot be taken over; also false for a user program whose record is
  // not parsed yet: it is then selected at the first block after the library has it ready,
  // unless another program is chosen before.
  bool selectProgramOnAudioThread(int row);
  // UI thread: makes a copy of record the current program from the next block (state
  // restore, presets). Sets the dirty flag.
  void replaceProgram(const ProgramRecord& record);
  // UI thread: a consistent copy of the current program (for saving it).
  ProgramRecord copyProgram() const;
  std::string currentName() const;

  // State thread (the host's save): the plug-in state chunk of currentProgram,
  // storedCombiIndex, the current program and the MIDI learn bindings.
  std::string saveState() const;
  // State thread (the host's restore): applies an accepted chunk (see library/state_chunk.h):
  // cuts every note at once, makes the chunk's program current, restores currentProgram,
  // storedCombiIndex and the MIDI learn bindings (none when the chunk has no "learn." lines),
  // sets the dirty flag and calls onProgramChanged. A refused chunk (empty,
  // another header, larger than 4 MiB) changes nothing and returns false.
  bool loadState(std::string_view text);
  // UI thread, the editor's "SAVE PROGRAM AS": the current program takes typedName, is saved
  // to the user folder, and currentProgram becomes the user entry of the written file (its own
  // entry even when a factory program has the same name). False when the file could not be
  // written (currentProgram then becomes the first entry of that name, if any).
  bool saveProgramAs(const std::string& typedName);

  // UI thread: attaches the WAV at path to layer 0…7 of the current program (path and handle)
  // and sets the layer's Source to WAV, switches it on, and takes the file's loop (or the
  // defaults 0.5 / 1.0) into the loop rows, all through setParamFromEditor. False for a layer
  // out of range or a file that does not load; error then receives the loader's text.
  bool loadLayerWav(int layer, const std::string& path, std::string* error = nullptr);
  // UI thread: Source back to ROM, and the layer's WAV path and handle cleared.
  void clearLayerWav(int layer);

  // UI thread: frees the program records the audio thread can no longer be reading. The
  // engine does this after each program change; an editor timer may call it too.
  void collectRetiredPrograms();

  // Audio thread, between blocks: true when a block without MIDI would add nothing but the
  // effect chain's tail: no voice is active, the arpeggiator holds no key and no editor MIDI or
  // deferred MIDI waits. A shell that stops rendering while idle (the standalone application)
  // asks this before it skips a block; a program selected meanwhile is taken over by the next
  // block that renders, and records it replaced are freed by collectRetiredPrograms as usual.
  bool isIdle() const;

  // Audio thread, inside a block: the program the block renders. Its values may change under
  // the reader; voices read the block's snapshot in plain instead.
  const ProgramRecord& program() const { return blockSlot_->record; }
  // The arpeggiator's state, for tests and diagnostics (audio thread, or while no block runs).
  const ArpState& arpState() const { return arp_.state(); }

  // Reads for the editor (any thread).
  bool takeDirty() { return dirty.exchange(0) != 0; }
  void markDirty() { dirty.exchange(1); }

  // Fields named as the engine's data model has them. Rates, polyphony and the pool are
  // written only by setSampleRate/applyOptions and the audio thread.
  std::array<std::atomic<bool>, 128> keyDown{};
  double hostRate = 44100.0;
  int osFactor = 2;
  double internalRate = 88200.0;
  int osSetting = 2;
  int polyphony = 64;
  Voice voices[kVoiceCount];
  PlayState play;
  std::array<float, kParamCount> plain{};  // real values of the program, refreshed per block
  uint64_t noteCounter = 0;
  uint64_t noteZeroStep = 0;
  std::array<double, kCutoffTableSize> cutoffTable{};
  double mipLimit = 0.236;
  uint32_t rng = kRngSeed;
  std::atomic<int> activeVoices{0};
  std::atomic<float> peakL{0.0f};
  std::atomic<float> peakR{0.0f};
  std::atomic<int> currentProgram{0};
  // The pitch bend (−1…1) and mod wheel (0…1) as the audio thread last heard them, so that
  // the editor's wheels follow the host's controllers. Written by the audio thread.
  std::atomic<float> heardBend{0.0f};
  std::atomic<float> heardModWheel{0.0f};
  // The editor's tab when it was last closed: a reopened editor shows it again (UI thread,
  // this session only).
  std::atomic<int32_t> editorTab{0};
  // The editor changed the current program since it was loaded or saved (shown beside its
  // name). Set by setParamFromEditor; cleared by a program load, a state load and a save.
  std::atomic<bool> programEdited{false};
  int storedCombiIndex = 0;  // state thread
  EngineCallbacks callbacks;
  std::atomic<uint32_t> dirty{0};
  // This instance's controller bindings; a bound controller sets its row as a host would.
  MidiLearn midiLearn;

  // Diagnostics: when set, called on the audio thread with every MIDI message the render loop
  // dispatches and the internal sample at which it takes effect.
  void (*eventProbe)(void* context, const MidiEvent& event, int internalSample) = nullptr;
  void* eventProbeContext = nullptr;
  // Diagnostics: probe (when not null) hears every note the arpeggiator starts or releases.
  void setArpProbe(ArpProbe probe, void* context) { arp_.setProbe(probe, context); }

  // ---- Note handling and voices: bodies in the voice files ----
  void handleMidi(const MidiEvent& event);
  // The direct note paths (also the arpeggiator's): Poly, Mono and Legato.
  void noteOn(int channel, int key, int velocity) override;
  void noteOff(int channel, int key) override;
  // A free voice among the first polyphony, else the quietest with its key up, else the
  // oldest; −1 only when polyphony is 0.
  int findVoice() const;
  // Starts voice v (or only re-pitches it when legato and it is sounding), then updateVoice.
  void startVoice(int v, int note, int velocity, bool legato);
  // Hands a sounding voice's slots to a free voice that fades them out in a few milliseconds,
  // so the voice can restart without a jump; with no free voice it does nothing.
  void fadeOutCopy(int v);
  void releaseVoice(int v);
  // Once per block from updateControls, after plain is refreshed.
  void updateEnvelopeCoefficients();
  // Once per control tick for every active voice, before renderVoice; allLayers after its slots
  // were started (otherwise only the layers active at the last update are visited).
  void updateVoice(int v, bool allLayers = false);
  // The same with the tick's shared modulation made once for all voices by prepareTick.
  void updateVoice(int v, const TickModulation& tick, bool allLayers = false);
  // The shared part of a tick's modulation (and the vector gains) from plain and the play state.
  TickModulation prepareTick();
  // updateVoice's shortcut for a voice of sample slots whose sums cannot have changed: the
  // LFO phases and the cutoffs. False (nothing changed) when a synthesis slot is active.
  bool updateSteadyVoice(Voice& voice, const TickModulation& tick);
  // The filter of the voice's sample slot in layer (type on) from its second envelope's level
  // and the voice's filter modulation; new coefficients only when index, type or res changed.
  void updateSampleFilter(Voice& voice, int layer, int type, float res, double filterMod);
  // updateVoice's whole work: the voice's sums, then every active slot's tick.
  void updateVoiceFully(Voice& voice, const TickModulation& tick, bool allLayers);
  // Adds count internal samples of voice v to busL/busR (already offset to the tick start);
  // clears its active flag when none of its slots is active any more.
  void renderVoice(int v, int32_t* busL, int32_t* busR, int count);
  // One tick of every active voice among the first voiceCount: each updated (in voice order),
  // then the sample slots rendered in groups (any grouped path); voices whose
  // last slot ended are freed. Returns how many voices were active.
  int updateAndRenderVoicesGrouped(int32_t* busL, int32_t* busR, int count, int voiceCount, VoiceRenderPath path);
  // What the slot hooks see of one layer of a voice.
  SlotContext slotContext(const Voice& voice, int layer, bool synth);
  // A key into the arpeggiator (used instead of noteOn/noteOff while it is on): the key's
  // down state, then the arpeggiator; arpClearHeld forgets its keys and notes (CC 123).
  void arpKeyDown(int channel, int key, int velocity);
  void arpKeyUp(int channel, int key);
  void arpClearHeld() { arp_.clearHeld(); }
  // The tuning's offset of note from note · 100 cents (0 without a tuning or out of range).
  double tuningOffsetCents(int note) const;
  // MPE: handles a message of a member channel or a zone configuration; false when the
  // message is not MPE's (then the usual handling applies).
  bool handleMpeMidi(const MidiEvent& event);
  // ---- end of the voice block ----

 private:
  using ProgramSlot = ProgramExchange::Slot;
  using ProgramReader = ProgramExchange::Reader;
  using ConfigSection = ConfigGate::Section;

  // One piece of a block, frames ≤ preparedFrames_; frameBase is the piece's first frame in
  // the block, which the events' offsets count from.
  void render(float* outL, float* outR, int frames, const MidiEvent* events, int count,
              double tempo, int frameBase);
  void sizeBuffers(int frames);
  void updateControls();
  void dispatch(const MidiEvent& event, int internalSample);
  // Loads and publishes a library program; false if the row or the load fails.
  bool loadProgram(int row);
  // A slot whose strings can take any ready-made library record without allocating.
  ProgramSlot* newSlot() const;
  void reserveReadyCapacity(ProgramRecord& record) const;
  bool selectReadyProgram(int row);
  // Audio thread: the program change waiting for its record, once that is ready; else −1.
  int takeWaitingProgram(int programs);
  // A user program the audio thread chose before its record was ready, or −1. Any other
  // choice of program (UI thread, state) clears it.
  std::atomic<int> waitingProgram_{-1};
  bool insideBlock_ = false;            // audio thread
  bool learnedMoved_ = false;           // audio thread: a learned controller set a row
  bool programChangedInBlock_ = false;  // audio thread: onProgramChanged due after the block
  // The rate change itself, without the configuration gate.
  void applySampleRate(double hostRate);

  EngineSession& session_;
  ConfigGate gate_;
  static constexpr int kDeferredCapacity = 512;
  std::array<MidiEvent, kDeferredCapacity> deferred_{};  // MIDI of a block that was skipped
  int deferredCount_ = 0;

  ProgramExchange programs_;
  ProgramSlot* blockSlot_ = nullptr;  // audio thread, during a block
  Arpeggiator arp_{*this, plain, internalRate, rng};

  // The tuning: the table in force for the block (audio thread), its hand-over, and the texts
  // the state keeps (UI and state threads, under tuningMutex_).
  TuningExchange tuningExchange_;
  const TuningTable* tuning_ = nullptr;
  mutable std::mutex tuningMutex_;
  PlayingSettings tuningTexts_;
  std::string tuningDescription_;
  // MPE, audio thread: the settings taken at the block start, each member channel's bend,
  // pressure and timbre for the notes it starts, and each channel's RPN selection.
  bool mpeOn_ = false;
  int mpeLastMember_ = 15;  // member channels 1…mpeLastMember_ (0-based)
  double mpeBendSemitones_ = kMpeBendRangeDefault;
  std::array<float, 16> channelBend_{};
  std::array<float, 16> channelPressure_{};
  std::array<float, 16> channelTimbre_{};
  std::array<int, 16> rpnMsb_{};
  std::array<int, 16> rpnLsb_{};
  // Per block: MPE settings and the tuning table taken over.
  void takePlayingSettings();

  std::array<int32_t, kUiRingSize> uiMidiRing_{};
  std::atomic<int> writeIndex_{0};
  std::atomic<int> readIndex_{0};

  std::vector<q23> busL_, busR_;    // internal rate
  std::vector<q23> hostL_, hostR_;  // host rate
  int preparedFrames_ = 0;          // the longest piece the buffers hold
  HalfbandDecimator decimatorL_, decimatorR_;
  EffectChain effects_;
  std::unique_ptr<SampleSlotGroup> sampleGroup_;  // the grouped voice render's lanes
  // One past the highest voice that may be active. New notes take the lowest free voice, so
  // the voices in use crowd at the start of the pool and the ticks need not visit the rest.
  int voiceEnd_ = 0;
  // The amplitude release of a fading voice (Voice::fading): 60 dB in kVoiceFadeSeconds.
  EnvelopeCoefficients voiceFade_;
  // The modulation steps of the LFO rates and internal rate they were made for (NaN: none yet).
  ModulationSteps steps_;
  float stepsLfo1Rate_ = std::numeric_limits<float>::quiet_NaN();
  float stepsLfo2Rate_ = std::numeric_limits<float>::quiet_NaN();
  double stepsRate_ = 0.0;
  // The shared modulation of the last tick and its generation, which grows whenever the
  // tick's sums could differ from the last (controlsChanged_: plain, the vector gains or the
  // rate changed since).
  TickModulation lastTick_;
  uint64_t modulationGeneration_ = 0;
  bool controlsChanged_ = true;
  // The normalized values plain was converted from: after the first block, a block converts
  // only the rows whose value changed.
  std::array<float, kParamCount> plainFrom_{};
  bool plainFromValid_ = false;
};

}  // namespace velkor
