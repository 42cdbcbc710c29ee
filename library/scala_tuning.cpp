// Scala scale and keyboard mapping files: reading and the key table.
#include "library/scala_tuning.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <optional>

namespace velkor {

namespace {

// These limits, −60 and 180 semitones above note 0, are the bounds tuningTable clamps each key's
// pitch to.
constexpr double kMinKeyCents = -6000.0;
constexpr double kMaxKeyCents = 18000.0;
constexpr double kMaxPitchCents = 1.0e6;  // beyond any musical scale; keeps the sums finite

// The file's lines that are not comments ("!" first), with their line numbers, "\r" removed.
struct Line {
  int number = 0;
  std::string_view text;
};

// The count includes comment lines, so an error names the real file line. Only a "!" in the first
// column marks a comment. Blank lines are kept, and a final newline adds no empty line.
std::vector<Line> contentLines(std::string_view text) {
  std::vector<Line> lines;
  int number = 0;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    ++number;
    while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!line.empty() && line.front() == '!') continue;
    lines.push_back({number, line});
  }
  return lines;
}

// For example, "  7/4  ratio" gives "7/4". A blank line gives an empty view.
std::string_view firstToken(std::string_view line) {
  const size_t start = line.find_first_not_of(" \t");
  if (start == std::string_view::npos) return {};
  line.remove_prefix(start);
  return line.substr(0, line.find_first_of(" \t"));
}

// The whole token must parse. from_chars rejects an empty token, a leading "+" and an out-of-range
// value.
std::optional<int64_t> wholeNumber(std::string_view token) {
  int64_t value = 0;
  const auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), value);
  if (ec != std::errc() || end != token.data() + token.size()) return std::nullopt;
  return value;
}

std::optional<double> decimal(std::string_view token) {
  // One leading "+" is removed because from_chars does not accept it. A token of just "+" then
  // fails as empty.
  if (!token.empty() && token.front() == '+') token.remove_prefix(1);
  double value = 0.0;
  const auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), value);
  if (ec != std::errc() || end != token.data() + token.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

// "line N: " and the parts, appended one by one.
std::string lineError(int number, std::initializer_list<std::string_view> parts) {
  std::string text = "line ";
  text.append(std::to_string(number)).append(": ");
  for (std::string_view part : parts) text.append(part);
  return text;
}

// One pitch line: cents when the value has a dot, else a ratio n/d or a whole number n.
std::optional<double> pitchCents(std::string_view token, std::string& error, int number) {
  if (token.empty()) {
    error = lineError(number, {"a pitch is missing"});
    return std::nullopt;
  }
  // A dot anywhere means cents, so a token such as "3/2." goes to decimal and fails.
  if (token.find('.') != std::string_view::npos) {
    const std::optional<double> cents = decimal(token);
    if (!cents || std::fabs(*cents) > kMaxPitchCents) {
      error = lineError(number, {"\"", token, "\" is not a pitch in cents"});
      return std::nullopt;
    }
    return *cents;
  }
  // With no slash, substr(0, npos) is the whole token and the denominator is 1.
  const size_t slash = token.find('/');
  const std::optional<int64_t> n = wholeNumber(token.substr(0, slash));
  const std::optional<int64_t> d = slash == std::string_view::npos ? std::optional<int64_t>(1)
                                                                    : wholeNumber(token.substr(slash + 1));
  if (!n || !d || *n <= 0 || *d <= 0) {
    error = lineError(number, {"\"", token, "\" is not a positive ratio"});
    return std::nullopt;
  }
  // For example, "3/2" gives 1200·log2(1.5) ≈ 701.955 cents and "2" gives 1200. The largest int64
  // ratio stays near 75,600 cents, so the result is always finite.
  return 1200.0 * std::log2(static_cast<double>(*n) / static_cast<double>(*d));
}

// A mapping line's whole number within [low, high].
std::optional<int> boundedInt(const Line& line, int low, int high, const char* what, std::string& error) {
  const std::optional<int64_t> value = wholeNumber(firstToken(line.text));
  // Both bounds are inclusive.
  if (!value || *value < low || *value > high) {
    error = lineError(line.number, {what, " must be a whole number from ", std::to_string(low), " to ",
                                    std::to_string(high)});
    return std::nullopt;
  }
  return static_cast<int>(*value);
}

// Both functions round toward negative infinity. floorDiv(−1, 12) is −1 rather than 0, and
// floorMod(−1, 12) is 11.
int64_t floorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0); }
int64_t floorMod(int64_t a, int64_t b) { return a - floorDiv(a, b) * b; }

// The degree a key plays under the mapping, or nothing when it is unmapped.
std::optional<int64_t> keyDegree(const KeyboardMapping& mapping, int count, int key) {
  const int64_t distance = key - mapping.middleKey;
  // With mapSize 0, each key plays the degree at its distance from the middle key.
  if (mapping.mapSize == 0) return distance;
  const int64_t repeat = floorDiv(distance, mapping.mapSize);
  // For example, with mapSize 12, middle key 60 and key 47, the distance is −13. That gives repeat
  // −2 and index 11, so the degree is −2·octave + degrees[11].
  const auto index = static_cast<size_t>(floorMod(distance, mapping.mapSize));
  if (index >= mapping.degrees.size()) return std::nullopt;
  const int entry = mapping.degrees[index];
  if (entry < 0) return std::nullopt;
  const int octave = mapping.octaveDegree > 0 ? mapping.octaveDegree : count;
  return repeat * octave + entry;
}

// The scale must not be empty, because floorMod by zero would divide by zero; tuningTable checks
// this first. Degree 0 is 0 cents, degree k < N is cents[k−1], and degree N is one period. For
// example, degree −1 in 12-tone equal temperament gives −1200 + cents[10] = −100.
double degreeCents(const ScalaScale& scale, int64_t degree) {
  const auto count = static_cast<int64_t>(scale.cents.size());
  const int64_t step = floorMod(degree, count);
  const double period = scale.cents.back();
  return static_cast<double>(floorDiv(degree, count)) * period + (step == 0 ? 0.0 : scale.cents[static_cast<size_t>(step - 1)]);
}

}  // namespace

bool parseScalaScale(std::string_view text, ScalaScale& scale, std::string& error) {
  const std::vector<Line> lines = contentLines(text);
  // The description is the first non-comment line and may be empty.
  if (lines.size() < 2) {
    error = "the scale needs a description line and a pitch count";
    return false;
  }
  ScalaScale read;
  read.description = std::string(lines[0].text);
  const std::optional<int64_t> count = wholeNumber(firstToken(lines[1].text));
  if (!count || *count < 1 || *count > kScalaMaxPitches) {
    error = lineError(lines[1].number, {"the pitch count must be a whole number from 1 to ",
                                        std::to_string(kScalaMaxPitches)});
    return false;
  }
  if (lines.size() < static_cast<size_t>(*count) + 2) {
    error = "the scale has " + std::to_string(lines.size() - 2) + " of its " + std::to_string(*count) + " pitches";
    return false;
  }
  // Blank lines are not skipped here, so a blank line among the pitches fails as "a pitch is
  // missing". Lines after the last pitch are ignored.
  for (int64_t i = 0; i < *count; ++i) {
    const Line& line = lines[static_cast<size_t>(i + 2)];
    const std::optional<double> cents = pitchCents(firstToken(line.text), error, line.number);
    if (!cents) return false;
    read.cents.push_back(*cents);
  }
  // Only the period is checked. Earlier pitches may be negative or out of order.
  if (!(read.cents.back() > 0.0)) {
    error = lineError(lines[static_cast<size_t>(*count + 1)].number, {"the last pitch (the period) must be above 1/1"});
    return false;
  }
  // scale is replaced only once every check has passed.
  scale = std::move(read);
  return true;
}

bool parseKeyboardMapping(std::string_view text, KeyboardMapping& mapping, std::string& error) {
  const std::vector<Line> lines = contentLines(text);
  // Blank lines between the fields are not fields.
  std::vector<Line> fields;
  // Unlike the scale, the mapping drops blank lines, so a field's number is its index among the
  // non-blank lines.
  for (const Line& line : lines) {
    if (!firstToken(line.text).empty()) fields.push_back(line);
  }
  if (fields.size() < 7) {
    error = "the mapping needs seven lines: size, first key, last key, middle key, reference key, reference "
            "frequency and octave degree";
    return false;
  }
  KeyboardMapping read;
  const std::optional<int> size = boundedInt(fields[0], 0, kScalaMaxMapSize, "the map size", error);
  if (!size) return false;
  read.mapSize = *size;
  const auto key = [&](size_t index, const char* what, int& out) {
    const std::optional<int> value = boundedInt(fields[index], 0, 127, what, error);
    if (value) out = *value;
    return value.has_value();
  };
  // The || chain stops at the first bad key, whose message boundedInt has already put in error.
  // firstKey is not required to be ≤ lastKey.
  if (!key(1, "the first key", read.firstKey) || !key(2, "the last key", read.lastKey) ||
      !key(3, "the middle key", read.middleKey) || !key(4, "the reference key", read.referenceKey)) {
    return false;
  }
  const std::optional<double> hz = decimal(firstToken(fields[5].text));
  if (!hz || !(*hz > 0.0) || *hz > 1.0e6) {
    error = lineError(fields[5].number, {"the reference frequency must be a number of Hz above 0"});
    return false;
  }
  read.referenceHz = *hz;
  const std::optional<int> octave = boundedInt(fields[6], 0, kScalaMaxPitches * 4, "the octave degree", error);
  if (!octave) return false;
  read.octaveDegree = *octave;
  if (fields.size() < static_cast<size_t>(read.mapSize) + 7) {
    error = "the mapping has " + std::to_string(fields.size() - 7) + " of its " + std::to_string(read.mapSize) +
            " keys";
    return false;
  }
  for (int i = 0; i < read.mapSize; ++i) {
    const Line& line = fields[static_cast<size_t>(i + 7)];
    const std::string_view token = firstToken(line.text);
    if (token == "x" || token == "X") {
      read.degrees.push_back(-1);
      continue;
    }
    // Degrees are not checked against any scale size, because the mapping is read on its own.
    // degreeCents wraps larger degrees into later periods.
    const std::optional<int> degree = boundedInt(line, 0, kScalaMaxPitches * 4, "a mapped degree", error);
    if (!degree) return false;
    read.degrees.push_back(*degree);
  }
  mapping = std::move(read);
  return true;
}

TuningTable equalTemperedTable() {
  TuningTable table;
  for (int key = 0; key < 128; ++key) {
    table.cents[static_cast<size_t>(key)] = key * 100.0;
    table.mapped[static_cast<size_t>(key)] = true;
  }
  return table;
}

TuningTable tuningTable(const ScalaScale& scale, const KeyboardMapping& mapping) {
  // Starting from equal temperament means keys outside firstKey…lastKey keep key·100 cents and
  // stay mapped. If firstKey > lastKey, no key changes.
  TuningTable table = equalTemperedTable();
  table.equalTempered = false;
  const int count = static_cast<int>(scale.cents.size());
  // An empty scale returns a table that still has equalTempered set to true.
  if (count == 0) return equalTemperedTable();
  // The reference frequency belongs to the reference key's degree; an unmapped reference key
  // counts as the degree at its distance from the middle key.
  const std::optional<int64_t> referenceDegree = keyDegree(mapping, count, mapping.referenceKey);
  const double referenceCents =
      degreeCents(scale, referenceDegree ? *referenceDegree : mapping.referenceKey - mapping.middleKey);
  constexpr double kNoteZeroHz = 8.17579891564;
  // For example, the default 261.6256 Hz is 1200·log2(32) = 6000 cents. With reference key 60 at
  // degree 0, key 67 in 12-tone equal temperament gets 6000 + 700 − 0 = 6700.
  const double referenceAboveNoteZero = 1200.0 * std::log2(mapping.referenceHz / kNoteZeroHz);
  for (int key = mapping.firstKey; key <= mapping.lastKey; ++key) {
    const std::optional<int64_t> degree = keyDegree(mapping, count, key);
    auto& cents = table.cents[static_cast<size_t>(key)];
    // An unmapped key keeps its equal-tempered cents and is only marked as not sounding.
    if (!degree) {
      table.mapped[static_cast<size_t>(key)] = false;
      continue;
    }
    cents = std::clamp(referenceAboveNoteZero + degreeCents(scale, *degree) - referenceCents, kMinKeyCents,
                       kMaxKeyCents);
  }
  return table;
}

bool tuningFromTexts(std::string_view scl, std::string_view kbm, TuningTable& table, std::string& error,
                     std::string* description) {
  ScalaScale scale;
  if (!parseScalaScale(scl, scale, error)) {
    error = "Scale file: " + error;
    return false;
  }
  KeyboardMapping mapping;
  // An empty kbm text leaves mapping at its defaults. error, already set by the parser, gets the
  // file name put in front of it.
  if (!kbm.empty() && !parseKeyboardMapping(kbm, mapping, error)) {
    error = "Mapping file: " + error;
    return false;
  }
  table = tuningTable(scale, mapping);
  if (description != nullptr) *description = scale.description;
  return true;
}

}  // namespace velkor
