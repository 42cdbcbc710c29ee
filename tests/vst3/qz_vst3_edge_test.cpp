// The VST3 shell driven in-process through its interfaces, where a test needs the engine's own
// view: the MIDI bytes host events become, their order and offsets, the tempo the engine
// renders at, the editor callbacks reaching the host, the program list and program changes,
// and the view's size rules.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "editor/x11/qz_window.h"
#include "library/options.h"
#include "library/program_library.h"

#include "tests/support/temp_folder.h"
#include "vst3/host_strings.h"
#include "vst3/qz_view.h"
#include "vst3/qz_vst3.h"
#include "vst3_host.h"

namespace vst3test {
namespace {

using velkor::QzVst3;

struct Seen {
  int status, data1, data2, sample;
};

class QzVst3Edge : public testing::Test {
 protected:
  void SetUp() override {
    plugin_ = new QzVst3();
    IComponent& component = *plugin_;
    ASSERT_EQ(component.initialize(&host_), kResultOk);
    ProcessSetup setup{kRealtime, kSample32, 4096, 48000.0};
    ASSERT_EQ(plugin_->setupProcessing(setup), kResultOk);
    ASSERT_EQ(plugin_->setActive(1), kResultOk);
    velkor::QzEngine& engine = plugin_->instance().engine();
    os_ = engine.osFactor;
    engine.eventProbe = [](void* context, const velkor::MidiEvent& e, int sample) {
      static_cast<std::vector<Seen>*>(context)->push_back({e.status, e.data1, e.data2, sample});
    };
    engine.eventProbeContext = &seen_;
  }
  void TearDown() override {
    static_cast<IComponent*>(plugin_)->terminate();
    static_cast<IComponent*>(plugin_)->release();
  }
  velkor::test::TempFolder home_{"vst3-edge"};
  velkor::test::ScopedHome scopedHome_{home_.path().string()};
  HostApplication host_;
  QzVst3* plugin_ = nullptr;
  int os_ = 1;
  std::vector<Seen> seen_;
};

TEST_F(QzVst3Edge, HostEventsBecomeOrderedClampedMidiBytes) {
  ProcessBlock block(32);
  block.events.noteOn(40, 0, 72, 0.5f);      // beyond the block: last sample
  block.events.noteOn(4, 17, 60, 0.001f);    // channel 17 & 15 = 1; never velocity 0
  block.events.noteOff(4, 2, 61);
  block.events.noteOn(-5, 0, 62, 1.0f);      // before the block: first sample
  block.events.noteOn(8, 0, 128, 1.0f);      // no such key: dropped
  Event data{};
  data.type = Event::kDataEvent;  // other event types are ignored
  block.events.events.push_back(data);
  block.changes.add(100128, {{4, 0.5}, {6, 1.0}});  // pitch bend
  block.changes.add(100129, {{4, 0.5}});            // channel pressure
  block.changes.add(100007, {{9, 0.25}});           // CC 7
  block.changes.add(100200, {{4, 1.0}});            // not a parameter: ignored
  ASSERT_EQ(plugin_->process(block.data), kResultOk);

  const std::vector<Seen> expected = {
      {0x90, 62, 127, 0},
      {0xE0, 0, 64, 4 * os_},  // 0.5 → 8192 (centre), mapped controllers before notes
      {0xD0, 64, 0, 4 * os_},
      {0x91, 60, 1, 4 * os_},
      {0x82, 61, 0, 4 * os_},
      {0xE0, 127, 127, 6 * os_},  // 1.0 → 16383
      {0xB0, 7, 32, 9 * os_},
      {0x90, 72, 64, 31 * os_},
  };
  ASSERT_EQ(seen_.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(seen_[i].status, expected[i].status) << i;
    EXPECT_EQ(seen_[i].data1, expected[i].data1) << i;
    EXPECT_EQ(seen_[i].data2, expected[i].data2) << i;
    EXPECT_EQ(seen_[i].sample, expected[i].sample) << i;
  }
}

// A note's tuning at its start, note expression values for its id (volume, tuning,
// brightness) and poly pressure become per-note expression of its voice; an unknown id and the
// unused kinds reach nothing.
TEST_F(QzVst3Edge, NoteExpressionsAndPolyPressureReachTheNotesVoice) {
  ProcessBlock block(64);
  block.events.noteOn(0, 2, 60, 1.0f);
  block.events.events.back().noteOn.noteId = 7;
  block.events.events.back().noteOn.tuning = 50.0f;  // cents
  block.events.noteOn(0, 2, 64, 1.0f);
  const auto expression = [&](int32 offset, uint32 type, int32 id, double value) {
    Event e{};
    e.sampleOffset = offset;
    e.type = Event::kNoteExpressionValueEvent;
    e.noteExpressionValue = {type, id, value};
    block.events.events.push_back(e);
  };
  expression(10, 0, 7, 0.125);               // volume: half
  expression(11, 5, 7, 0.8);                 // brightness
  expression(12, 2, 7, 0.5 + 12.0 / 240.0);  // tuning: an octave up
  expression(13, 2, 9, 1.0);                 // no such note
  expression(14, 1, 7, 1.0);                 // pan: not used
  Event pressure{};
  pressure.sampleOffset = 20;
  pressure.type = Event::kPolyPressureEvent;
  pressure.polyPressure = {2, 60, 0.75f, 7};
  block.events.events.push_back(pressure);
  ASSERT_EQ(plugin_->process(block.data), kResultOk);

  int expressions = 0;
  for (const Seen& s : seen_) expressions += s.status == 0 ? 1 : 0;
  EXPECT_EQ(expressions, 5);
  const velkor::QzEngine& engine = plugin_->instance().engine();
  for (const velkor::Voice& voice : engine.voices) {
    if (!voice.active) continue;
    if (voice.note == 64) {
      EXPECT_FALSE(voice.expressive);
      continue;
    }
    EXPECT_NEAR(voice.expressionCents, 1200.0, 0.01);
    EXPECT_EQ(voice.expressionGain, 0.5);
    EXPECT_FLOAT_EQ(voice.noteTimbre, 0.8f);
    EXPECT_EQ(voice.notePressure, 0.75f);
  }
}

// Hosts send note expressions only for the kinds the controller lists; the listed ranges and
// texts follow the same conventions the event handling above reads.
TEST_F(QzVst3Edge, NoteExpressionControllerListsTheHandledKinds) {
  void* found = nullptr;
  ASSERT_EQ(static_cast<IComponent*>(plugin_)->queryInterface(
                reinterpret_cast<const char*>(iid::INoteExpressionController.bytes), &found),
            kResultOk);
  ASSERT_NE(found, nullptr);
  auto& nx = *static_cast<INoteExpressionController*>(found);
  EXPECT_EQ(nx.getNoteExpressionCount(1, 0), 0);
  ASSERT_EQ(nx.getNoteExpressionCount(0, 15), 3);
  std::vector<uint32> ids;
  for (int32 i = 0; i < 3; ++i) {
    NoteExpressionTypeInfo info{};
    ASSERT_EQ(nx.getNoteExpressionInfo(0, 0, i, info), kResultOk);
    ids.push_back(info.typeId);
    EXPECT_NE(info.title[0], 0);
    EXPECT_EQ(info.valueDesc.minimum, 0.0);
    EXPECT_EQ(info.valueDesc.maximum, 1.0);
    EXPECT_EQ(info.valueDesc.stepCount, 0);
    if (info.typeId == kVolumeTypeID) {
      EXPECT_EQ(info.valueDesc.defaultValue, 0.25);  // unity gain
    }
    if (info.typeId == kTuningTypeID) {
      EXPECT_EQ(info.valueDesc.defaultValue, 0.5);
      EXPECT_TRUE(info.flags & NoteExpressionTypeInfo::kIsBipolar);
      EXPECT_EQ(vst3::toUtf8(info.units, 128), "semitones");
    }
  }
  EXPECT_EQ(ids, (std::vector<uint32>{kVolumeTypeID, kTuningTypeID, kBrightnessTypeID}));
  NoteExpressionTypeInfo none{};
  EXPECT_EQ(nx.getNoteExpressionInfo(0, 0, 3, none), kInvalidArgument);
  EXPECT_EQ(nx.getNoteExpressionInfo(0, 0, -1, none), kInvalidArgument);

  const auto toText = [&](uint32 id, double value) {
    String128 text{};
    EXPECT_EQ(nx.getNoteExpressionStringByValue(0, 0, id, value, text), kResultOk);
    return vst3::toUtf8(text, 128);
  };
  const auto fromText = [&](uint32 id, const std::u16string& text, double& value) {
    return nx.getNoteExpressionValueByString(0, 0, id, text.c_str(), value);
  };
  // Value → text → value keeps the value to the text's precision.
  for (uint32 id : ids) {
    for (double value : {0.0, 0.125, 0.25, 0.5 + 12.0 / 240.0, 0.9, 1.0}) {
      const std::string text = toText(id, value);  // ASCII
      double back = -1.0;
      ASSERT_EQ(fromText(id, std::u16string(text.begin(), text.end()), back), kResultOk) << text;
      EXPECT_NEAR(back, value, 5e-4) << id << " " << value;
    }
  }
  EXPECT_EQ(toText(kVolumeTypeID, 0.25), "0.00");
  EXPECT_EQ(toText(kVolumeTypeID, 0.0), "-inf");
  EXPECT_EQ(toText(kTuningTypeID, 0.5 + 12.0 / 240.0), "12.00");  // the octave up heard above
  EXPECT_EQ(toText(kTuningTypeID, std::nan("")), "0.00");        // the default, never "nan"
  EXPECT_EQ(toText(kBrightnessTypeID, 0.8), "80.0");

  struct Typed {
    uint32 id;
    std::u16string text;
    tresult result;
    double value;
  } typed[] = {
      {kVolumeTypeID, u"-inf", kResultOk, 0.0},
      {kVolumeTypeID, u" -6.0206 dB", kResultOk, 0.125},
      {kVolumeTypeID, u"1e9", kResultOk, 1.0},      // clamped
      {kTuningTypeID, u"-12 semitones", kResultOk, 0.45},
      {kTuningTypeID, u"-500", kResultOk, 0.0},     // clamped
      {kBrightnessTypeID, u"50 %", kResultOk, 0.5},
      {kTuningTypeID, u"nan", kResultFalse, -1.0},  // no number: value untouched
      {kTuningTypeID, u"inf", kResultFalse, -1.0},
      {kBrightnessTypeID, u"", kResultFalse, -1.0},
      {kPanTypeID, u"0", kResultFalse, -1.0},       // not a listed kind
  };
  for (const Typed& t : typed) {
    double value = -1.0;
    EXPECT_EQ(fromText(t.id, t.text, value), t.result) << t.id << " " << vst3::toUtf8(t.text.c_str(), 64);
    EXPECT_NEAR(value, t.value, 1e-6) << t.id << " " << vst3::toUtf8(t.text.c_str(), 64);
  }
  String128 text{};
  EXPECT_EQ(nx.getNoteExpressionStringByValue(0, 0, kPanTypeID, 0.5, text), kResultFalse);
  EXPECT_EQ(nx.getNoteExpressionStringByValue(0, 0, kVolumeTypeID, 0.5, nullptr), kInvalidArgument);
  double value = 0.0;
  EXPECT_EQ(nx.getNoteExpressionValueByString(0, 0, kVolumeTypeID, nullptr, value), kInvalidArgument);
  nx.release();
}

TEST_F(QzVst3Edge, EventsOfAnEmptyBlockStillReachTheEngine) {
  ProcessBlock on(64);
  on.events.noteOn(0, 0, 60, 1.0f);
  ASSERT_EQ(plugin_->process(on.data), kResultOk);
  ProcessBlock empty(0);
  empty.bus.channelBuffers32 = nullptr;
  empty.events.noteOff(0, 0, 60);
  ASSERT_EQ(plugin_->process(empty.data), kResultOk);
  ASSERT_EQ(seen_.size(), 2u);
  EXPECT_EQ(seen_[1].status, 0x80);
  EXPECT_FALSE(plugin_->instance().engine().keyDown[60]);
}

TEST_F(QzVst3Edge, TempoIsTheHostsOnlyWhenFlaggedValid) {
  // Arpeggiator at 1/16 with one held key: the gap between its steps measures the tempo.
  const auto stepGap = [&](ProcessContext* context) {
    QzVst3& p = *plugin_;
    p.setActive(0);
    p.setActive(1);
    p.setParamNormalized(velkor::kRowArpOn, 1.0);
    std::vector<int64_t> starts;
    struct Probe {
      std::vector<int64_t>* starts;
      int64_t base;
    } probe{&starts, 0};
    velkor::QzEngine& engine = p.instance().engine();
    engine.setArpProbe(
        [](void* c, bool on, int, int sample) {
          auto* pr = static_cast<Probe*>(c);
          if (on) pr->starts->push_back(pr->base + sample);
        },
        &probe);
    for (int b = 0; b < 40 && starts.size() < 3; ++b) {
      ProcessBlock block(1024);
      if (b == 0) block.events.noteOn(0, 0, 60, 1.0f);
      block.data.processContext = context;
      probe.base = int64_t{b} * 1024 * os_;
      p.process(block.data);
    }
    engine.setArpProbe(nullptr, nullptr);
    return starts.size() >= 3 ? (starts[2] - starts[1]) / os_ : -1;
  };
  ProcessContext at120{};
  at120.state = ProcessContext::kTempoValid;
  at120.tempo = 120.0;
  ProcessContext at60 = at120;
  at60.tempo = 60.0;
  ProcessContext unflagged = at60;
  unflagged.state = 0;

  const int64_t noContext = stepGap(nullptr);
  EXPECT_EQ(noContext, 6000);  // 1/16 at 120 BPM and 48 kHz
  EXPECT_EQ(stepGap(&at120), noContext);
  EXPECT_EQ(stepGap(&unflagged), noContext);
  EXPECT_EQ(stepGap(&at60), 2 * noContext);
}

TEST_F(QzVst3Edge, EditorEditsAndProgramChangesReachTheHandler) {
  ComponentHandler handler;
  IEditController& controller = *plugin_;
  velkor::QzEngine& engine = plugin_->instance().engine();
  engine.setParamFromEditor(5, 0.5f);  // no handler yet: nothing to tell
  ASSERT_EQ(controller.setComponentHandler(&handler), kResultTrue);
  engine.callbacks.onBeginEdit(5);
  engine.setParamFromEditor(5, 0.25f);
  engine.callbacks.onEndEdit(5);
  MemoryStream state;
  static_cast<IComponent&>(*plugin_).getState(&state);
  state.position = 0;
  static_cast<IComponent&>(*plugin_).setState(&state);
  const std::vector<std::string> expected = {"begin 5", "perform 5 0.250000", "end 5", "restart 4"};
  EXPECT_EQ(handler.calls, expected);
  EXPECT_EQ(controller.setComponentHandler(nullptr), kResultTrue);
  EXPECT_EQ(handler.refs, 1u);
}

// A component handler that is also the host's unit handler, as hosts with program lists offer.
class UnitAwareHandler : public ComponentHandler, public IUnitHandler {
 public:
  tresult queryInterface(const TUID iid, void** obj) override {
    if (uidEquals(iid, iid::IUnitHandler)) {
      *obj = static_cast<IUnitHandler*>(this);
      ComponentHandler::addRef();
      return kResultOk;
    }
    return ComponentHandler::queryInterface(iid, obj);
  }
  uint32 addRef() override { return ComponentHandler::addRef(); }
  uint32 release() override { return ComponentHandler::release(); }
  tresult notifyUnitSelection(UnitID) override { return kResultOk; }
  tresult notifyProgramListChange(ProgramListID list, int32 program) override {
    calls.push_back("list " + std::to_string(list) + " " + std::to_string(program));
    return kResultOk;
  }
};

// The library is the root unit's program list, and the program-change parameter steps over
// it: a change in a block selects the program (asking for the current one keeps its edits),
// MIDI program changes map onto it, the host hears of changes on its UI thread only, and a
// saved program joins the list with the host told.
TEST_F(QzVst3Edge, ProgramListAndProgramChangeParameter) {
  UnitAwareHandler handler;
  IEditController& c = *plugin_;
  IUnitInfo& units = *plugin_;
  velkor::QzEngine& engine = plugin_->instance().engine();
  const velkor::ProgramLibrary& library = velkor::ProgramLibrary::instance();
  const int count = library.count();
  ASSERT_EQ(count, 1018);  // a fresh home: factory programs only
  ASSERT_EQ(c.setComponentHandler(&handler), kResultTrue);
  constexpr ProgramListID kList = QzVst3::kProgramListId;
  constexpr ParamID kProgram = QzVst3::kProgramParamId;

  ASSERT_EQ(units.getUnitCount(), 1);
  UnitInfo unit{};
  ASSERT_EQ(units.getUnitInfo(0, unit), kResultTrue);
  EXPECT_EQ(unit.programListId, kList);
  ASSERT_EQ(units.getProgramListCount(), 1);
  ProgramListInfo list{};
  ASSERT_EQ(units.getProgramListInfo(0, list), kResultTrue);
  EXPECT_EQ(list.id, kList);
  EXPECT_EQ(list.programCount, count);
  String128 name{};
  for (int i : {0, 1, count - 1}) {
    ASSERT_EQ(units.getProgramName(kList, i, name), kResultTrue);
    EXPECT_EQ(toUtf8(name, 128), library.name(i));
  }
  EXPECT_EQ(units.getProgramName(kList, count, name), kResultFalse);
  EXPECT_EQ(units.getProgramName(kList, -1, name), kResultFalse);
  EXPECT_EQ(units.getProgramName(0, 0, name), kResultFalse);
  UnitID byBus = -5;
  EXPECT_EQ(units.getUnitByBus(kEvent, kInput, 0, 9, byBus), kResultTrue);
  EXPECT_EQ(byBus, 0);

  ParameterInfo info{};
  ASSERT_EQ(c.getParameterInfo(c.getParameterCount() - 1, info), kResultOk);
  EXPECT_EQ(info.id, kProgram);
  EXPECT_EQ(info.stepCount, count - 1);
  EXPECT_NE(info.flags & ParameterInfo::kIsProgramChange, 0);
  EXPECT_EQ(info.unitId, 0);
  ParamID mapped = 0;
  ASSERT_EQ(plugin_->getMidiControllerAssignment(0, 3, kCtrlProgramChange, mapped), kResultTrue);
  EXPECT_EQ(mapped, kProgram);

  const auto processOnAudioThread = [&](double programValue) {
    ProcessBlock block(64);
    block.changes.add(kProgram, {{0, 0.0}, {10, programValue}});
    tresult result = kResultFalse;
    std::thread audio([&] { result = plugin_->process(block.data); });
    audio.join();
    EXPECT_EQ(result, kResultOk);
  };
  // MIDI program change 5 as a host maps it (program / step count).
  processOnAudioThread(5.0 / (count - 1));
  EXPECT_EQ(engine.currentProgram.load(), 5);
  EXPECT_EQ(engine.currentName(), library.name(5));
  EXPECT_DOUBLE_EQ(c.getParamNormalized(kProgram), 5.0 / (count - 1));
  EXPECT_TRUE(handler.calls.empty());  // never from the audio thread
  plugin_->tellHostAboutChanges();
  EXPECT_EQ(handler.calls, std::vector<std::string>{"restart 4"});

  ASSERT_EQ(c.setParamNormalized(51, 0.375), kResultOk);
  processOnAudioThread(5.0 / (count - 1));
  EXPECT_EQ(c.getParamNormalized(51), 0.375);

  // From the host's program list on its UI thread; the plain value is the index.
  ASSERT_EQ(c.setParamNormalized(kProgram, 7.0 / (count - 1)), kResultOk);
  EXPECT_EQ(engine.currentProgram.load(), 7);
  EXPECT_EQ(c.normalizedParamToPlain(kProgram, c.getParamNormalized(kProgram)), 7.0);
  EXPECT_DOUBLE_EQ(c.plainParamToNormalized(kProgram, 7.0), 7.0 / (count - 1));
  ASSERT_EQ(c.getParamStringByValue(kProgram, 7.0 / (count - 1), name), kResultOk);
  EXPECT_EQ(toUtf8(name, 128), library.name(7));

  // Saving a program rebuilds the library: the list and the step count grow, the host hears.
  handler.calls.clear();
  ASSERT_TRUE(engine.saveProgramAs("Zz Saved Here"));
  ASSERT_EQ(units.getProgramListInfo(0, list), kResultTrue);
  EXPECT_EQ(list.programCount, count + 1);
  ASSERT_EQ(units.getProgramName(kList, count, name), kResultTrue);
  EXPECT_EQ(toUtf8(name, 128), "Zz Saved Here");
  ASSERT_EQ(c.getParameterInfo(c.getParameterCount() - 1, info), kResultOk);
  EXPECT_EQ(info.stepCount, count);
  EXPECT_EQ(handler.calls, (std::vector<std::string>{"restart 4", "list 1 -1", "restart 20"}));
  EXPECT_EQ(c.setComponentHandler(nullptr), kResultTrue);
}

// A learned controller (here arriving as the host's MIDI mapping parameter for CC 74) moves its
// row, and the host hears of it as an output parameter change of the same block; the handler's
// performEdit is not called from the audio thread.
TEST_F(QzVst3Edge, LearnedControllersReachTheHostAsOutputChanges) {
  ComponentHandler handler;
  IEditController& controller = *plugin_;
  ASSERT_EQ(controller.setComponentHandler(&handler), kResultTrue);
  velkor::QzEngine& engine = plugin_->instance().engine();
  const int cutoff = velkor::layerRow(0, velkor::kLayerCut);
  engine.midiLearn.startLearning(cutoff);
  ProcessBlock block(64);
  ParameterChanges output;
  block.data.outputParameterChanges = &output;
  block.changes.add(100074, {{3, 1.0}});
  ASSERT_EQ(plugin_->process(block.data), kResultOk);
  EXPECT_EQ(engine.midiLearn.controllerOf(cutoff), 74);
  ASSERT_EQ(output.queues.size(), 1u);
  EXPECT_EQ(output.queues[0]->getParameterId(), static_cast<ParamID>(cutoff));
  ASSERT_EQ(output.queues[0]->points.size(), 1u);
  EXPECT_DOUBLE_EQ(output.queues[0]->points[0].second, 1.0);
  EXPECT_DOUBLE_EQ(controller.getParamNormalized(static_cast<ParamID>(cutoff)), 1.0);
  EXPECT_TRUE(handler.calls.empty());

  // Without an output list the block still plays the move; nothing is left over for later.
  ProcessBlock noOutput(64);
  noOutput.changes.add(100074, {{0, 0.0}});
  ASSERT_EQ(plugin_->process(noOutput.data), kResultOk);
  EXPECT_DOUBLE_EQ(controller.getParamNormalized(static_cast<ParamID>(cutoff)), 0.0);
  ProcessBlock quiet(64);
  ParameterChanges none;
  quiet.data.outputParameterChanges = &none;
  ASSERT_EQ(plugin_->process(quiet.data), kResultOk);
  EXPECT_TRUE(none.queues.empty());
  EXPECT_EQ(controller.setComponentHandler(nullptr), kResultTrue);
}

TEST(QzView, SizeConstraintKeepsTheEditorAspect) {
  struct Case {
    ViewRect in, out;
  } cases[] = {
      {{0, 0, 600, 100}, {0, 0, 600, 395}},           // s = 0.5
      {{0, 0, 1200, 790}, {0, 0, 1200, 790}},
      {{10, 20, 1210, 1995}, {10, 20, 10 + 3000, 20 + 1975}},  // height wins: s = 2.5
      {{0, 0, 100000, 100}, {0, 0, 3600, 2370}},      // s clamped to 3
      {{0, 0, 0, 0}, {0, 0, 600, 395}},
      {{5, 5, -50, -50}, {5, 5, 605, 400}},
  };
  for (const Case& c : cases) {
    const ViewRect r = velkor::constrainEditorSize(c.in);
    EXPECT_EQ(r.left, c.out.left);
    EXPECT_EQ(r.top, c.out.top);
    EXPECT_EQ(r.right, c.out.right) << c.in.right << "x" << c.in.bottom;
    EXPECT_EQ(r.bottom, c.out.bottom) << c.in.right << "x" << c.in.bottom;
  }
}

// Every size the view agrees with the host is the size the window then has and draws: the
// constrained rect is its own constraint, and the window resized to its width reports and
// paints exactly that width and height.
TEST_F(QzVst3Edge, SizeAgreedIsSizeDrawnAtEveryScale) {
  velkor::QzWindow window(plugin_->instance().engine());
  for (int32 width = 600; width <= 3600; ++width) {
    for (int32 height : {width * 790 / 1200 - 3, width * 790 / 1200 + 1, 100000}) {
      const ViewRect r = velkor::constrainEditorSize(ViewRect{0, 0, width, height});
      const ViewRect again = velkor::constrainEditorSize(r);
      ASSERT_EQ(again.right, r.right) << width << "x" << height;
      ASSERT_EQ(again.bottom, r.bottom) << width << "x" << height;
      if (height == 100000 || width % 37 != 0) continue;  // the canvas check at a sample
      window.hostResized(r.right);
      ASSERT_EQ(window.width(), r.right) << width << "x" << height;
      ASSERT_EQ(window.height(), r.bottom) << width << "x" << height;
      ASSERT_EQ(window.picture().pixelWidth, r.right);
      ASSERT_EQ(window.picture().pixelHeight, r.bottom);
    }
  }
  velkor::Options::instance().scale = 1.0f;  // the window keeps the last scale as the user's
}

TEST(QzView, AnswersX11AndHoldsItsReferences) {
  HostApplication host;
  QzVst3* plugin = new QzVst3();
  auto* view = new velkor::QzView(*plugin);
  EXPECT_EQ(view->isPlatformTypeSupported("X11EmbedWindowID"), kResultTrue);
  EXPECT_EQ(view->isPlatformTypeSupported("HWND"), kResultFalse);
  EXPECT_EQ(view->isPlatformTypeSupported(nullptr), kResultFalse);
  ViewRect size{};
  ASSERT_EQ(view->getSize(&size), kResultOk);
  EXPECT_EQ(size.right, 1200);
  EXPECT_EQ(size.bottom, 790);
  EXPECT_EQ(view->getSize(nullptr), kInvalidArgument);
  EXPECT_EQ(view->checkSizeConstraint(nullptr), kInvalidArgument);
  EXPECT_EQ(view->canResize(), kResultTrue);
  static_cast<IComponent*>(plugin)->release();  // the view keeps the plug-in alive
  EXPECT_EQ(view->release(), 0u);
}

TEST(HostStrings, Utf16AndUtf8AtTheBoundary) {
  char16 buffer[8];
  vst3::copyUtf16("Stereo Out", buffer, 8);
  EXPECT_EQ(vst3::toUtf8(buffer, 8), "Stereo ");
  vst3::copyUtf16("a\xF0\x9F\x8E\xB9z", buffer, 3);  // the pair does not fit after "a"
  EXPECT_EQ(vst3::toUtf8(buffer, 8), "a");
  vst3::copyUtf16("a\xF0\x9F\x8E\xB9z", buffer, 8);
  EXPECT_EQ(vst3::toUtf8(buffer, 8), "a\xF0\x9F\x8E\xB9z");
  vst3::copyUtf16("\xC3(", buffer, 8);  // malformed UTF-8 becomes U+FFFD
  EXPECT_EQ(buffer[0], 0xFFFD);
  char narrow[6];
  vst3::copyUtf8("ab\xC3\xA9\xC3\xA9", narrow, sizeof narrow);  // cut before a split character
  EXPECT_STREQ(narrow, "ab\xC3\xA9");
  EXPECT_EQ(vst3::toUtf8(nullptr, 4), "");
}

}  // namespace
}  // namespace vst3test
