// Program records and their key=value text.
#include "library/program_record.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>

#include "library/wav_import.h"
#include "params/number_text.h"
#include "params/param_registry.h"

namespace velkor {
namespace {

// Factory strings are one line of ";"-separated pairs; files and the state use lines, and then
// ";" is an ordinary value character.
char separatorOf(std::string_view text) {
  // A single newline anywhere makes the whole text line-separated. So "name=A;cat=3" splits at
  // each ";", while "name=A;B\n" keeps "A;B" as one name.
  return text.find('\n') != std::string_view::npos ? '\n' : ';';
}

// "l1wav" … "l8wav" → layer index 0…7, anything else → −1.
int wavKeyLayer(std::string_view key) {
  // The size test comes first, so key[1] and substr(2) are always in range. The returned index is
  // 0-based, while layerKey below takes the 1-based number.
  if (key.size() != 5 || key[0] != 'l' || key.substr(2) != "wav") return -1;
  if (key[1] < '1' || key[1] > '8') return -1;
  return key[1] - '1';
}

// layerNumber is 1-based and written as one character, so only 0…9 give a digit. For example,
// layerKey(3, "on") gives "l3on".
std::string layerKey(int layerNumber, std::string_view suffix) {
  std::string key = "l";
  key += static_cast<char>('0' + layerNumber);
  key += suffix;
  return key;
}

struct LegacyEntry {
  std::string name;
  float value;
};

// Texts from an earlier version describe one extra synthesis layer with "s"-prefixed keys.
// It moves onto the first layer that is off (layer 8 when all are on).
void applyLegacySynthLayer(ProgramRecord& program, const std::vector<LegacyEntry>& entries) {
  const LegacyEntry* on = nullptr;
  for (const LegacyEntry& entry : entries) {
    if (entry.name == "on") on = &entry;  // a later pair overrides an earlier one
  }
  // The negated comparison also rejects a NaN value. With no "on" entry, or one below 0.5, every
  // other legacy entry is dropped and the program is left unchanged.
  if (on == nullptr || !(on->value >= 0.5f)) return;

  const ParamRegistry& registry = ParamRegistry::instance();
  // target is a 1-based layer number. Starting at kLayerCount picks the last layer when no layer
  // is found off.
  int target = kLayerCount;
  for (int layer = 0; layer < kLayerCount; ++layer) {
    const int row = layerRow(layer, kLayerOn);
    // This reads program.values as already changed by the current text, because this function runs
    // after all pairs have been applied.
    if (registry.fromNormalized(row, program.values[row]) < 0.5f) {
      target = layer + 1;
      break;
    }
  }

  // These defaults are set before the entries are copied, so a legacy "xp", "vs", "lev", "pan",
  // "klo", "khi" or "fine" entry overrides its default.
  setByKey(program, layerKey(target, "on"), 1.0f);
  setByKey(program, layerKey(target, "src"), 2.0f);  // Synth
  setByKey(program, layerKey(target, "lev"), 0.6f);
  setByKey(program, layerKey(target, "vs"), 0.5f);
  setByKey(program, layerKey(target, "klo"), 0.0f);
  setByKey(program, layerKey(target, "khi"), 127.0f);
  setByKey(program, layerKey(target, "xp"), 0.0f);
  setByKey(program, layerKey(target, "fine"), 0.0f);
  setByKey(program, layerKey(target, "pan"), 0.0f);

  // These few belonged to the layer itself; everything else is a synthesis setting.
  static constexpr std::string_view kLayerNames[] = {"xp", "vs", "lev", "pan", "klo", "khi",
                                                     "fine"};
  // Layer names map to plain layer keys, for example "xp" → "l3xp". Any other name gets its "s"
  // back, for example "cut" → "l3scut". setByKey ignores any resulting key the registry does not
  // know.
  for (const LegacyEntry& entry : entries) {
    if (entry.name == "on") continue;
    const bool isLayerName =
        std::find(std::begin(kLayerNames), std::end(kLayerNames), entry.name) !=
        std::end(kLayerNames);
    std::string suffix = isLayerName ? "" : "s";
    suffix += entry.name;
    setByKey(program, layerKey(target, suffix), entry.value);
  }
}

}  // namespace

// cut starts at the first byte past the limit and steps back while that byte is a UTF-8
// continuation byte (10xxxxxx). For example, 254 ASCII bytes followed by a 2-byte character:
// name[255] is a continuation byte, so cut becomes 254 and the result is 254 bytes long.
std::string cappedProgramName(std::string_view name) {
  if (name.size() <= kProgramNameMaxBytes) return std::string(name);
  size_t cut = kProgramNameMaxBytes;
  while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
  return std::string(name.substr(0, cut));
}

void initProgram(ProgramRecord& program) {
  const ParamRegistry& registry = ParamRegistry::instance();
  for (int r = 0; r < kParamCount; ++r) program.values[r] = registry.defaultNormalized(r);
  program.name = "Init";
  program.category = 12;  // "Pad"
  for (std::string& path : program.wavPaths) path.clear();
  // The handles are non-owning, so clearing them releases nothing.
  program.wavHandles.fill(nullptr);
}

// Only trailing CR and spaces are stripped, so leading spaces stay in the key. The split is at the
// first "=", so a value may contain "=". For example, "a=1;;b" yields just ("a", "1"): the empty
// segment and "b" have no "=".
KeyValueList splitKeyValues(std::string_view text, char separator) {
  KeyValueList pairs;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(separator, start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view segment = text.substr(start, end - start);
    // When end is text.size(), start goes one past the end and the loop stops, so a trailing
    // separator adds no empty segment.
    start = end + 1;
    while (!segment.empty() && (segment.back() == '\r' || segment.back() == ' ')) {
      segment.remove_suffix(1);
    }
    const size_t equals = segment.find('=');
    if (equals == std::string_view::npos) continue;
    pairs.emplace_back(std::string(segment.substr(0, equals)),
                       std::string(segment.substr(equals + 1)));
  }
  return pairs;
}

std::string programToText(const ProgramRecord& program, std::string_view prefix) {
  const ParamRegistry& registry = ParamRegistry::instance();
  std::string text;
  text.reserve(16 * (kParamCount + 2));
  // A prefixed text carries only rows and WAV lines. programFromText likewise reads "name" and
  // "cat" only when there is no prefix.
  if (prefix.empty()) {
    text.append("name=").append(program.name).append("\n");
    text.append("cat=").append(std::to_string(program.category)).append("\n");
  }
  char number[32];
  for (int r = 0; r < kParamCount; ++r) {
    const double value = registry.fromNormalized(r, program.values[r]);
    // Real values keep six significant digits, so 0.1234567 is written as "0.123457" and reads
    // back at that precision.
    std::snprintf(number, sizeof number, "%.6g", value);
    text.append(prefix).append(registry.info(r).key).append("=").append(number).append("\n");
  }
  for (int layer = 0; layer < kLayerCount; ++layer) {
    if (program.wavPaths[layer].empty()) continue;
    // layerKey gets the 1-based number, which wavKeyLayer turns back into this 0-based index. The
    // path is appended as is, with no escaping.
    text.append(prefix).append(layerKey(layer + 1, "wav")).append("=");
    text.append(program.wavPaths[layer]).append("\n");
  }
  return text;
}

void programFromText(ProgramRecord& program, std::string_view text, std::string_view prefix) {
  const ParamRegistry& registry = ParamRegistry::instance();
  std::vector<LegacyEntry> legacy;
  int nextRow = 0;  // keys usually come in row order
  // One separator is chosen for the whole text, using the same rule as separatorOf.
  for (const auto& [fullKey, value] : splitKeyValues(text, separatorOf(text))) {
    std::string_view key = fullKey;
    // With a prefix, "pname" is stripped to "name" but is then looked up like any other key, not
    // taken as the program name.
    if (!prefix.empty()) {
      if (!key.starts_with(prefix)) continue;
      key.remove_prefix(prefix.size());
    } else if (key == "name") {
      program.name = cappedProgramName(value);
      continue;
    } else if (key == "cat") {
      program.category = std::clamp(readInt(value), 0, kCategoryCount - 1);
      continue;
    }

    // WAV keys are tested before the registry lookup.
    if (const int layer = wavKeyLayer(key); layer >= 0) {
      program.wavPaths[layer] = value;
      // Through the WAV cache; a file that does not load leaves the path with a null handle.
      program.wavHandles[layer] = loadWav(program.wavPaths[layer]);
      continue;
    }

    // nextRow is only a starting hint for indexOfKey. After each match it moves just past the
    // matched row.
    const int row = registry.indexOfKey(key, nextRow);
    if (row >= 0) {
      nextRow = row + 1;
      program.values[row] = registry.toNormalized(row, readFloat(value));
    } else if (key.size() >= 2 && key[0] == 's') {
      legacy.push_back({std::string(key.substr(1)), readFloat(value)});
    }
  }
  // This runs once, after every pair, and even when legacy is empty; it then returns at once
  // because there is no "on" entry.
  applyLegacySynthLayer(program, legacy);
}

ProgramSummary summarizeProgramText(std::string_view text) {
  ProgramSummary summary;
  const char separator = separatorOf(text);
  // The segments splitKeyValues would give, but only those whose key can matter are looked at,
  // by their first bytes: a list of 10,000 files reads every segment of every file.
  const char* const end = text.data() + text.size();
  for (const char* line = text.data(); line < end;) {
    const auto* found = static_cast<const char*>(std::memchr(line, separator, static_cast<size_t>(end - line)));
    const char* const lineEnd = found != nullptr ? found : end;
    std::string_view segment(line, static_cast<size_t>(lineEnd - line));
    line = lineEnd + 1;
    if (segment.empty()) continue;
    const char first = segment[0];
    // The cheap first-byte filter runs before trimming, so most segments are skipped untouched.
    if (first != 'n' && first != 'c' && first != 's' && first != 'l') continue;
    while (!segment.empty() && (segment.back() == '\r' || segment.back() == ' ')) {
      segment.remove_suffix(1);
    }
    const auto valueAfter = [&](std::string_view keyAndEquals) -> std::optional<std::string_view> {
      if (!segment.starts_with(keyAndEquals)) return std::nullopt;
      return segment.substr(keyAndEquals.size());
    };
    // This matches "l", a digit 1…8 and then a prefix, without the exact-key test of wavKeyLayer.
    // A repeated "l1on" line is counted each time it appears.
    if (first == 'l' && segment.size() >= 2 && segment[1] >= '1' && segment[1] <= '8') {
      const std::string_view rest = segment.substr(2);
      if (rest.starts_with("on=")) {
        if (readFloat(rest.substr(3)) >= 0.5f) ++summary.activeLayers;
      } else if (rest.starts_with("wav=")) {
        // rest.size() − 4 is the trimmed value length after "wav=", which is the same trimming
        // splitKeyValues applies.
        summary.longestWavPath = std::max(summary.longestWavPath, rest.size() - 4);
      }
    } else if (const auto name = valueAfter("name=")) {
      summary.hasName = true;
      summary.name = cappedProgramName(*name);
    } else if (const auto category = valueAfter("cat=")) {
      summary.hasCategory = true;
      summary.category = readInt(*category);
    } else if (const auto synth = valueAfter("son=")) {
      if (readFloat(*synth) >= 0.5f) ++summary.activeLayers;
    }
  }
  return summary;
}

// The whole summary is built, and only its count is kept.
int countActiveLayers(std::string_view text) { return summarizeProgramText(text).activeLayers; }

void setByKey(ProgramRecord& program, std::string_view key, float realValue) {
  const ParamRegistry& registry = ParamRegistry::instance();
  const int row = registry.indexOfKey(key);
  if (row >= 0) program.values[row] = registry.toNormalized(row, realValue);
}

namespace {

// Each CR or LF becomes one space, so "a\r\nb" becomes "a  b" and the byte count does not change.
std::string singleLine(std::string text) {
  for (char& c : text) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return text;
}

}  // namespace

ProgramRecord withSingleLineStrings(const ProgramRecord& program) {
  ProgramRecord copy = program;
  // The name is capped first, and singleLine keeps its byte count.
  copy.name = singleLine(cappedProgramName(copy.name));
  for (std::string& path : copy.wavPaths) path = singleLine(std::move(path));
  return copy;
}

}  // namespace velkor
