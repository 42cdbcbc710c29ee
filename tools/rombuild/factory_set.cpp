// Builds the factory sound set from FluidR3_GM.sf2: one keymap per melodic preset (velocity
// zones where the soundfont's velocity ranges change the tone), per-key drum kits, single-drum
// keymaps, 100 analysed single-cycle waves and 22 waveform shapes, packed into ten 12-bit and
// three 16-bit banks. Every step is deterministic: fixed tables, fixed seeds, stable order.
#include "tools/rombuild/factory_set.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <set>
#include <tuple>

#include "tools/rombuild/pitch_measure.h"
#include "tools/rombuild/sample_dsp.h"
#include "tools/rombuild/wave_analysis.h"

namespace velkor {
namespace {

// ---------------------------------------------------------------------------------------------
// Material tables

// Where a sound's samples are stored: three 16-bit banks and two kinds of 12-bit bank.
// 16-bit at 30075 Hz: pianos and guitars; 16-bit at 25062 Hz: electric pianos and basses;
// 16-bit at 44100 Hz: cymbals and other bright drums.
enum Storage : int { kGrand16 = 0, kElectric16, kBright16, kTwelve30, kTwelve25, kStorageCount };
constexpr double kStorageRate[kStorageCount] = {30075.0, 25062.0, 44100.0, 30075.0, 25062.0};
constexpr bool kStorageSixteen[kStorageCount] = {true, true, true, false, false};

struct MelodicSource {
    int bank, program;
    const char* name;
    const char* family;
    KeymapKind kind;
    int zones;        // 1, or 2–5 velocity zones baked from the soundfont's velocity ranges
    Storage storage;
    double oneShotSeconds;  // length kept of one-shot (and too-long looped) samples
};

constexpr KeymapKind P = KeymapKind::kPitched;
constexpr KeymapKind U = KeymapKind::kUnpitched;

// Melodic presets in catalogue order within each family. Presets whose samples and mapping
// turn out identical to an earlier entry are merged into it (the earlier keymap serves both
// General MIDI programs).
const MelodicSource kMelodic[] = {
    {0, 0, "Grand Pno", "piano", P, 1, kGrand16, 3.2},
    {0, 1, "Bright Pno", "piano", P, 1, kGrand16, 3.2},
    {0, 3, "Honky Tonk", "piano", P, 1, kGrand16, 3.2},
    {0, 6, "Harpsichord", "piano", P, 1, kTwelve30, 2.0},
    {8, 6, "Coupled Hpsi", "piano", P, 1, kTwelve30, 2.0},
    {0, 2, "Elec Grand", "e-piano", P, 1, kElectric16, 2.0},
    {0, 4, "E.Piano 1", "e-piano", P, 1, kElectric16, 2.4},
    {0, 5, "E.Piano 2", "e-piano", P, 1, kElectric16, 2.4},
    {8, 4, "Detune EP 1", "e-piano", P, 1, kElectric16, 2.4},
    {8, 5, "Detune EP 2", "e-piano", P, 1, kElectric16, 2.4},
    {0, 7, "Clav", "e-piano", P, 1, kTwelve30, 1.5},
    {0, 16, "Drawbar Org", "organ", P, 1, kTwelve25, 2.0},
    {8, 16, "Detune Org 1", "organ", P, 1, kTwelve25, 2.0},
    {0, 17, "Perc Organ", "organ", P, 1, kTwelve25, 2.0},
    {8, 17, "Detune Org 2", "organ", P, 1, kTwelve25, 2.0},
    {0, 18, "Rock Organ", "organ", P, 1, kTwelve25, 2.0},
    {0, 19, "Church Org", "organ", P, 1, kTwelve25, 2.0},
    {8, 19, "Church Org 2", "organ", P, 1, kTwelve25, 2.0},
    {0, 20, "Reed Organ", "organ", P, 1, kTwelve25, 2.0},
    {0, 21, "Accordion", "organ", P, 1, kTwelve25, 2.0},
    {8, 21, "Accordion It", "organ", P, 1, kTwelve25, 2.0},
    {0, 22, "Harmonica", "organ", P, 1, kTwelve30, 2.0},
    {0, 23, "Bandoneon", "organ", P, 1, kTwelve25, 2.0},
    {0, 24, "Nylon Gtr", "guitar", P, 1, kGrand16, 1.8},
    {0, 25, "Steel Gtr", "guitar", P, 1, kGrand16, 1.8},
    {8, 25, "12Str Gtr", "guitar", P, 1, kGrand16, 1.8},
    {16, 25, "Mandolin", "guitar", P, 1, kGrand16, 1.5},
    {8, 24, "Ukulele", "guitar", P, 1, kGrand16, 1.5},
    {0, 26, "Jazz Gtr", "guitar", P, 1, kGrand16, 1.8},
    {8, 26, "Hawaiian Gtr", "guitar", P, 1, kGrand16, 1.8},
    {0, 27, "Clean Gtr", "guitar", P, 1, kGrand16, 1.8},
    {8, 28, "Funk Gtr", "guitar", P, 1, kGrand16, 1.5},
    {0, 28, "Muted Gtr", "guitar", P, 1, kGrand16, 1.0},
    {0, 29, "Overdrive Gtr", "guitar", P, 1, kGrand16, 1.8},
    {0, 30, "Dist Gtr", "guitar", P, 1, kGrand16, 1.8},
    {8, 30, "Feedback Gtr", "guitar", P, 1, kGrand16, 1.8},
    {0, 31, "Gtr Harmonics", "guitar", P, 1, kGrand16, 1.5},
    {8, 31, "Gtr Feedback", "guitar", P, 1, kGrand16, 1.5},
    {0, 32, "Acoustic Bass", "bass", P, 1, kElectric16, 1.8},
    {0, 33, "Finger Bass", "bass", P, 1, kElectric16, 1.8},
    {0, 34, "Pick Bass", "bass", P, 1, kElectric16, 1.8},
    {0, 35, "Fretless", "bass", P, 1, kElectric16, 1.8},
    {0, 36, "Slap Bass", "bass", P, 1, kElectric16, 1.5},
    {0, 37, "Pop Bass", "bass", P, 1, kElectric16, 1.5},
    {0, 38, "Syn Bass 1", "bass", P, 1, kElectric16, 1.5},
    {0, 39, "Syn Bass 2", "bass", P, 1, kElectric16, 1.5},
    {8, 38, "Syn Bass 3", "bass", P, 1, kElectric16, 1.5},
    {8, 39, "Syn Bass 4", "bass", P, 1, kElectric16, 1.5},
    {0, 40, "Violin", "strings", P, 1, kTwelve30, 2.0},
    {8, 40, "Slow Violin", "strings", P, 1, kTwelve30, 2.0},
    {0, 41, "Viola", "strings", P, 1, kTwelve30, 2.0},
    {0, 42, "Cello", "strings", P, 1, kTwelve25, 2.0},
    {0, 43, "Contrabass", "strings", P, 1, kTwelve25, 2.0},
    {0, 44, "Trem Strs", "strings", P, 1, kTwelve30, 2.0},
    {0, 45, "Pizz Strs", "strings", P, 1, kTwelve30, 1.2},
    {0, 46, "Harp", "strings", P, 1, kTwelve30, 1.8},
    {0, 47, "Timpani", "strings", P, 1, kTwelve25, 2.0},
    {0, 48, "Strs", "ensemble", P, 1, kTwelve30, 2.0},
    {0, 49, "Slow Strs", "ensemble", P, 1, kTwelve30, 2.0},
    {8, 48, "Orch Pad", "ensemble", P, 1, kTwelve30, 2.0},
    {0, 50, "Syn Strs 1", "ensemble", P, 1, kTwelve30, 2.0},
    {0, 51, "Syn Strs 2", "ensemble", P, 1, kTwelve30, 2.0},
    {8, 50, "Syn Strs 3", "ensemble", P, 1, kTwelve30, 2.0},
    {0, 52, "Choir", "ensemble", P, 1, kTwelve30, 2.0},
    {0, 53, "Voice Oohs", "ensemble", P, 1, kTwelve30, 2.0},
    {0, 54, "Syn Voice", "ensemble", P, 1, kTwelve30, 2.0},
    {0, 55, "Orch Hit", "ensemble", U, 1, kTwelve30, 1.2},
    {0, 56, "Trumpet", "brass", P, 3, kTwelve30, 1.5},
    {0, 57, "Trombone", "brass", P, 1, kTwelve25, 1.5},
    {0, 58, "Tuba", "brass", P, 1, kTwelve25, 1.5},
    {0, 59, "Mute Trumpet", "brass", P, 2, kTwelve30, 1.5},
    {0, 60, "French Horn", "brass", P, 1, kTwelve25, 1.5},
    {0, 61, "Brass Sect", "brass", P, 5, kTwelve30, 1.5},
    {8, 61, "Brass 2", "brass", P, 1, kTwelve30, 1.5},
    {0, 62, "Syn Brass 1", "brass", P, 1, kTwelve30, 1.5},
    {0, 63, "Syn Brass 2", "brass", P, 1, kTwelve30, 1.5},
    {8, 62, "Syn Brass 3", "brass", P, 1, kTwelve30, 1.5},
    {8, 63, "Syn Brass 4", "brass", P, 1, kTwelve30, 1.5},
    {0, 64, "Soprano Sax", "reed", P, 2, kTwelve30, 1.5},
    {0, 65, "Alto Sax", "reed", P, 3, kTwelve30, 1.5},
    {0, 66, "Tenor Sax", "reed", P, 4, kTwelve30, 1.5},
    {0, 67, "Bari Sax", "reed", P, 3, kTwelve25, 1.5},
    {0, 68, "Oboe", "reed", P, 1, kTwelve30, 1.5},
    {0, 69, "English Horn", "reed", P, 1, kTwelve30, 1.5},
    {0, 70, "Bassoon", "reed", P, 1, kTwelve25, 1.5},
    {0, 71, "Clarinet", "reed", P, 1, kTwelve30, 1.5},
    {0, 72, "Piccolo", "pipe", P, 1, kTwelve30, 1.5},
    {0, 73, "Flute", "pipe", P, 1, kTwelve30, 1.5},
    {0, 74, "Recorder", "pipe", P, 1, kTwelve30, 1.5},
    {0, 75, "Pan Flute", "pipe", P, 2, kTwelve30, 1.5},
    {0, 76, "Bottle", "pipe", P, 1, kTwelve30, 1.5},
    {0, 77, "Shakuhachi", "pipe", P, 1, kTwelve30, 1.5},
    {0, 78, "Whistle", "pipe", P, 1, kTwelve30, 1.5},
    {0, 79, "Ocarina", "pipe", P, 1, kTwelve30, 1.5},
    {0, 80, "Square Lead", "synth", P, 1, kTwelve30, 1.5},
    {8, 80, "Sine Wave", "synth", P, 1, kTwelve30, 1.5},
    {0, 81, "Saw Lead", "synth", P, 1, kTwelve30, 1.5},
    {0, 82, "Calliope", "synth", P, 1, kTwelve30, 1.5},
    {0, 83, "Chiff Lead", "synth", P, 1, kTwelve30, 1.5},
    {0, 84, "Charang", "synth", P, 1, kTwelve30, 1.5},
    {0, 85, "Solo Vox", "synth", P, 1, kTwelve30, 1.5},
    {0, 86, "Fifth Saw", "synth", P, 1, kTwelve30, 1.5},
    {0, 87, "Bass Lead", "synth", P, 1, kTwelve25, 1.5},
    {0, 88, "Fantasia", "pad", P, 1, kTwelve25, 2.0},
    {0, 89, "Warm Pad", "pad", P, 1, kTwelve25, 2.0},
    {0, 90, "Polysynth", "pad", P, 1, kTwelve25, 2.0},
    {0, 91, "Space Voice", "pad", P, 1, kTwelve25, 2.0},
    {0, 92, "Bowed Glass", "pad", P, 1, kTwelve25, 2.0},
    {0, 93, "Metal Pad", "pad", P, 1, kTwelve25, 2.0},
    {0, 94, "Halo Pad", "pad", P, 1, kTwelve25, 2.0},
    {0, 95, "Sweep Pad", "pad", P, 1, kTwelve25, 2.0},
    {0, 96, "Ice Rain", "effect", P, 1, kTwelve30, 2.0},
    {0, 97, "Soundtrack", "effect", P, 1, kTwelve25, 2.0},
    {0, 98, "Crystal", "effect", P, 1, kTwelve30, 2.0},
    {0, 99, "Atmosphere", "effect", P, 1, kTwelve30, 2.0},
    {0, 100, "Brightness", "effect", P, 1, kTwelve30, 2.0},
    {0, 101, "Goblin", "effect", P, 1, kTwelve25, 2.0},
    {0, 102, "Echo Drops", "effect", P, 1, kTwelve30, 2.0},
    {0, 103, "Star Theme", "effect", P, 1, kTwelve30, 2.0},
    {0, 120, "Fret Noise", "effect", U, 1, kTwelve30, 1.0},
    {0, 121, "Breath Noise", "effect", U, 1, kTwelve30, 1.0},
    {0, 122, "Seashore", "effect", U, 1, kTwelve25, 2.0},
    {0, 123, "Bird Tweet", "effect", U, 1, kTwelve30, 1.5},
    {0, 124, "Telephone", "effect", U, 1, kTwelve30, 1.5},
    {0, 125, "Helicopter", "effect", U, 1, kTwelve25, 1.5},
    {9, 125, "Burst Noise", "effect", U, 1, kTwelve30, 1.5},
    {0, 126, "Applause", "effect", U, 1, kTwelve30, 2.0},
    {0, 127, "Gun Shot", "effect", U, 1, kTwelve30, 1.0},
    {0, 104, "Sitar", "ethnic", P, 1, kTwelve30, 2.0},
    {0, 105, "Banjo", "ethnic", P, 1, kTwelve30, 1.5},
    {0, 106, "Shamisen", "ethnic", P, 1, kTwelve30, 1.5},
    {0, 107, "Koto", "ethnic", P, 1, kTwelve30, 1.5},
    {8, 107, "Taisho Koto", "ethnic", P, 1, kTwelve30, 1.5},
    {0, 108, "Kalimba", "ethnic", P, 1, kTwelve30, 1.5},
    {0, 109, "Bagpipe", "ethnic", P, 1, kTwelve30, 1.5},
    {0, 110, "Fiddle", "ethnic", P, 1, kTwelve30, 1.5},
    {0, 111, "Shenai", "ethnic", P, 1, kTwelve30, 1.5},
    {0, 8, "Celesta", "percussion", P, 1, kTwelve30, 1.5},
    {0, 9, "Glock", "percussion", P, 1, kTwelve30, 1.5},
    {0, 10, "Music Box", "percussion", P, 1, kTwelve30, 1.5},
    {0, 11, "Vibes", "percussion", P, 1, kTwelve30, 2.0},
    {0, 12, "Marimba", "percussion", P, 1, kTwelve30, 1.2},
    {0, 13, "Xylophone", "percussion", P, 2, kTwelve30, 1.0},
    {0, 14, "Tubular Bell", "percussion", P, 1, kTwelve30, 2.0},
    {8, 14, "Church Bell", "percussion", P, 1, kTwelve30, 2.0},
    {0, 15, "Dulcimer", "percussion", P, 1, kTwelve30, 1.5},
    {0, 112, "Tinkle Bell", "percussion", P, 1, kTwelve30, 1.2},
    {0, 113, "Agogo", "percussion", U, 1, kTwelve30, 1.0},
    {0, 114, "Steel Drums", "percussion", P, 1, kTwelve30, 1.2},
    {0, 115, "Woodblock", "percussion", U, 1, kTwelve30, 0.6},
    {8, 115, "Castanets", "percussion", U, 1, kTwelve30, 0.6},
    {0, 116, "Taiko", "percussion", U, 1, kTwelve25, 1.2},
    {8, 116, "Concert BD", "percussion", U, 3, kTwelve25, 1.2},
    {0, 117, "Melodic Tom", "percussion", U, 1, kTwelve25, 1.2},
    {8, 117, "Melo Tom 2", "percussion", U, 1, kTwelve25, 1.2},
    {8, 118, "808 Tom", "percussion", U, 1, kTwelve25, 1.2},
    {0, 118, "Synth Drum", "percussion", U, 1, kTwelve25, 1.0},
    {0, 119, "Rev Cymbal", "percussion", U, 1, kTwelve30, 2.2},
};

struct KitSource {
    int program;
    const char* name;
};

// Drum kits (soundfont bank 128); numbered variants that map the same drums merge away.
const KitSource kKits[] = {
    {0, "Standard Kit"}, {1, "Standard Kit 1"}, {2, "Standard Kit 2"}, {3, "Standard Kit 3"},
    {4, "Standard Kit 4"}, {5, "Standard Kit 5"}, {6, "Standard Kit 6"}, {7, "Standard Kit 7"},
    {8, "Room Kit"}, {9, "Room Kit 1"}, {10, "Room Kit 2"}, {11, "Room Kit 3"},
    {12, "Room Kit 4"}, {13, "Room Kit 5"}, {14, "Room Kit 6"}, {15, "Room Kit 7"},
    {16, "Power Kit"}, {17, "Power Kit 1"}, {18, "Power Kit 2"}, {19, "Power Kit 3"},
    {24, "Electronic Kit"}, {25, "TR-808 Kit"}, {32, "Jazz Kit"}, {33, "Jazz Kit 1"},
    {34, "Jazz Kit 2"}, {35, "Jazz Kit 3"}, {36, "Jazz Kit 4"}, {40, "Brush Kit"},
    {41, "Brush Kit 1"}, {42, "Brush Kit 2"}, {48, "Orchestra Kit"},
};
constexpr double kDrumSeconds = 1.2;
constexpr double kCymbalSeconds = 2.0;

// Drum keys whose sounds need the full bandwidth: hi-hats, cymbals, tambourine, shakers,
// triangles. They go to the 44.1 kHz 16-bit bank.
bool brightDrumKey(int key) {
    switch (key) {
        case 42: case 44: case 46: case 49: case 51: case 52: case 53: case 54: case 55:
        case 57: case 59: case 69: case 70: case 80: case 81: case 82:
            return true;
        default:
            return false;
    }
}

struct WaveSource {
    int bank, program;
    const char* name;  // numbered: "E.Piano 1", "E.Piano 2", …
    std::vector<int> keys;
};

// Sustained, pitched sounds whose steady portions become the 100 single-cycle waves. A name
// shared by several lines keeps counting up.
const std::vector<WaveSource>& waveSources() {
    static const std::vector<WaveSource> sources = {
        {0, 4, "E.Piano", {36, 48, 60, 72, 84}},
        {0, 5, "E.Piano", {48, 60, 72}},
        {0, 2, "E.Piano", {48, 72}},
        {0, 7, "Clav", {36, 48, 60, 72}},
        {0, 6, "Harpsichord", {48, 60, 72}},
        {0, 16, "Organ", {36, 48, 60, 72}},
        {0, 17, "Organ", {48, 60, 72}},
        {0, 18, "Organ", {48, 60, 72}},
        {0, 19, "Organ", {36, 48, 60, 72}},
        {0, 20, "Organ", {48, 72}},
        {0, 21, "Accordion", {48, 60, 72}},
        {0, 22, "Harmonica", {60, 72}},
        {0, 23, "Bandoneon", {48, 60}},
        {0, 48, "Strings", {36, 48, 60, 72, 84}},
        {0, 40, "Violin", {60, 72, 84}},
        {0, 41, "Viola", {48, 60}},
        {0, 42, "Cello", {36, 48}},
        {0, 61, "Brass", {48, 60, 72}},
        {0, 56, "Trumpet", {60, 72}},
        {0, 60, "Horn", {48, 60}},
        {0, 57, "Trombone", {48, 60}},
        {0, 58, "Tuba", {36}},
        {0, 64, "Sax", {72}},
        {0, 65, "Sax", {60}},
        {0, 66, "Sax", {48}},
        {0, 67, "Sax", {40}},
        {0, 68, "Oboe", {60, 72}},
        {0, 69, "English Horn", {60}},
        {0, 71, "Clarinet", {48, 60}},
        {0, 70, "Bassoon", {36, 48}},
        {0, 73, "Flute", {72, 84}},
        {0, 52, "Voice Ah", {48, 60, 72}},
        {0, 53, "Voice Oh", {60, 72}},
        {0, 54, "Syn Voice", {60}},
        {0, 80, "Square", {36, 48, 60, 72}},
        {0, 81, "Saw", {36, 48, 60, 72}},
        {0, 82, "Calliope", {60}},
        {0, 84, "Charang", {48, 60}},
        {0, 86, "Fifth Saw", {60}},
        {0, 62, "Syn Brass", {48, 60}},
        {0, 50, "Syn Strings", {60}},
        {0, 38, "Syn Bass", {36}},
        {0, 89, "Warm Pad", {60}},
        {0, 90, "Poly", {60}},
        {0, 109, "Bagpipe", {60}},
        {0, 110, "Fiddle", {60, 72}},
        {0, 104, "Sitar", {60}},
        {0, 111, "Shenai", {60}},
        {0, 85, "Solo Vox", {60}},
        {0, 79, "Ocarina", {72}},
        {0, 74, "Recorder", {72}},
        {0, 19, "Organ", {40, 52, 64, 84}},
        {0, 80, "Square", {84}},
        {0, 81, "Saw", {84}},
        {0, 63, "Syn Brass", {48, 60, 72}},
        {0, 50, "Syn Strings", {48, 72}},
        {0, 22, "Harmonica", {48, 84}},
        {0, 21, "Accordion", {36, 84}},
        {0, 88, "Fantasia", {60}},
        {0, 7, "Clav", {84}},
        {0, 4, "E.Piano", {96}},
        {0, 65, "Sax", {72}},
        {0, 68, "Oboe", {84}},
    };
    return sources;
}
constexpr size_t kWaveCount = 100;

// ---------------------------------------------------------------------------------------------
// Regions and sample uses

const Sf2Preset* findPreset(const Sf2File& sf2, int bank, int program) {
    for (const Sf2Preset& p : sf2.presets)
        if (p.bank == bank && p.program == program) return &p;
    return nullptr;
}

// The region that plays `key` at `velocity`, preferring mono and left-channel samples (the ROM
// is mono); outside the preset's range, the region with the nearest key.
const Sf2Region* pickRegion(const Sf2File& sf2, const Sf2Preset& preset, int key, int velocity,
                            const std::set<int>* allowed = nullptr) {
    const Sf2Region* best = nullptr;
    int bestScore = 1 << 30;
    for (const Sf2Region& r : preset.regions) {
        if (allowed != nullptr && !allowed->count(r.sampleIndex)) continue;
        if (velocity < r.velLo || velocity > r.velHi) continue;
        int distance = key < r.keyLo ? r.keyLo - key : key > r.keyHi ? key - r.keyHi : 0;
        bool right = sf2.samples[size_t(r.sampleIndex)].sampleType == 2 || r.gen[kGenPan] > 0;
        int score = distance * 4 + (right ? 1 : 0);
        if (score < bestScore) {
            best = &r;
            bestScore = score;
        }
    }
    return best;
}

// The multisample points kept for the budget: a dense multisample (more than kDenseSamples
// points) keeps every other point, counted from the top so that the highest sample stays;
// keys between kept points play the nearest kept sample.
constexpr size_t kDenseSamples = 12;
std::set<int> thinnedSamples(const Sf2File& sf2, const Sf2Preset& preset) {
    std::map<std::pair<int, int>, int> byRoot;  // (root key, key low) → sample
    for (const Sf2Region& r : preset.regions) {
        bool right = sf2.samples[size_t(r.sampleIndex)].sampleType == 2 || r.gen[kGenPan] > 0;
        if (!right) byRoot.emplace(std::make_pair(r.rootKey(), r.keyLo), r.sampleIndex);
    }
    std::set<int> kept;
    for (const Sf2Region& r : preset.regions) kept.insert(r.sampleIndex);
    if (byRoot.size() <= kDenseSamples) return kept;
    std::set<int> thinned;
    size_t i = 0;
    for (auto it = byRoot.rbegin(); it != byRoot.rend(); ++it, ++i)
        if (i % 2 == 0) thinned.insert(it->second);
    // Right-channel partners are never picked when a left one is there; keep them too so a
    // preset with only right-channel points still has material.
    for (const Sf2Region& r : preset.regions)
        if (sf2.samples[size_t(r.sampleIndex)].sampleType == 2 && !byRoot.empty() && thinned.empty())
            thinned.insert(r.sampleIndex);
    return thinned;
}

bool regionLoops(const Sf2Region& r) {
    return r.loops() && r.loopEnd > r.loopStart + 1 && r.loopStart >= r.start;
}

// Families (and a few ethnic winds and bowed strings) whose notes hold: their loops are kept
// early in the sound even when the soundfont's loop starts late.
bool sustainedFamily(const MelodicSource& m) {
    for (const char* f : {"organ", "strings", "ensemble", "brass", "reed", "pipe", "synth", "pad"})
        if (std::string(m.family) == f) return m.program != 45 && m.program != 46 && m.program != 47;
    for (int program : {109, 110, 111}) if (m.program == program) return true;
    return false;
}

// One stored sound: a soundfont sample cut by a region, the tone baked into it, and where it goes.
struct UseKey {
    int sample;
    uint32_t start, end, loopStart, loopEnd;
    bool loops;
    int cutoffCents;  // 0 = no baked filter
    int resonanceCb;
    int storage;
    auto tie() const {
        return std::tie(sample, start, end, loopStart, loopEnd, loops, cutoffCents, resonanceCb, storage);
    }
    bool operator<(const UseKey& o) const { return tie() < o.tie(); }
};

struct Use {
    UseKey key;
    // A source loop too long for the budget is cut to a whole number of periods from its
    // start (see recutLoops); srcLoopStart/srcLoopEnd are the source frames used, recut says
    // whether they moved.
    uint32_t srcLoopStart = 0, srcLoopEnd = 0;
    bool recut = false;
    bool sustained = false;  // an instrument that holds its note (organ, strings, winds, pads)
    double oneShotSeconds = 2.0;
    // Rendered:
    std::vector<double> data;
    size_t loopStart = 0;
    bool loops = false;
    double shiftCents = 0.0;  // pitch moved by the loop-length rounding
    double gain = 1.0;
    std::vector<int16_t> quantised;
    int bank = -1;
    uint32_t offset = 0;
};

// A keymap entry before headers exist: the use and its recorded pitch in cents.
struct Entry {
    int use = -1;  // -1 = silent
    int cents = 6000;
    bool operator==(const Entry& o) const { return use == o.use && cents == o.cents; }
};

struct Plan {
    KeymapListEntry info;
    std::vector<std::array<Entry, 128>> zones;
};

class UseTable {
 public:
    int add(const UseKey& key, double seconds, bool sustained = false) {
        auto it = index_.find(key);
        if (it != index_.end()) return it->second;
        Use u;
        u.key = key;
        u.srcLoopStart = key.loopStart;
        u.srcLoopEnd = key.loopEnd;
        u.sustained = sustained;
        u.oneShotSeconds = seconds;
        uses_.push_back(std::move(u));
        index_.emplace(key, int(uses_.size() - 1));
        return int(uses_.size() - 1);
    }
    std::vector<Use>& uses() { return uses_; }

 private:
    std::vector<Use> uses_;
    std::map<UseKey, int> index_;
};

UseKey useKeyFor(const Sf2Region& r, Storage storage, bool bakeTone) {
    UseKey k{};
    k.sample = r.sampleIndex;
    k.start = r.start;
    k.end = r.end;
    k.loops = regionLoops(r);
    k.loopStart = k.loops ? r.loopStart : r.end;
    k.loopEnd = k.loops ? r.loopEnd : r.end;
    k.cutoffCents = bakeTone ? r.gen[8] : 0;
    k.resonanceCb = bakeTone ? r.gen[9] : 0;
    k.storage = storage;
    return k;
}

// Pitch in cents (MIDI key × 100) at which key `key` of region r plays the sample at its own rate.
int recordedCents(const Sf2Region& r, const Sf2Sample& s, int key) {
    int scale = r.gen[kGenScaleTuning];
    return key * 100 - ((key - r.rootKey()) * scale + r.tuneCents(s));
}

// Representative velocity of zone z of a keymap with `zones` zones: the middle of its range.
int zoneVelocity(int zones, int z) {
    if (zones <= 1) return 127;
    int hi = z == 0 ? 127 : kZoneThresholds[zones][z - 1] - 1;
    int lo = z == zones - 1 ? 1 : kZoneThresholds[zones][z];
    return (lo + hi) / 2;
}

std::string cleanName(std::string s) {
    for (const char* tag : {"(L)", "(R)", "L", "R"}) {
        size_t n = std::string(tag).size();
        if (s.size() > n + 1 && s.compare(s.size() - n, n, tag) == 0 &&
            (tag[0] == '(' || s[s.size() - n - 1] == ' ')) {
            s.resize(s.size() - n);
            break;
        }
    }
    while (!s.empty() && (s.back() == ' ' || s.back() == '_' || s.back() == '-')) s.pop_back();
    if (s.size() > 15) s.resize(15);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// ---------------------------------------------------------------------------------------------
// Rendering

constexpr double kTargetRms = 32768.0 * 0.1;     // −20 dBFS: the level of every melodic keymap
constexpr double kPeakLimit = 32768.0 * 0.97;    // gains never push a sample past this
constexpr size_t kGap = 16;                       // silence after each sample in a bank

std::vector<double> sourceFrames(const Sf2File& sf2, uint32_t from, uint32_t to) {
    std::vector<double> v(to - from);
    for (uint32_t i = from; i < to; ++i) v[i - from] = sf2.frame(i);
    return v;
}

// Loops are kept unless they end more than kLoopSeconds in (or past the one-shot length,
// whichever is longer). A longer loop that starts early enough is cut to about
// kShortLoopSeconds (recutLoops); one that starts too late makes the sound a faded one-shot.
constexpr double kLoopSeconds = 0.8;
constexpr double kShortLoopSeconds = 0.15;
bool keepsLoop(const Use& u, double inRate, double cap) {
    return u.key.loops && double(u.srcLoopEnd - u.key.start) <= std::max(cap * 1.25, kLoopSeconds * inRate);
}

// Cuts over-long loops: the new loop starts where the source's did and ends a whole number of
// periods later, at the candidate whose following samples best match the loop's start; the
// seam is then crossfaded when rendered. A sustained sound whose source loop starts too late
// for the budget is looped the same way from kEarlyLoopSeconds in. Unpitched loops get the
// plain length.
constexpr double kEarlyLoopSeconds = 0.25;
void recutLoops(std::vector<Use>& uses, const Sf2File& sf2, FactoryBuildStats& stats) {
    for (Use& u : uses) {
        const Sf2Sample& s = sf2.samples[size_t(u.key.sample)];
        const double rate = double(std::max<uint32_t>(s.sampleRate, 1));
        if (!u.key.loops || double(u.key.loopEnd - u.key.start) <= kLoopSeconds * rate) continue;
        const size_t target = size_t(kShortLoopSeconds * rate);
        uint32_t from = u.key.loopStart;
        if (double(from - u.key.start) + double(target) > kLoopSeconds * rate) {
            if (!u.sustained) continue;
            from = u.key.start + uint32_t(kEarlyLoopSeconds * rate);
            if (from >= u.key.loopStart) continue;
        }
        std::vector<float> x(u.key.loopEnd - from);
        for (size_t i = 0; i < x.size(); ++i) x[i] = float(sf2.frame(from + i)) / 32768.0f;
        const double hz = 440.0 * std::pow(2.0, (s.originalPitch - 69.0 - s.pitchCorrection / 100.0) / 12.0);
        PitchMeasurement m = measurePeriod(std::span<const float>(x).first(std::min<size_t>(x.size(), 32768)),
                                           rate / hz, 150.0);
        size_t end = target;
        if (m.reliable && m.period > 1.0) {
            const size_t window = std::min<size_t>(size_t(2.0 * m.period) + 1, 1024);
            const int n = std::max(1, int(std::lround(double(target) / m.period)));
            double best = 1e300;
            for (int k = std::max(1, n - 3); k <= n + 3; ++k) {
                const size_t e = size_t(std::lround(double(k) * m.period));
                if (e + window > x.size()) break;
                double d = 0.0;
                for (size_t i = 0; i < window; ++i) d += double(x[i] - x[e + i]) * double(x[i] - x[e + i]);
                if (d < best) {
                    best = d;
                    end = e;
                }
            }
        }
        if (end + 1 >= x.size()) continue;
        u.srcLoopStart = from;
        u.srcLoopEnd = from + uint32_t(end);
        u.recut = true;
        ++stats.recutLoops;
    }
}

// Frames of a use's output, an upper bound (for planning the bank budget).
size_t estimateFrames(const Use& u, const Sf2File& sf2, double scale) {
    const Sf2Sample& s = sf2.samples[size_t(u.key.sample)];
    const double ratio = kStorageRate[u.key.storage] / double(std::max<uint32_t>(s.sampleRate, 1));
    const double cap = u.oneShotSeconds * scale * double(s.sampleRate);
    if (keepsLoop(u, double(s.sampleRate), cap)) {
        const size_t loopLen = u.srcLoopEnd - u.srcLoopStart;
        const size_t outLoop = loopOutputLength(loopLen, double(s.sampleRate), kStorageRate[u.key.storage]);
        const double eff = double(outLoop) / double(loopLen);
        return size_t(std::ceil(double(u.srcLoopStart - u.key.start) * eff)) + 512 + 4 +
               outLoop + kGap + 4;
    }
    double len = std::min(double(u.key.end - u.key.start), cap);
    return size_t(len * ratio) + 2 + kGap + 4;
}

// Largest step between neighbours inside the loop, and the step across the seam.
void loopSteps(std::span<const double> x, size_t loopStart, double& inside, double& seam) {
    inside = 0.0;
    for (size_t i = loopStart; i + 1 < x.size(); ++i) inside = std::max(inside, std::abs(x[i + 1] - x[i]));
    seam = std::abs(x[loopStart] - x.back());
}

void renderUse(Use& u, const Sf2File& sf2, double scale, FactoryBuildStats& stats) {
    const Sf2Sample& s = sf2.samples[size_t(u.key.sample)];
    const double inRate = double(std::max<uint32_t>(s.sampleRate, 1));
    const double outRate = kStorageRate[u.key.storage];
    const double cap = u.oneShotSeconds * scale * inRate;
    const double cutoffHz = u.key.cutoffCents ? 8.176 * std::pow(2.0, u.key.cutoffCents / 1200.0) : 0.0;
    const double resonanceDb = u.key.resonanceCb / 10.0;

    if (keepsLoop(u, inRate, cap)) {
        std::vector<double> src = sourceFrames(sf2, u.key.start, u.srcLoopEnd);
        size_t ls = u.srcLoopStart - u.key.start, le = src.size();
        if (u.recut) {
            // Crossfade the cut loop's tail into the lead-in before its start.
            const size_t fade = std::min({(le - ls) / 4, size_t(0.03 * inRate), ls});
            for (size_t i = 0; i < fade; ++i) {
                double t = 0.5 - 0.5 * std::cos(std::numbers::pi * double(i + 1) / double(fade + 1));
                src[le - fade + i] = src[le - fade + i] * (1.0 - t) + src[ls - fade + i] * t;
            }
        }
        if (cutoffHz > 0.0) {
            // Run the filter on over repeated loops until it has settled, and keep the last,
            // periodic pass as the loop: the lead-in stays as it was filtered, and the filter's
            // memory (far shorter than the settling stretch) makes the join inaudible.
            const size_t loopLen = le - ls;
            const size_t repeats = 1 + (size_t(0.05 * inRate) + loopLen - 1) / loopLen;
            const std::vector<double> loop(src.begin() + std::ptrdiff_t(ls), src.end());
            for (size_t r = 0; r < repeats; ++r) src.insert(src.end(), loop.begin(), loop.end());
            lowPassInPlace(src, inRate, cutoffHz, resonanceDb);
            std::copy(src.end() - std::ptrdiff_t(loopLen), src.end(), src.begin() + std::ptrdiff_t(ls));
            src.resize(le);
        }
        ResampledLoop r = resampleLooped(src, ls, le, inRate, outRate);
        u.data = std::move(r.data);
        u.loopStart = r.loopStart;
        u.loops = true;
        u.shiftCents = 1200.0 * std::log2(outRate / r.effectiveRate);
        ++stats.loopedSamples;
        double inside = 0.0, seam = 0.0;
        loopSteps(u.data, u.loopStart, inside, seam);
        if (seam > inside * 1.0 + 8.0) {
            // The source loop clicks: crossfade the loop's tail into the lead-in before it.
            const size_t loopLen = u.data.size() - u.loopStart;
            const size_t fade = std::min({loopLen / 2, u.loopStart, size_t(1024)});
            if (fade >= 8) {
                const size_t tail = u.data.size() - fade;
                for (size_t i = 0; i < fade; ++i) {
                    double t = 0.5 - 0.5 * std::cos(std::numbers::pi * double(i + 1) / double(fade + 1));
                    u.data[tail + i] = u.data[tail + i] * (1.0 - t) + u.data[u.loopStart - fade + i] * t;
                }
                ++stats.crossfadedLoops;
            }
        }
        return;
    }
    // One-shot (or a loop too long for the budget): keep up to the cap and fade the cut.
    uint32_t end = u.key.end;
    bool cut = false;
    if (double(end - u.key.start) > cap) {
        end = u.key.start + uint32_t(cap);
        cut = true;
        if (u.key.loops) ++stats.shortenedLoops;
        else ++stats.fadedOneShots;
    }
    std::vector<double> src = sourceFrames(sf2, u.key.start, end);
    if (cutoffHz > 0.0) lowPassInPlace(src, inRate, cutoffHz, resonanceDb);
    u.data = resampleSignal(src, inRate, outRate);
    u.loops = false;
    u.loopStart = u.data.size();
    fadeOutTail(u.data, cut ? std::min(u.data.size() / 4, size_t(0.4 * outRate)) : std::min<size_t>(u.data.size(), 32));
}

// ---------------------------------------------------------------------------------------------
// Bank packing

struct BankPlan {
    Storage storage;
    size_t capacity;
    size_t used = 0;
};

// First fit, largest first; returns false when something does not fit. Offsets are multiples
// of 4 so that the half- and quarter-rate copies keep loop points on whole samples.
bool packUses(std::vector<Use>& uses, const std::vector<size_t>& lengths, std::vector<BankPlan>& banks) {
    std::vector<size_t> order(uses.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return lengths[a] > lengths[b]; });
    for (size_t i : order) {
        Use& u = uses[i];
        bool placed = false;
        for (size_t b = 0; b < banks.size(); ++b) {
            if (banks[b].storage != u.key.storage) continue;
            size_t at = (banks[b].used + 3) & ~size_t(3);
            if (at + lengths[i] > banks[b].capacity) continue;
            u.bank = int(b);
            u.offset = uint32_t(at);
            banks[b].used = at + lengths[i];
            placed = true;
            break;
        }
        if (!placed) return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Waves and shapes

bool analyseWave(const Sf2File& sf2, const Sf2Region& r, HarmonicSpectrum& out, std::string& why) {
    const Sf2Sample& s = sf2.samples[size_t(r.sampleIndex)];
    const double rate = double(s.sampleRate);
    const double cents = recordedCents(r, s, r.rootKey());
    const double expected = rate / (440.0 * std::pow(2.0, (cents / 100.0 - 69.0) / 12.0));
    // The steady part: the loop repeated, or the body of a one-shot after its attack.
    const size_t want = size_t(std::max(expected * 120.0, 16384.0));
    std::vector<float> x;
    x.reserve(want);
    if (regionLoops(r)) {
        uint32_t pos = std::max(r.loopStart, r.start + (r.loopEnd - r.start) / 2);
        if (pos >= r.loopEnd) pos = r.loopStart;
        while (x.size() < want) {
            x.push_back(float(sf2.frame(pos)) / 32768.0f);
            if (++pos >= r.loopEnd) pos = r.loopStart;
        }
    } else {
        uint32_t from = r.start + std::min<uint32_t>(uint32_t(0.15 * rate), (r.end - r.start) / 4);
        for (uint32_t i = from; i < r.end && x.size() < want; ++i) x.push_back(float(sf2.frame(i)) / 32768.0f);
    }
    // Pitch-stable: slide a window of 24 periods along the stretch and keep the one whose
    // halves agree best (vibrato and chorus drift move the pitch between halves).
    const double first = measurePeriod(x, expected, 100.0).period;
    if (first <= 0.0) {
        why = "no steady pitch";
        return false;
    }
    const size_t window = size_t(first * 24.0) + 2;
    std::span<const float> all(x);
    double bestDrift = 1e9, bestPeriod = 0.0, bestAperiodicity = 1.0;
    size_t bestAt = 0;
    for (size_t at = 0; at + window <= x.size(); at += size_t(first * 4.0) + 1) {
        std::span<const float> w = all.subspan(at, window);
        PitchMeasurement whole = measurePeriod(w, first, 40.0);
        PitchMeasurement a = measurePeriod(w.first(window / 2), first, 40.0);
        PitchMeasurement b = measurePeriod(w.last(window / 2), first, 40.0);
        if (whole.period <= 0.0 || a.period <= 0.0 || b.period <= 0.0) continue;
        double drift = std::abs(centsOff(a.period, b.period));
        if (whole.aperiodicity < 0.2 && drift < bestDrift) {
            bestDrift = drift;
            bestPeriod = whole.period;
            bestAperiodicity = whole.aperiodicity;
            bestAt = at;
        }
    }
    if (bestPeriod <= 0.0 || bestDrift > 3.0) {
        why = bestPeriod <= 0.0 ? "no steady pitch" : "pitch not stable";
        return false;
    }
    (void)bestAperiodicity;
    if (!analyseHarmonics(all.subspan(bestAt), bestPeriod, 16, 4096, out)) {
        why = "no harmonics";
        return false;
    }
    return true;
}

// 22 waveform shapes of 256 values for the skipped table, each from its formula.
std::vector<RomSkippedRecord> waveformShapes() {
    const double pi = std::numbers::pi;
    struct Shape {
        const char* name;
        double (*f)(double);  // phase 0…1 → −1…1
    };
    static const Shape shapes[] = {
        {"Sine", [](double t) { return std::sin(2 * std::numbers::pi * t); }},
        {"Triangle", [](double t) { return t < 0.25 ? 4 * t : t < 0.75 ? 2 - 4 * t : 4 * t - 4; }},
        {"Saw Up", [](double t) { return 2 * t - 1; }},
        {"Saw Down", [](double t) { return 1 - 2 * t; }},
        {"Square", [](double t) { return t < 0.5 ? 1.0 : -1.0; }},
        {"Pulse 25", [](double t) { return t < 0.25 ? 1.0 : -1.0; }},
        {"Pulse 12", [](double t) { return t < 0.125 ? 1.0 : -1.0; }},
        {"Half Sine", [](double t) { return t < 0.5 ? std::sin(2 * std::numbers::pi * t) : 0.0; }},
        {"Abs Sine", [](double t) { return 2 * std::abs(std::sin(std::numbers::pi * t)) - 1; }},
        {"Sine Cubed", [](double t) { return std::pow(std::sin(2 * std::numbers::pi * t), 3.0); }},
        {"Parabola", [](double t) { double u = 2 * t - 1; return 1 - 2 * u * u; }},
        {"Trapezoid", [](double t) {
             double v = t < 0.25 ? 8 * t : t < 0.75 ? 4 - 8 * t : 8 * t - 8;
             return std::clamp(v, -1.0, 1.0); }},
        {"Stairs 4", [](double t) { return std::floor(t * 4) / 1.5 - 1; }},
        {"Stairs 8", [](double t) { return std::floor(t * 8) / 3.5 - 1; }},
        {"Exp Ramp", [](double t) { return 2 * (std::exp(3 * t) - 1) / (std::exp(3.0) - 1) - 1; }},
        {"Exp Decay", [](double t) { return 2 * std::exp(-5 * t) - 1; }},
        {"Gauss", [](double t) { double u = (t - 0.5) / 0.12; return 2 * std::exp(-0.5 * u * u) - 1; }},
        {"Sinc", [](double t) {
             double u = (t - 0.5) * 16 * std::numbers::pi;
             return std::abs(u) < 1e-9 ? 1.0 : std::sin(u) / u; }},
        {"Double Sine", [](double t) { return 0.5 * std::sin(2 * std::numbers::pi * t) +
                                              0.5 * std::sin(4 * std::numbers::pi * t); }},
        {"Sync Saw", [](double t) { double u = t * 2.6; return 2 * (u - std::floor(u)) - 1; }},
        {"Fold Sine", [](double t) {
             double v = 2.5 * std::sin(2 * std::numbers::pi * t);
             while (v > 1 || v < -1) v = v > 1 ? 2 - v : -2 - v;
             return v; }},
        {"Formant", [](double t) { return std::sin(2 * std::numbers::pi * 5 * t) *
                                          std::sin(std::numbers::pi * t); }},
    };
    (void)pi;
    std::vector<RomSkippedRecord> out;
    for (const Shape& s : shapes) {
        RomSkippedRecord r;
        r.name = s.name;
        for (size_t i = 0; i < 256; ++i)
            r.values[i] = int16_t(std::lround(std::clamp(s.f(double(i) / 256.0), -1.0, 1.0) * 32767.0));
        out.push_back(r);
    }
    return out;
}

}  // namespace

bool buildFactorySet(const Sf2File& sf2, RomImage& image, std::vector<KeymapListEntry>& list,
                     FactoryBuildStats& stats, std::string& error) {
    image = RomImage{};
    list.clear();
    stats = FactoryBuildStats{};
    UseTable table;
    std::vector<Plan> plans;

    // Melodic keymaps.
    for (const MelodicSource& m : kMelodic) {
        const Sf2Preset* preset = findPreset(sf2, m.bank, m.program);
        if (preset == nullptr || preset->regions.empty()) {
            error = "soundfont has no preset " + std::to_string(m.bank) + ":" + std::to_string(m.program);
            return false;
        }
        Plan plan;
        plan.info.name = m.name;
        plan.info.family = m.family;
        plan.info.kind = m.kind;
        plan.info.zoneCount = m.zones;
        plan.info.covered.fill(true);
        if (m.bank == 0 || m.bank == 16 || m.bank == 8 || m.bank == 9) plan.info.gmPrograms = {m.program};
        plan.info.source = std::to_string(m.bank) + ":" + std::to_string(m.program) + " " + preset->name;
        int lo = 127, hi = 0;
        for (const Sf2Region& r : preset->regions) {
            lo = std::min(lo, r.keyLo);
            hi = std::max(hi, r.keyHi);
        }
        plan.info.referenceKey = (lo <= 60 && hi >= 60) ? 60 : (lo + hi) / 2;
        const std::set<int> kept = thinnedSamples(sf2, *preset);
        for (int z = 0; z < m.zones; ++z) {
            std::array<Entry, 128> zone;
            const int velocity = zoneVelocity(m.zones, z);
            for (int key = 0; key < 128; ++key) {
                const Sf2Region* r = pickRegion(sf2, *preset, key, velocity, &kept);
                if (r == nullptr) r = pickRegion(sf2, *preset, key, 127, &kept);
                if (r == nullptr) continue;
                const Sf2Sample& s = sf2.samples[size_t(r->sampleIndex)];
                int use = table.add(useKeyFor(*r, m.storage, m.zones > 1), m.oneShotSeconds, sustainedFamily(m));
                // Beyond the region's range the nearest sample plays transposed: the pitch
                // follows the region's own key mapping.
                zone[size_t(key)] = Entry{use, recordedCents(*r, s, std::clamp(key, r->keyLo, r->keyHi))};
            }
            plan.zones.push_back(zone);
        }
        plans.push_back(std::move(plan));
    }

    // Drum kits: one drum per key, and each distinct drum as its own keymap.
    std::vector<Plan> singles;
    std::set<std::pair<int, int>> singleSeen;  // (use, cents at key 60)
    std::set<std::string> drumNames;  // melodic and kit names are taken already
    for (const MelodicSource& m : kMelodic) drumNames.insert(m.name);
    for (const KitSource& k : kKits) drumNames.insert(k.name);
    for (const KitSource& k : kKits) {
        const Sf2Preset* preset = findPreset(sf2, 128, k.program);
        if (preset == nullptr) continue;
        Plan kit;
        kit.info.name = k.name;
        kit.info.family = "drum kit";
        kit.info.kind = KeymapKind::kDrumKit;
        kit.info.source = "128:" + std::to_string(k.program) + " " + preset->name;
        kit.info.referenceKey = 38;
        std::array<Entry, 128> zone;
        for (int key = 0; key < 128; ++key) {
            const Sf2Region* r = nullptr;
            for (const Sf2Region& cand : preset->regions) {
                if (key < cand.keyLo || key > cand.keyHi || 100 < cand.velLo || 100 > cand.velHi) continue;
                bool right = sf2.samples[size_t(cand.sampleIndex)].sampleType == 2 || cand.gen[kGenPan] > 0;
                if (r == nullptr || !right) r = &cand;
                if (!right) break;
            }
            if (r == nullptr) continue;
            const Sf2Sample& s = sf2.samples[size_t(r->sampleIndex)];
            Storage st = brightDrumKey(key) ? kBright16 : kTwelve30;
            double secs = brightDrumKey(key) ? kCymbalSeconds : kDrumSeconds;
            int use = table.add(useKeyFor(*r, st, false), secs);
            int cents = recordedCents(*r, s, key);
            zone[size_t(key)] = Entry{use, cents};
            kit.info.covered[size_t(key)] = true;
            // The drum alone, its kit pitch at middle C.
            int at60 = cents + (6000 - key * 100);
            if (singleSeen.insert({use, at60}).second) {
                Plan one;
                std::string name = cleanName(s.name);
                if (name.empty()) name = "Drum";
                std::string unique = name;
                for (int n = 2; drumNames.count(unique); ++n) {
                    std::string suffix = " " + std::to_string(n);
                    unique = name.substr(0, 15 - suffix.size()) + suffix;
                }
                drumNames.insert(unique);
                one.info.name = unique;
                one.info.family = "percussion";
                one.info.kind = KeymapKind::kUnpitched;
                one.info.covered.fill(true);
                one.info.source = kit.info.source + " key " + std::to_string(key);
                std::array<Entry, 128> all;
                all.fill(Entry{use, at60});
                one.zones.push_back(all);
                singles.push_back(std::move(one));
            }
        }
        kit.zones.push_back(zone);
        plans.push_back(std::move(kit));
    }
    for (Plan& p : singles) plans.push_back(std::move(p));

    // Merge keymaps whose zone tables are identical; order by family, stable within.
    std::vector<Plan> merged;
    for (Plan& p : plans) {
        auto same = std::find_if(merged.begin(), merged.end(), [&](const Plan& q) { return q.zones == p.zones; });
        if (same != merged.end()) {
            for (int g : p.info.gmPrograms) same->info.gmPrograms.push_back(g);
            continue;
        }
        merged.push_back(std::move(p));
    }
    const auto& families = keymapFamilies();
    auto familyRank = [&](const std::string& f) {
        return int(std::find(families.begin(), families.end(), f) - families.begin());
    };
    std::stable_sort(merged.begin(), merged.end(), [&](const Plan& a, const Plan& b) {
        return familyRank(a.info.family) < familyRank(b.info.family);
    });
    std::set<std::string> names;
    for (size_t i = 0; i < merged.size(); ++i) {
        merged[i].info.index = int(i);
        if (!names.insert(merged[i].info.name).second) {
            error = "duplicate keymap name " + merged[i].info.name;
            return false;
        }
    }

    recutLoops(table.uses(), sf2, stats);

    // Budget: the largest length scale at which each storage class fits its banks.
    std::vector<Use>& uses = table.uses();
    auto demand = [&](int storage, double scale) {
        size_t total = 0;
        for (const Use& u : uses)
            if (u.key.storage == storage) total += estimateFrames(u, sf2, scale);
        return total;
    };
    double scale[kStorageCount];
    for (int s = 0; s < kStorageCount; ++s) scale[s] = 1.0;
    for (int s : {kGrand16, kElectric16, kBright16})
        while (demand(s, scale[s]) > kSixteenBitBankSamples[s] - 64 && scale[s] > 0.05) scale[s] *= 0.97;
    // 12-bit banks: split the ten between the two rates by demand, then shrink until packed.
    std::vector<BankPlan> banks;
    double twelveScale = 1.0;
    for (;;) {
        size_t d30 = demand(kTwelve30, twelveScale), d25 = demand(kTwelve25, twelveScale);
        int n30 = int(std::lround(double(kTwelveBitBanks) * double(d30) / double(d30 + d25)));
        n30 = std::clamp(n30, 1, kTwelveBitBanks - 1);
        banks.clear();
        for (int b = 0; b < kTwelveBitBanks; ++b)
            banks.push_back({b < n30 ? kTwelve30 : kTwelve25, kTwelveBitBankSamples});
        for (int st : {kGrand16, kElectric16, kBright16})
            banks.push_back({Storage(st), kSixteenBitBankSamples[st]});
        std::vector<size_t> est(uses.size());
        for (size_t i = 0; i < uses.size(); ++i) {
            int s = uses[i].key.storage;
            est[i] = estimateFrames(uses[i], sf2, kStorageSixteen[s] ? scale[s] : twelveScale);
        }
        std::vector<Use> trial = uses;
        if (packUses(trial, est, banks)) break;
        twelveScale *= 0.97;
        if (twelveScale < 0.05) {
            error = "the material does not fit the banks";
            return false;
        }
    }
    scale[kTwelve30] = scale[kTwelve25] = twelveScale;
    stats.twelveBitScale = twelveScale;
    for (int st : {kGrand16, kElectric16, kBright16}) stats.sixteenBitScale[st] = scale[st];

    // Render every use, set levels, quantise.
    for (Use& u : uses) renderUse(u, sf2, scale[u.key.storage], stats);
    stats.renderedSamples = uses.size();
    // Levels: each melodic keymap's reference sample is brought to the target level; the
    // keymap's other samples get the same gain so the instrument keeps its balance. A sample
    // shared by several keymaps takes the gain of the first.
    std::vector<double> useGain(uses.size(), 0.0), planGain(merged.size(), 0.0);
    for (size_t p = 0; p < merged.size(); ++p) {
        const Plan& plan = merged[p];
        if (plan.info.kind != KeymapKind::kPitched) continue;
        const Entry& ref = plan.zones[0][size_t(plan.info.referenceKey)];
        if (ref.use < 0) continue;
        const Use& u = uses[size_t(ref.use)];
        double rms = sampleLevel(std::span<const double>(u.data), u.loops, u.loopStart, kStorageRate[u.key.storage]);
        if (rms <= 1e-6) continue;
        planGain[p] = kTargetRms / rms;
        // A keymap's own reference sample always takes its gain.
        if (useGain[size_t(ref.use)] == 0.0) useGain[size_t(ref.use)] = planGain[p];
    }
    for (size_t p = 0; p < merged.size(); ++p)
        for (const auto& zone : merged[p].zones)
            for (const Entry& e : zone)
                if (planGain[p] > 0.0 && e.use >= 0 && useGain[size_t(e.use)] == 0.0) useGain[size_t(e.use)] = planGain[p];
    for (Use& u : uses) {
        double peak = 0.0;
        for (double v : u.data) peak = std::max(peak, std::abs(v));
        const size_t ui = size_t(&u - uses.data());
        double g = useGain[ui] > 0.0 ? useGain[ui] : 1.0;
        // Gain may drive rare peaks up to 12 dB into a soft knee (a sample with one sharp
        // transient would otherwise stay far below the set's level).
        if (peak > 0.0) g = std::min(g, 4.0 * kPeakLimit / peak);
        const bool overdriven = peak * g > kPeakLimit;
        if (overdriven) ++stats.softLimited;
        u.gain = g;
        std::vector<double> scaled(u.data.size());
        const double knee = 0.6 * kPeakLimit, room = kPeakLimit - knee;
        for (size_t i = 0; i < scaled.size(); ++i) {
            double v = u.data[i] * g, a = std::abs(v);
            if (overdriven && a > knee) v = std::copysign(knee + room * std::tanh((a - knee) / room), v);
            scaled[i] = v;
        }
        // Seed from the use's place in the list: fixed from build to build.
        uint64_t seed = 0x5EED0000ull + uint64_t(ui);
        u.quantised = ditherToGrid(scaled, !kStorageSixteen[u.key.storage], seed);
    }

    // Tuning: each pitched sample is measured as stored. Where the recording departs from the
    // soundfont's tuning by more than a cent, its header records the measured pitch, so that
    // every key plays in tune; a sample without a clear period keeps the soundfont's tuning.
    std::vector<double> measuredCents(uses.size(), 0.0);  // 0 = not measured or unclear
    std::vector<bool> seen(uses.size(), false);
    for (const Plan& plan : merged) {
        if (plan.info.kind != KeymapKind::kPitched) continue;
        for (const auto& zone : plan.zones) {
            for (const Entry& e : zone) {
                if (e.use < 0 || seen[size_t(e.use)]) continue;
                seen[size_t(e.use)] = true;
                const Use& u = uses[size_t(e.use)];
                SamplePitch sp = measureSamplePitch(u.quantised, u.loops, u.loopStart,
                                                    kStorageRate[u.key.storage], double(e.cents) + u.shiftCents);
                ++stats.pitchMeasured;
                // A looser test than the audit's, so that every sample the audit can measure is
                // retuned here.
                if (sp.aperiodicity >= 0.2) {
                    ++stats.pitchUnclear;
                } else {
                    measuredCents[size_t(e.use)] = double(e.cents) + u.shiftCents + sp.cents;
                    if (std::abs(sp.cents) > 1.0) ++stats.pitchCorrected;
                    stats.largestCorrection = std::max(stats.largestCorrection, std::abs(sp.cents));
                }
            }
        }
    }

    // Place the samples.
    for (BankPlan& b : banks) b.used = 0;
    std::vector<size_t> lengths(uses.size());
    for (size_t i = 0; i < uses.size(); ++i) lengths[i] = uses[i].quantised.size() + kGap;
    if (!packUses(uses, lengths, banks)) {
        error = "rendered samples do not fit the banks";
        return false;
    }
    for (const BankPlan& b : banks) {
        RomBank rb;
        rb.sixteenBit = kStorageSixteen[b.storage];
        rb.sampleRate = float(kStorageRate[b.storage]);
        rb.samples.assign((b.used + 1) & ~size_t(1), 0);
        image.banks.push_back(std::move(rb));
    }
    for (const Use& u : uses) {
        std::copy(u.quantised.begin(), u.quantised.end(),
                  image.banks[size_t(u.bank)].samples.begin() + std::ptrdiff_t(u.offset));
        stats.sampleFrames += u.quantised.size();
    }

    // Headers: index 0 is the silent header for empty drum keys.
    image.sampleHeaders.push_back(SampleHeader{0, 0, 6000, 0, 0, 1});
    std::map<std::pair<int, int>, int16_t> headerIndex;
    // A pitched keymap records a measured sample at its measured pitch (the soundfont's detuned
    // layers collapse onto the in-tune sample); otherwise the soundfont's tuning stands.
    auto headerFor = [&](const Entry& e, bool pitched) -> int16_t {
        if (e.use < 0) return 0;
        const Use& u = uses[size_t(e.use)];
        const double measured = measuredCents[size_t(e.use)];
        int cents = int(std::lround(pitched && measured != 0.0 ? measured : double(e.cents) + u.shiftCents));
        auto key = std::make_pair(e.use, cents);
        auto it = headerIndex.find(key);
        if (it != headerIndex.end()) return it->second;
        SampleHeader h;
        h.bank = uint8_t(u.bank);
        h.loops = u.loops ? 1 : 0;
        h.rootCents = int16_t(std::clamp(cents, -32768, 32767));
        h.start = u.offset;
        h.end = u.offset + uint32_t(u.quantised.size());
        h.loopStart = u.loops ? u.offset + uint32_t(u.loopStart) : h.end;
        image.sampleHeaders.push_back(h);
        int16_t index = int16_t(image.sampleHeaders.size() - 1);
        headerIndex.emplace(key, index);
        return index;
    };
    for (Plan& p : merged) {
        Keymap km;
        km.name = p.info.name;
        km.zoneCount = int32_t(p.zones.size());
        for (const auto& zone : p.zones) {
            std::array<int16_t, 128> z{};
            for (size_t k = 0; k < 128; ++k) z[k] = headerFor(zone[k], p.info.kind == KeymapKind::kPitched);
            km.zones.push_back(z);
        }
        // Retuning can make two keymaps equal; the later one then only adds its programs.
        auto same = std::find_if(image.keymaps.begin(), image.keymaps.end(),
                                 [&](const Keymap& k) { return k.zones == km.zones; });
        if (same != image.keymaps.end()) {
            auto& gm = list[size_t(same - image.keymaps.begin())].gmPrograms;
            gm.insert(gm.end(), p.info.gmPrograms.begin(), p.info.gmPrograms.end());
            continue;
        }
        p.info.index = int(image.keymaps.size());
        image.keymaps.push_back(std::move(km));
        list.push_back(p.info);
    }

    // Waves: steady portions of sustained sounds, first analysable sample per listed key.
    std::set<std::tuple<int, uint32_t, uint32_t>> waveSeen;
    std::map<std::string, int> waveNumbers;
    for (const WaveSource& w : waveSources()) {
        const Sf2Preset* preset = findPreset(sf2, w.bank, w.program);
        if (preset == nullptr) continue;
        for (int key : w.keys) {
            if (image.waves.size() >= kWaveCount) break;
            const Sf2Region* r = pickRegion(sf2, *preset, key, 127);
            if (r == nullptr || !waveSeen.insert({r->sampleIndex, r->loopStart, r->loopEnd}).second) continue;
            HarmonicSpectrum spectrum;
            std::string why;
            if (!analyseWave(sf2, *r, spectrum, why)) {
                stats.notes.push_back(std::string("wave ") + w.name + " key " + std::to_string(key) +
                                      " skipped: " + why);
                continue;
            }
            SingleCycleWave wave;
            wave.name = std::string(w.name) + " " + std::to_string(++waveNumbers[w.name]);
            wave.amplitudes = std::move(spectrum.amplitudes);
            wave.phases = std::move(spectrum.phases);
            image.waves.push_back(std::move(wave));
        }
    }
    if (image.waves.size() != kWaveCount) {
        error = "only " + std::to_string(image.waves.size()) + " waves could be analysed";
        return false;
    }
    image.skipped = waveformShapes();
    image.writeWaveTable = true;
    image.writeRateTable = false;
    return true;
}

}  // namespace velkor
