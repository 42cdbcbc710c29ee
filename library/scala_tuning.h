// Microtuning from Scala files: a scale (.scl: description, pitch count, pitches in cents or as
// ratios, the last one the period) and a keyboard mapping (.kbm: which scale degree each MIDI
// key plays and the frequency of a reference key), turned into the pitch of every key.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace velkor {

inline constexpr int kScalaMaxPitches = 1024;
inline constexpr int kScalaMaxMapSize = 1024;

struct ScalaScale {
  std::string description;
  std::vector<double> cents;  // degrees 1…N above 1/1; the last is the period (above 0)
};

struct KeyboardMapping {
  int mapSize = 0;           // 0: every key the next degree
  int firstKey = 0;          // keys outside first…last keep their equal-tempered pitch
  int lastKey = 127;
  int middleKey = 60;        // plays degree 0
  int referenceKey = 60;
  double referenceHz = 261.625565300598623;  // middle C of equal temperament at A = 440 Hz
  int octaveDegree = 0;      // degrees per repeat of the mapping; 0: the scale's size
  std::vector<int> degrees;  // mapSize entries, −1 for an unmapped key ("x")
};

// The pitch of every MIDI key as cents above note 0 (8.1758 Hz), and whether it sounds.
struct TuningTable {
  bool equalTempered = true;  // every key at key · 100 cents: no tuning in force
  std::array<double, 128> cents{};
  std::array<bool, 128> mapped{};
};

// Parse the file texts. False with error set to a sentence naming the line for text that is
// not a valid file; the output is then untouched.
bool parseScalaScale(std::string_view text, ScalaScale& scale, std::string& error);
bool parseKeyboardMapping(std::string_view text, KeyboardMapping& mapping, std::string& error);

// Equal temperament: every key mapped at key · 100 cents.
TuningTable equalTemperedTable();

// The keys' pitches from a scale and a mapping. Pitches are limited to −60…180 semitones above
// note 0.
TuningTable tuningTable(const ScalaScale& scale, const KeyboardMapping& mapping);

// Both texts parsed and made a table (an empty kbm text is the default mapping: middle C plays
// degree 0 at 261.63 Hz). False with error naming the file and line.
bool tuningFromTexts(std::string_view scl, std::string_view kbm, TuningTable& table, std::string& error,
                     std::string* description = nullptr);

}  // namespace velkor
