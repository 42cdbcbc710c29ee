// A program as a record (658 normalized parameter values, name, category, attached WAV files)
// and the key=value text in which programs are written and read: presets, user program
// files, factory strings and the plug-in state all use it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "params/param_rows.h"

namespace velkor {

struct WavSample;  // a loaded WAV file, owned by the process-wide WAV cache

inline constexpr int kCategoryCount = 19;
inline constexpr std::array<std::string_view, kCategoryCount> kCategoryNames = {
    "Piano",   "E.Piano", "Keys",          "Organ", "Strings", "Orchestral",    "Brass",
    "Reed",    "Woodwind", "Guitar",       "Bass",  "Mallet & Bell", "Pad",     "Synth",
    "Lead",    "Choir & Voice", "Percussion", "FX",  "Arpeggio"};

// A plain value. Copying copies every string (and so may allocate); moving or swapping two
// records does not allocate.
struct ProgramRecord {
  std::array<float, kParamCount> values{};  // normalized, in row order
  std::string name;                         // UTF-8
  int32_t category = 0;                     // index into kCategoryNames
  std::array<std::string, kLayerCount> wavPaths;                 // empty when none
  std::array<const WavSample*, kLayerCount> wavHandles{};        // non-owning, may be null
};

using KeyValueList = std::vector<std::pair<std::string, std::string>>;

// Program names are kept to this many bytes wherever one enters (files, state chunks, typed
// names), so a huge name can neither bloat a state chunk past its limit nor a file name.
inline constexpr size_t kProgramNameMaxBytes = 255;

// name cut to kProgramNameMaxBytes at a UTF-8 character boundary.
std::string cappedProgramName(std::string_view name);

// A copy of program whose name and WAV paths hold no line break (each CR or LF becomes a
// space), so that writing it as key=value lines cannot add lines of its own.
ProgramRecord withSingleLineStrings(const ProgramRecord& program);

// Every row at its default, name "Init", category 12 ("Pad"), no WAV.
void initProgram(ProgramRecord& program);

// Splits text into key=value pairs at each separator; trailing CR and spaces are stripped from
// each segment, segments without "=" are dropped.
KeyValueList splitKeyValues(std::string_view text, char separator);

// "name=" and "cat=" lines (only without a prefix), then all 658 rows as prefix+key=%.6g real
// value, then one prefix+"lNwav=" line per attached WAV; every line ends in "\n".
std::string programToText(const ProgramRecord& program, std::string_view prefix);

// Applies the pairs of text whose key starts with prefix (not resetting the program first),
// including the legacy "s…" synthesis layer. Never fails: unknown keys are skipped, values are
// clamped into their rows' ranges.
void programFromText(ProgramRecord& program, std::string_view text, std::string_view prefix);

// What the program list needs from a program text, read line by line without parsing rows.
struct ProgramSummary {
  bool hasName = false;
  std::string name;        // the last "name=" value, cut by cappedProgramName
  bool hasCategory = false;
  int32_t category = 0;    // the last "cat=" value, not clamped
  int activeLayers = 0;    // as countActiveLayers
  size_t longestWavPath = 0;  // no shorter than any "lNwav=" value programFromText would keep
};
ProgramSummary summarizeProgramText(std::string_view text);

// Layers switched on in a program text: pairs "l1on"…"l8on" and "son" with a value ≥ 0.5.
int countActiveLayers(std::string_view text);

// Sets a row by key from a real value; unknown keys change nothing.
void setByKey(ProgramRecord& program, std::string_view key, float realValue);

}  // namespace velkor
