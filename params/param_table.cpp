// The parameter table as constant data, one line per row in row order.
#include "params/param_table.h"

namespace velkor {
namespace {

// Short name for the kind column, so that each row fits on one line. Rows are plain aggregate
// initializers, so the kind, min, max, default, items and unit must stay in the column order that
// ParamRowDef declares.
constexpr ParamKind kLin = ParamKind::Linear;
// Every Exponential row in these tables has a min above zero, such as glide 0.001 s, LFO1 rate
// 0.05 Hz, cutoff 20 Hz, delay time 0.01 s and EQ mid frequency 200 Hz. A new Exponential row
// should keep a positive min like the others.
constexpr ParamKind kExp = ParamKind::Exponential;
// Integer rows here use whole numbers for min, max and default. For example, the keymap row runs
// 0–511, transpose runs −36 to 36 and FM algorithm runs 1–8 with default 1.
constexpr ParamKind kInt = ParamKind::Integer;
// Every List row in these tables runs from min 0 to max = item count − 1. Typed text that matches
// item i reads back as min + i, so a row's max must move with its item array. For example, the
// voice mode list has 3 items and max 2.
constexpr ParamKind kList = ParamKind::List;

// The item span of every non-List row. Item names are searched only for List rows when text is
// typed in, so these rows go straight to numeric parsing. Keymap rows are the exception: they are
// first matched against the ROM keymap names.
constexpr std::span<const std::string_view> kNoItems{};

// Item lists shared with the editor's value menus.
constexpr std::string_view kOffOn[] = {"Off", "On"};
// Shared by both LFO shape rows, whose max 6 is the last index here. LFO1 defaults to 0 (Sine) and
// LFO2 to 1 (Triangle). Typed text is trimmed of spaces and compared without case, so " s&h "
// reads as item 5 before any number is parsed.
constexpr std::string_view kLfoShapes[] = {"Sine",   "Triangle", "Saw Up", "Saw Down",
                                           "Square", "S&H",      "Random"};
// Shared by the layer block's and the synthesis block's filter type rows, both with max 5. The
// layer default 0 starts with the filter "Off", while the synthesis default 2 starts at "LP 24".
// Both rows use the suffix "ft", which becomes distinct once the "lN" or "lNs" prefix is added.
constexpr std::string_view kFilterTypes[] = {"Off", "LP 12", "LP 24", "BP 12", "HP 12", "Notch"};
// Shared by both oscillator wave rows (max 6, default 0 = "Saw"). Items are matched by whole name,
// so typed "Saw" gives 0 and "SuperSaw" gives 5. The value is the item's index, so an inserted
// wave would shift every wave after it.
constexpr std::string_view kOscWaves[] = {"Saw",  "Square",   "Pulse", "Triangle",
                                          "Sine", "SuperSaw", "Noise"};

// The voice mode row keeps its range 0–2 in step with these three items. Its default 0 selects
// "Poly".
constexpr std::string_view kVoiceModes[] = {"Poly", "Mono", "Legato"};
// Velocity curve row: max 3, so "Fixed" is the highest value. The default 1 selects "Normal"
// rather than the first item.
constexpr std::string_view kVelocityCurves[] = {"Soft", "Normal", "Hard", "Fixed"};
// Arp mode row: max 6, default 0 = "Up". The index is the value, so "Chord" is 6. Inserting an
// item before it would move "Chord" to 7, and the row's max would have to change with it.
constexpr std::string_view kArpModes[] = {"Up",     "Down",      "Up/Down", "Down/Up",
                                          "Random", "As Played", "Chord"};
// Arp rate row: max 6, default 3 = "1/16". The items are not in tempo order, since "1/4T" sits at
// index 6 after "1/32". Names must match in full length, so typed "1/8" gives 1 and "1/8T" gives
// 2.
constexpr std::string_view kArpRates[] = {"1/4", "1/8", "1/8T", "1/16", "1/16T", "1/32", "1/4T"};
// Layer source row: max 2, default 0 = "ROM". Value 2 is "Synth", so this item order ties the
// row's value to the synthesis block.
constexpr std::string_view kLayerSources[] = {"ROM", "WAV", "Synth"};
// Synthesis type row: max 2, default 0 = "Analog", so "FM" is value 2.
constexpr std::string_view kSynthTypes[] = {"Analog", "Wave", "FM"};

// Effect type lists: the item index is the effect type, 0 bypasses the effect.
constexpr std::string_view kFx1Types[] = {"Off",     "Chorus",   "Ensemble",  "Flanger",
                                          "Phaser",  "Rotary",   "Tremolo",   "Auto Pan",
                                          "Overdrive", "Exciter", "Widener"};
// Delay type row: max 4, default 0 = "Off". A fresh program therefore starts with the delay
// bypassed, like FX1, whose type row also defaults to 0.
constexpr std::string_view kDelayTypes[] = {"Off", "Stereo Delay", "Ping-Pong", "Tape Echo",
                                            "Multi-Tap"};
// Delay sync row: max 8, default 0 = "Off". "1/4." and "1/4" are separate items because matching
// compares whole strings: typed "1/4" gives 3 and "1/4." gives 2. An item name typed for a List
// row is taken before any number, so "1/4" never parses as 0.25.
constexpr std::string_view kDelaySyncs[] = {"Off",  "1/2", "1/4.", "1/4", "1/4T",
                                            "1/8.", "1/8", "1/8T", "1/16"};
// Reverb type row: max 5, default 2 = "Hall". Unlike FX1 and the delay, the reverb is therefore on
// in a fresh program.
constexpr std::string_view kReverbTypes[] = {"Off",     "Room",    "Hall",
                                             "Plate",   "Chamber", "Cathedral"};

}  // namespace

// clang-format off
const std::array<ParamRowDef, kLayerBlockBase> kGlobalRows = {{
    // key         name                   label      kind   min     max   default items            unit
    {"vol",      "Volume",              "VOLUME",  kLin,  0,      1,    0.78f, kNoItems,        ""},
    {"poly",     "Voice Mode",          "MODE",    kList, 0,      2,    0,     kVoiceModes,     ""},
    {"glide",    "Glide",               "GLIDE",   kExp,  0.001f, 3,    0.001f, kNoItems,       "s"},
    {"bup",      "Bend Up",             "BEND+",   kInt,  0,      24,   2,     kNoItems,        "st"},
    {"bdn",      "Bend Down",           "BEND-",   kInt,  0,      24,   2,     kNoItems,        "st"},
    {"vcurve",   "Velocity Curve",      "VEL CRV", kList, 0,      3,    1,     kVelocityCurves, ""},
    {"double",   "Stereo Double",       "DOUBLE",  kLin,  0,      1,    0,     kNoItems,        "%"},
    {"drift",    "Analog Drift",        "DRIFT",   kLin,  0,      1,    0,     kNoItems,        "%"},
    {"vecon",    "Vector Mix",          "VECTOR",  kList, 0,      1,    0,     kOffOn,          ""},
    {"vecx",     "Vector X",            "VEC X",   kLin,  0,      1,    0.5f,  kNoItems,        "%"},
    {"vecy",     "Vector Y",            "VEC Y",   kLin,  0,      1,    0.5f,  kNoItems,        "%"},
    {"veclr",    "Vector LFO Rate",     "V RATE",  kExp,  0.02f,  8,    0.15f, kNoItems,        "Hz"},
    {"vecld",    "Vector LFO Depth",    "V DEPTH", kLin,  0,      1,    0,     kNoItems,        "%"},
    {"lfo1shp",  "LFO1 Shape",          "SHAPE",   kList, 0,      6,    0,     kLfoShapes,      ""},
    {"lfo1rate", "LFO1 Rate",           "RATE",    kExp,  0.05f,  30,   5.2f,  kNoItems,        "Hz"},
    {"lfo1dly",  "LFO1 Delay",          "DELAY",   kExp,  0.001f, 5,    0.35f, kNoItems,        "s"},
    {"lfo1pit",  "LFO1 > Pitch",        "PITCH",   kLin,  0,      100,  0,     kNoItems,        "ct"},
    {"lfo1mw",   "ModWheel > Vibrato",  "MW VIB",  kLin,  0,      100,  22,    kNoItems,        "ct"},
    {"lfo1flt",  "LFO1 > Filter",       "FILTER",  kLin,  0,      48,   0,     kNoItems,        "st"},
    {"lfo1amp",  "LFO1 > Amp",          "AMP",     kLin,  0,      1,    0,     kNoItems,        "%"},
    {"lfo2shp",  "LFO2 Shape",          "SHAPE",   kList, 0,      6,    1,     kLfoShapes,      ""},
    {"lfo2rate", "LFO2 Rate",           "RATE",    kExp,  0.02f,  30,   0.6f,  kNoItems,        "Hz"},
    {"lfo2pan",  "LFO2 > Pan",          "PAN",     kLin,  0,      1,    0,     kNoItems,        "%"},
    {"lfo2flt",  "LFO2 > Filter",       "FILTER",  kLin,  0,      48,   0,     kNoItems,        "st"},
    {"lfo2amp",  "LFO2 > Amp",          "AMP",     kLin,  0,      1,    0,     kNoItems,        "%"},
    {"mwflt",    "ModWheel > Filter",   "MW FLT",  kLin,  -48,    48,   0,     kNoItems,        "st"},
    {"atpit",    "Pressure > Vibrato",  "AT VIB",  kLin,  0,      100,  0,     kNoItems,        "ct"},
    {"atflt",    "Pressure > Filter",   "AT FLT",  kLin,  -48,    48,   0,     kNoItems,        "st"},
    {"atamp",    "Pressure > Amp",      "AT AMP",  kLin,  0,      1,    0,     kNoItems,        "%"},
    {"arpon",    "Arpeggiator",         "ARP",     kList, 0,      1,    0,     kOffOn,          ""},
    {"arpmode",  "Arp Mode",            "MODE",    kList, 0,      6,    0,     kArpModes,       ""},
    {"arprate",  "Arp Rate",            "RATE",    kList, 0,      6,    3,     kArpRates,       ""},
    {"arpoct",   "Arp Octaves",         "OCTAVES", kInt,  1,      4,    1,     kNoItems,        ""},
    {"arpgate",  "Arp Gate",            "GATE",    kLin,  0.05f,  1,    0.6f,  kNoItems,        "%"},
    {"arplatch", "Arp Latch",           "LATCH",   kList, 0,      1,    0,     kOffOn,          ""},
    {"arpswing", "Arp Swing",           "SWING",   kLin,  0,      0.5f, 0,     kNoItems,        "%"},
}};

// One layer block; the "on" default (0 here) is 1 for layer 1, set when the registry is built.
const std::array<ParamRowDef, kLayerBlockSize> kLayerRows = {{
    {"on",   "On",              "ON",       kList, 0,      1,     0,      kOffOn,        ""},
    {"km",   "Keymap",          "KEYMAP",   kInt,  0,      511,   0,      kNoItems,      ""},
    {"lev",  "Level",           "LEVEL",    kLin,  0,      1,     0.8f,   kNoItems,      "%"},
    {"pan",  "Pan",             "PAN",      kLin,  -1,     1,     0,      kNoItems,      ""},
    {"xp",   "Transpose",       "XPOSE",    kInt,  -36,    36,    0,      kNoItems,      "st"},
    {"fine", "Fine Tune",       "FINE",     kLin,  -100,   100,   0,      kNoItems,      "ct"},
    {"ts",   "Timbre Shift",    "TIMBRE",   kInt,  -24,    24,    0,      kNoItems,      "st"},
    {"klo",  "Key Low",         "KEY LO",   kInt,  0,      127,   0,      kNoItems,      "key"},
    {"khi",  "Key High",        "KEY HI",   kInt,  0,      127,   127,    kNoItems,      "key"},
    {"vlo",  "Velocity Low",    "VEL LO",   kInt,  1,      127,   1,      kNoItems,      ""},
    {"vhi",  "Velocity High",   "VEL HI",   kInt,  1,      127,   127,    kNoItems,      ""},
    {"vs",   "Velocity Sens",   "VEL",      kLin,  0,      1,     0.6f,   kNoItems,      "%"},
    {"st",   "Start Offset",    "START",    kLin,  0,      1,     0,      kNoItems,      "%"},
    {"dly",  "Layer Delay",     "DELAY",    kExp,  0.001f, 2,     0.001f, kNoItems,      "s"},
    {"ft",   "Filter Type",     "FILTER",   kList, 0,      5,     0,      kFilterTypes,  ""},
    {"cut",  "Cutoff",          "CUTOFF",   kExp,  20,     20000, 20000,  kNoItems,      "Hz"},
    {"res",  "Resonance",       "RESO",     kLin,  0,      1,     0.1f,   kNoItems,      "%"},
    {"fenv", "Filter Env",      "F.ENV",    kLin,  -60,    60,    0,      kNoItems,      "st"},
    {"fkey", "Filter Keytrack", "KEYTRK",   kLin,  0,      1,     0.5f,   kNoItems,      "%"},
    {"fvel", "Filter Velocity", "F.VEL",    kLin,  0,      48,    0,      kNoItems,      "st"},
    {"aa",   "Amp Attack",      "ATTACK",   kExp,  0.001f, 20,    0.002f, kNoItems,      "s"},
    {"ad",   "Amp Decay",       "DECAY",    kExp,  0.005f, 30,    2,      kNoItems,      "s"},
    {"as",   "Amp Sustain",     "SUSTAIN",  kLin,  0,      1,     1,      kNoItems,      "%"},
    {"ar",   "Amp Release",     "RELEASE",  kExp,  0.005f, 20,    0.35f,  kNoItems,      "s"},
    {"fa",   "Filter Attack",   "ATTACK",   kExp,  0.001f, 20,    0.002f, kNoItems,      "s"},
    {"fd",   "Filter Decay",    "DECAY",    kExp,  0.005f, 30,    0.6f,   kNoItems,      "s"},
    {"fs",   "Filter Sustain",  "SUSTAIN",  kLin,  0,      1,     0.5f,   kNoItems,      "%"},
    {"fr",   "Filter Release",  "RELEASE",  kExp,  0.005f, 20,    0.4f,   kNoItems,      "s"},
    {"src",  "Source",          "SOURCE",   kList, 0,      2,     0,      kLayerSources, ""},
    {"root", "WAV Root Key",    "ROOT",     kInt,  0,      127,   60,     kNoItems,      "key"},
    {"loop", "WAV Loop",        "LOOP",     kList, 0,      1,     0,      kOffOn,        ""},
    {"lps",  "WAV Loop Start",  "LOOP ST",  kLin,  0,      0.99f, 0.5f,   kNoItems,      "%"},
    {"lpe",  "WAV Loop End",    "LOOP END", kLin,  0.01f,  1,     1,      kNoItems,      "%"},
}};

// One synthesis block: the layer's synthesis voice, used when its Source is "Synth".
const std::array<ParamRowDef, kSynthBlockSize> kSynthRows = {{
    {"type",  "Type",               "TYPE",    kList, 0,      2,     0,      kSynthTypes,  ""},
    {"o1w",   "Osc1 Wave",          "OSC1",    kList, 0,      6,     0,      kOscWaves,    ""},
    {"o1pw",  "Osc1 PW / Detune",   "PW/DET",  kLin,  0,      1,     0.5f,   kNoItems,     "%"},
    {"o2w",   "Osc2 Wave",          "OSC2",    kList, 0,      6,     0,      kOscWaves,    ""},
    {"o2s",   "Osc2 Semi",          "SEMI",    kInt,  -24,    24,    0,      kNoItems,     "st"},
    {"o2d",   "Osc2 Detune",        "DETUNE",  kLin,  -50,    50,    7,      kNoItems,     "ct"},
    {"omix",  "Osc Mix",            "MIX",     kLin,  0,      1,     0.5f,   kNoItems,     "%"},
    {"sub",   "Sub Osc",            "SUB",     kLin,  0,      1,     0,      kNoItems,     "%"},
    {"noise", "Noise",              "NOISE",   kLin,  0,      1,     0,      kNoItems,     "%"},
    {"wa",    "Wave A",             "WAVE A",  kInt,  0,      127,   0,      kNoItems,     ""},
    {"wb",    "Wave B",             "WAVE B",  kInt,  0,      127,   1,      kNoItems,     ""},
    {"morph", "Morph",              "MORPH",   kLin,  0,      1,     0,      kNoItems,     "%"},
    {"menv",  "Morph Env",          "M.ENV",   kLin,  -1,     1,     0,      kNoItems,     "%"},
    {"mlfo",  "Morph LFO2",         "M.LFO",   kLin,  0,      1,     0,      kNoItems,     "%"},
    {"alg",   "FM Algorithm",       "ALGO",    kInt,  1,      8,     1,      kNoItems,     ""},
    {"r1",    "Op1 Ratio",          "RATIO 1", kInt,  0,      31,    1,      kNoItems,     ""},
    {"r2",    "Op2 Ratio",          "RATIO 2", kInt,  0,      31,    1,      kNoItems,     ""},
    {"r3",    "Op3 Ratio",          "RATIO 3", kInt,  0,      31,    1,      kNoItems,     ""},
    {"r4",    "Op4 Ratio",          "RATIO 4", kInt,  0,      31,    1,      kNoItems,     ""},
    {"m2",    "Op2 Level",          "LEVEL 2", kLin,  0,      1,     0.5f,   kNoItems,     "%"},
    {"m3",    "Op3 Level",          "LEVEL 3", kLin,  0,      1,     0,      kNoItems,     "%"},
    {"m4",    "Op4 Level",          "LEVEL 4", kLin,  0,      1,     0,      kNoItems,     "%"},
    {"fb",    "Op4 Feedback",       "FEEDBK",  kLin,  0,      1,     0,      kNoItems,     "%"},
    {"fmvel", "FM Velocity",        "FM VEL",  kLin,  0,      1,     0.5f,   kNoItems,     "%"},
    {"uni",   "Unison",             "UNISON",  kInt,  1,      7,     1,      kNoItems,     ""},
    {"udet",  "Unison Detune",      "U.DET",   kLin,  0,      1,     0.25f,  kNoItems,     "%"},
    {"usp",   "Unison Spread",      "SPREAD",  kLin,  0,      1,     0.7f,   kNoItems,     "%"},
    {"ft",    "Filter Type",        "FILTER",  kList, 0,      5,     2,      kFilterTypes, ""},
    {"cut",   "Cutoff",             "CUTOFF",  kExp,  20,     20000, 6000,   kNoItems,     "Hz"},
    {"res",   "Resonance",          "RESO",    kLin,  0,      1,     0.15f,  kNoItems,     "%"},
    {"fenv",  "Filter Env",         "F.ENV",   kLin,  -60,    60,    12,     kNoItems,     "st"},
    {"fkey",  "Filter Keytrack",    "KEYTRK",  kLin,  0,      1,     0.5f,   kNoItems,     "%"},
    {"fvel",  "Filter Velocity",    "F.VEL",   kLin,  0,      48,    6,      kNoItems,     "st"},
    {"drv",   "Drive",              "DRIVE",   kLin,  0,      1,     0,      kNoItems,     "%"},
    {"aa",    "Amp Attack",         "ATTACK",  kExp,  0.001f, 20,    0.003f, kNoItems,     "s"},
    {"ad",    "Amp Decay",          "DECAY",   kExp,  0.005f, 30,    1,      kNoItems,     "s"},
    {"as",    "Amp Sustain",        "SUSTAIN", kLin,  0,      1,     0.85f,  kNoItems,     "%"},
    {"ar",    "Amp Release",        "RELEASE", kExp,  0.005f, 20,    0.4f,   kNoItems,     "s"},
    {"fa",    "Filter/Mod Attack",  "ATTACK",  kExp,  0.001f, 20,    0.003f, kNoItems,     "s"},
    {"fd",    "Filter/Mod Decay",   "DECAY",   kExp,  0.005f, 30,    0.8f,   kNoItems,     "s"},
    {"fs",    "Filter/Mod Sustain", "SUSTAIN", kLin,  0,      1,     0.3f,   kNoItems,     "%"},
    {"fr",    "Filter/Mod Release", "RELEASE", kExp,  0.005f, 20,    0.4f,   kNoItems,     "s"},
}};

// The effect rows use whole keys with no layer prefix, in fixed groups: FX1 (5 rows), delay (6),
// reverb (5), EQ (4), then maximizer and stereo width, 22 in all. As a std::array, more
// initializers than kFxParamCount fail to compile, while fewer leave value-initialized rows with
// empty keys. Labels such as "TYPE", "MIX" and "DAMP" repeat across groups, so only the keys tell
// rows apart. Not every range is 0–1: delay feedback stops at 0.95, reverb predelay runs 0–0.2 s,
// and width runs 0–2 with default 1.1.
const std::array<ParamRowDef, kFxParamCount> kFxRows = {{
    {"fx1t",  "FX1 Type",           "TYPE",   kList, 0,     10,    0,     kFx1Types,    ""},
    {"fx1a",  "FX1 Rate/Drive",     "RATE",   kLin,  0,     1,     0.3f,  kNoItems,     "%"},
    {"fx1b",  "FX1 Depth/Tone",     "DEPTH",  kLin,  0,     1,     0.5f,  kNoItems,     "%"},
    {"fx1c",  "FX1 Feedback/Color", "COLOR",  kLin,  0,     1,     0.3f,  kNoItems,     "%"},
    {"fx1m",  "FX1 Mix",            "MIX",    kLin,  0,     1,     0.5f,  kNoItems,     "%"},
    {"fx2t",  "Delay Type",         "TYPE",   kList, 0,     4,     0,     kDelayTypes,  ""},
    {"fx2tm", "Delay Time",         "TIME",   kExp,  0.01f, 2,     0.35f, kNoItems,     "s"},
    {"fx2s",  "Delay Sync",         "SYNC",   kList, 0,     8,     0,     kDelaySyncs,  ""},
    {"fx2fb", "Delay Feedback",     "FEEDBK", kLin,  0,     0.95f, 0.35f, kNoItems,     "%"},
    {"fx2d",  "Delay Damp",         "DAMP",   kLin,  0,     1,     0.4f,  kNoItems,     "%"},
    {"fx2m",  "Delay Mix",          "MIX",    kLin,  0,     1,     0.25f, kNoItems,     "%"},
    {"rvt",   "Reverb Type",        "TYPE",   kList, 0,     5,     2,     kReverbTypes, ""},
    {"rvs",   "Reverb Size",        "SIZE",   kLin,  0,     1,     0.55f, kNoItems,     "%"},
    {"rvd",   "Reverb Damp",        "DAMP",   kLin,  0,     1,     0.4f,  kNoItems,     "%"},
    {"rvp",   "Reverb Predelay",    "PREDLY", kLin,  0,     0.2f,  0.02f, kNoItems,     "s"},
    {"rvm",   "Reverb Mix",         "MIX",    kLin,  0,     1,     0.22f, kNoItems,     "%"},
    {"eql",   "EQ Low",             "LOW",    kLin,  -12,   12,    0,     kNoItems,     "dB"},
    {"eqm",   "EQ Mid",             "MID",    kLin,  -12,   12,    0,     kNoItems,     "dB"},
    {"eqmf",  "EQ Mid Freq",        "MID F",  kExp,  200,   6000,  1200,  kNoItems,     "Hz"},
    {"eqh",   "EQ High",            "HIGH",   kLin,  -12,   12,    0,     kNoItems,     "dB"},
    {"max",   "Maximizer",          "MAXIM",  kLin,  0,     1,     0.2f,  kNoItems,     "%"},
    {"wid",   "Stereo Width",       "WIDTH",  kLin,  0,     2,     1.1f,  kNoItems,     "%"},
}};
// clang-format on

}  // namespace velkor
