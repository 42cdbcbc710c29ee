// The parameter registry: the fixed, ordered table of the 658 sound parameters every program
// has, and the conversions between a row's real values and the normalized values (0–1) that
// programs store and hosts automate. Built once on first use, immutable afterwards.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "params/param_rows.h"

namespace velkor {

enum class ParamKind : int32_t {
  Linear = 0,       // continuous, normalized linearly between min and max
  Exponential = 1,  // continuous, normalized on a log scale between min and max (min > 0)
  Integer = 2,      // whole numbers min…max
  List = 3,         // index into items, 0…item count − 1
};

struct ParamInfo {
  std::string key;    // text key of the preset format, e.g. "l3cut"
  std::string name;   // host display name, e.g. "Layer 3 Cutoff"
  std::string label;  // short editor label, e.g. "CUTOFF"
  ParamKind kind = ParamKind::Linear;
  float min = 0.0f;
  float max = 1.0f;
  float defaultValue = 0.0f;       // real value of a fresh program
  std::vector<std::string> items;  // List rows only, in value order
  std::string unit;                // "", "%", "s", "Hz", "st", "ct", "dB" or "key"
};

class ParamRegistry {
 public:
  // The one registry of the process; built on the first call (thread-safe).
  static const ParamRegistry& instance();

  int count() const { return kParamCount; }

  // Row index 0…657. An index outside the table yields an empty Linear 0…1 row.
  const ParamInfo& info(int index) const;

  // Real value → normalized [0, 1]; the value is clamped into the row's range first.
  float toNormalized(int index, float value) const;
  // Normalized → real value; Integer and List rows round half up. Audio-thread safe:
  // no lock, no allocation. Rows outside the table give 0.
  float fromNormalized(int index, float normalized) const;
  // max − min for Integer and List rows, 0 for continuous rows (and rows outside the table).
  int stepCount(int index) const;
  // Row of an exact, case-sensitive key, or −1.
  int indexOfKey(std::string_view key) const;
  // The same, trying row hint first: program texts list their keys in row order, so a parser
  // that passes the row after the last one found skips the map for almost every key.
  int indexOfKey(std::string_view key, int hint) const {
    if (hint >= 0 && hint < kParamCount && rows_[static_cast<size_t>(hint)].key == key) return hint;
    return indexOfKey(key);
  }
  // toNormalized of the row's default: the value of a fresh program.
  float defaultNormalized(int index) const;

  ParamRegistry(const ParamRegistry&) = delete;
  ParamRegistry& operator=(const ParamRegistry&) = delete;

 private:
  ParamRegistry();

  std::vector<ParamInfo> rows_;
  mutable std::once_flag keyMapOnce_;
  mutable std::map<std::string, int, std::less<>> keyMap_;
};

}  // namespace velkor
