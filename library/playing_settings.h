// How an instance is played beside its program: the microtuning (the Scala files' texts, so a
// project moves between machines) and MPE. Kept in the state chunk after the program.
#pragma once

#include <string>

namespace velkor {

inline constexpr int kMpeBendRangeDefault = 48;
inline constexpr int kMpeBendRangeMax = 96;
inline constexpr size_t kTuningTextLimit = size_t{64} << 10;  // per file

struct PlayingSettings {
  std::string tuningName;  // shown in the editor; empty with no tuning
  std::string tuningScl;   // the .scl text; empty: equal temperament
  std::string tuningKbm;   // the .kbm text; empty: the default mapping
  bool mpe = false;
  int mpeMembers = 15;     // member channels 2…members+1 of the lower zone
  int mpeBendRange = kMpeBendRangeDefault;  // semitones of a member channel's full bend

  bool operator==(const PlayingSettings&) const = default;
};

}  // namespace velkor
