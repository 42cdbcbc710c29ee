// The shared plug-in layer: host events into engine MIDI, event ordering and clamping, tempo,
// typed parameter entry and the state text round trip.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

#include "params/param_registry.h"
#include "plugin/event_list.h"
#include "plugin/midi_mapping.h"
#include "plugin/param_bridge.h"
#include "plugin/plugin_instance.h"
#include "rom/sound_rom.h"

namespace velkor {
namespace {

TEST(MidiMapping, NotesAndMappedControllersBecomeMidiBytes) {
  struct Case {
    std::optional<MidiEvent> event;
    int status, data1, data2;
  };
  // Traces: channel 17 becomes 17 & 0x0F = 1, hence status 0x91. Velocity 1.0 maps to 127, 7.0 is
  // capped at 127, and 0.001, 0 and NaN are raised to 1. Pitch bend is split into low and high
  // 7-bit bytes: 16383 gives 127 and 127. Controller values clamp, so −2 gives 0.
  const Case cases[] = {
      {noteOnEvent(3, 0, 60, 1.0f), 0x90, 60, 127},
      {noteOnEvent(3, 17, 60, 0.001f), 0x91, 60, 1},  // channel masked, never velocity 0
      {noteOnEvent(3, 0, 60, 0.0f), 0x90, 60, 1},
      {noteOnEvent(3, 0, 60, std::nanf("")), 0x90, 60, 1},
      {noteOnEvent(3, 0, 60, 7.0f), 0x90, 60, 127},
      {noteOffEvent(3, 15, 127), 0x8F, 127, 0},
      {mappedControllerEvent(3, kPitchBendMapping, 0.5), 0xE0, 0, 64},    // 8192
      {mappedControllerEvent(3, kPitchBendMapping, 1.0), 0xE0, 127, 127},  // 16383
      {mappedControllerEvent(3, kPitchBendMapping, 0.0), 0xE0, 0, 0},
      {mappedControllerEvent(3, kPressureMapping, 0.5), 0xD0, 64, 0},
      {mappedControllerEvent(3, 1, 1.0), 0xB0, 1, 127},
      {mappedControllerEvent(3, 64, -2.0), 0xB0, 64, 0},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(c.event.has_value());
    EXPECT_EQ(c.event->sampleOffset, 3);
    EXPECT_EQ(c.event->status, c.status);
    EXPECT_EQ(c.event->data1, c.data1);
    EXPECT_EQ(c.event->data2, c.data2);
  }
  // Keys outside 0…127 and controller numbers outside 0…129 produce an empty optional.
  EXPECT_FALSE(noteOnEvent(0, 0, -1, 1.0f));
  EXPECT_FALSE(noteOnEvent(0, 0, 128, 1.0f));
  EXPECT_FALSE(noteOffEvent(0, 0, 200));
  EXPECT_FALSE(mappedControllerEvent(0, 130, 1.0));
  EXPECT_FALSE(mappedControllerEvent(0, -1, 1.0));
  // Host ids 100000…100129 map to slots 0…129; any other id gives −1.
  EXPECT_EQ(midiMappingIndex(100000), 0);
  EXPECT_EQ(midiMappingIndex(100129), 129);
  EXPECT_EQ(midiMappingIndex(100130), -1);
  EXPECT_EQ(midiMappingIndex(99999), -1);
}

// Here a missing tempo, 0, NaN and infinity all fall back to 120 BPM.
TEST(MidiMapping, TempoFallsBackTo120) {
  EXPECT_EQ(blockTempo(true, 97.5), 97.5);
  EXPECT_EQ(blockTempo(false, 97.5), 120.0);
  EXPECT_EQ(blockTempo(true, 0.0), 120.0);
  EXPECT_EQ(blockTempo(true, std::numeric_limits<double>::quiet_NaN()), 120.0);
  EXPECT_EQ(blockTempo(true, std::numeric_limits<double>::infinity()), 120.0);
}

// Sorting happens before clamping, so 600 still follows 511 once both are clamped to 511, and −3
// becomes 0. The two events at 5 keep insertion order (1 before 3) because the sort is stable.
TEST(EventList, StableSortThenClampKeepsCollectionOrder) {
  EventList list;
  const int offsets[] = {40, 5, 600, 5, -3, 511};
  for (int i = 0; i < 6; ++i) list.add(MidiEvent{offsets[i], static_cast<uint8_t>(0xB0), static_cast<uint8_t>(i), 0});
  list.sortByOffset();
  list.clampOffsets(512);
  const int expectedOrder[] = {4, 1, 3, 0, 5, 2};
  const int expectedOffset[] = {0, 5, 5, 40, 511, 511};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(list[i].data1, expectedOrder[i]) << i;
    EXPECT_EQ(list[i].sampleOffset, expectedOffset[i]) << i;
  }
}

// addBounded refuses an event once kReserved are held and leaves the size unchanged, while add
// still appends past that limit.
TEST(EventList, BoundedAddDropsTheExcessAndAddGrows) {
  EventList list;
  for (int i = 0; i < EventList::kReserved; ++i) EXPECT_TRUE(list.addBounded(MidiEvent{}));
  EXPECT_FALSE(list.addBounded(MidiEvent{}));
  EXPECT_EQ(list.size(), EventList::kReserved);
  list.add(MidiEvent{});
  EXPECT_EQ(list.size(), EventList::kReserved + 1);
  list.clear();
  EXPECT_TRUE(list.empty());
}

TEST(ParamBridge, TypedEntryIsReadInUnitsClampedAndSnapped) {
  const ParamRegistry& registry = ParamRegistry::instance();
  const int vhi = registry.indexOfKey("l1vhi");
  const int eqmf = registry.indexOfKey("eqmf");
  const int bup = registry.indexOfKey("bup");
  // "7" lies 6 steps into the row's 126-step span, hence 6/126; the "k" suffix makes "2.5k" read
  // as 2500 Hz.
  EXPECT_FLOAT_EQ(paramValueFromText(vhi, "7"), 6.0f / 126.0f);
  EXPECT_FLOAT_EQ(paramValueFromText(eqmf, "2.5k"), registry.toNormalized(eqmf, 2500.0f));
  // bup's 24 integer steps snap 12.4 to 12, which is 0.5. Unparsable text gives 0, an oversized
  // number clamps to 1, and row 658, one past the table, gives 0.
  EXPECT_EQ(paramValueFromText(bup, "12.4"), 0.5);
  EXPECT_EQ(paramValueFromText(bup, "no number"), 0.0);
  EXPECT_EQ(paramValueFromText(bup, "1e9"), 1.0);
  EXPECT_EQ(paramValueFromText(658, "3"), 0.0);
  // List rows read their item names back, also items that look like numbers ("1/4").
  const int poly = registry.indexOfKey("poly");
  // Surrounding spaces are ignored. legato is poly's last item (index 2 of 0…2), so it reads as
  // 1.0.
  EXPECT_EQ(paramValueFromText(poly, " legato "), 1.0);
  EXPECT_EQ(paramValueFromText(poly, "1"), 0.5);  // no item of that name: an index
  for (const char* key : {"poly", "arprate", "l1src"}) {
    const int row = registry.indexOfKey(key);
    for (int i = 0; i <= paramStepCount(row); ++i) {
      const double n = registry.toNormalized(row, registry.info(row).min + static_cast<float>(i));
      EXPECT_EQ(paramValueFromText(row, paramDisplayText(row, n)), n) << key << " " << i;
    }
  }
  // A keymap row shows the keymap's name and reads it back; past the ROM's keymaps, a number.
  const int km = registry.indexOfKey("l3km");
  // Keymap names come from the loaded sound ROM, so loading must precede display and parsing.
  ASSERT_TRUE(SoundRom::instance().loadBuiltIn());  // as every instance's engine does
  const auto& keymaps = SoundRom::instance().keymaps();
  ASSERT_GE(keymaps.size(), 5u);
  const double fourth = registry.toNormalized(km, 4.0f);
  EXPECT_EQ(paramDisplayText(km, fourth), keymaps[4].name);
  EXPECT_EQ(paramValueFromText(km, " " + keymaps[4].name + " "), fourth);
  EXPECT_EQ(paramValueFromText(km, "4"), fourth);
  // At n = 1 the row's maximum, 511, shows as plain digits, and eqmf's 6000 Hz shows with one
  // decimal in kHz.
  EXPECT_EQ(paramDisplayText(km, 1.0), "511");
  EXPECT_EQ(paramDisplayText(eqmf, 1.0), "6.0 kHz");
  EXPECT_EQ(paramDisplayText(-1, 1.0), "");
  EXPECT_EQ(paramTitle(bup), "Bend Up");
  EXPECT_EQ(paramStepCount(bup), 24);
  EXPECT_EQ(paramStepCount(658), 0);
}

// Row 51 is l1cut, per the key test; the stored combi index travels in the same text.
TEST(PluginInstance, StateRoundTripsAndRefusesForeignText) {
  PluginInstance a;
  a.engine().setParamNormalized(51, 0.25f);
  a.engine().storedCombiIndex = 7;
  const std::string state = a.saveState();
  ASSERT_TRUE(state.starts_with("VELKORSTATE=1\n"));

  PluginInstance b;
  int refreshes = 0;
  b.engine().callbacks.onProgramChanged = [&] { ++refreshes; };
  // Loading fires onProgramChanged once, and saving again reproduces the loaded text byte for
  // byte.
  b.loadState(state);
  EXPECT_EQ(refreshes, 1);
  EXPECT_NEAR(b.engine().getParamNormalized(51), 0.25f, 1e-5);
  EXPECT_EQ(b.engine().storedCombiIndex, 7);
  EXPECT_EQ(b.saveState(), state);

  // Refused: empty text, another version, a lowercase header, and text one byte over
  // kMaxStateBytes even with a valid header. Each leaves the state as it was and fires no refresh,
  // so the count stays 1.
  const std::string refused[] = {"", "VELKORSTATE=2\np.vol=0", "velkorstate=1\np.vol=0",
                                 std::string(kMaxStateBytes + 1, 'V').replace(0, 13, "VELKORSTATE=1")};
  for (const std::string& text : refused) {
    b.loadState(text);
    EXPECT_EQ(b.saveState(), state);
  }
  EXPECT_EQ(refreshes, 1);
}

TEST(PluginInstance, RenderClampsOffsetsAndDeliversEventsOfEmptyBlocks) {
  PluginInstance instance;
  std::vector<std::pair<int, int>> seen;  // (status, internal sample)
  // The probe sees samples in the engine's own units: host frame 63 arrives as 63 · osFactor.
  instance.engine().eventProbe = [](void* context, const MidiEvent& event, int sample) {
    static_cast<std::vector<std::pair<int, int>>*>(context)->push_back({event.status, sample});
  };
  instance.engine().eventProbeContext = &seen;
  instance.engine().updateSampleRate(48000.0);
  const int os = instance.engine().osFactor;
  std::vector<float> left(64), right(64);

  // Offset 1000 lies past the 64-frame block, so it is moved to frame 63, and render empties the
  // queue.
  instance.events().add(*noteOnEvent(1000, 0, 60, 1.0f));
  instance.render(left.data(), right.data(), 64, 120.0);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].second, 63 * os);  // late offset moved to the last sample
  EXPECT_TRUE(instance.events().empty());

  // A zero-frame render with null buffers still delivers queued events, so key 60 is released.
  instance.events().add(*noteOffEvent(5, 0, 60));
  instance.render(nullptr, nullptr, 0, 120.0);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].first, 0x80);
  EXPECT_FALSE(instance.engine().keyDown[60]);
  EXPECT_TRUE(instance.events().empty());
}

}  // namespace
}  // namespace velkor
