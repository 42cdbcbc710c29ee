// Display text and typed-value parsing, chosen by each row's kind and unit.
#include "params/param_display.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "params/number_text.h"
#include "params/param_registry.h"

namespace velkor {
namespace {

// Indexed by note number modulo 12; displayText names key rows with it, and readNoteName reads the
// same spellings back.
constexpr const char* kNoteNames[12] = {"C",  "C#", "D",  "D#", "E",  "F",
                                        "F#", "G",  "G#", "A",  "A#", "B"};

// Semitones above C of the note letters A…G.
constexpr int kLetterSemitones[7] = {9, 11, 0, 2, 4, 5, 7};

// Drops white space at both ends. The unsigned char cast keeps isspace defined for bytes above
// 127. Text that is all spaces becomes empty.
std::string_view trimmed(std::string_view t) {
  while (!t.empty() && std::isspace(static_cast<unsigned char>(t.front()))) t.remove_prefix(1);
  while (!t.empty() && std::isspace(static_cast<unsigned char>(t.back()))) t.remove_suffix(1);
  return t;
}

// Case-insensitive equality of two texts of the same length. List item names and typed unit
// suffixes are matched through it.
bool sameLetters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

// A finite number at the start of t; rest receives what follows it.
bool readLeadingNumber(std::string_view t, float& number, std::string_view& rest) {
  // strtod needs a terminated string, and a string_view need not be one, so the text is copied
  // first.
  const std::string terminated(t);
  char* end = nullptr;
  const double value = std::strtod(terminated.c_str(), &end);
  const size_t used = static_cast<size_t>(end - terminated.c_str());
  // Fails when no character was read, or the value is infinite, NaN or larger than 1e30 in
  // magnitude, so the float cast below stays finite.
  if (used == 0 || !std::isfinite(value) || std::fabs(value) > 1e30) return false;
  number = static_cast<float>(value);
  rest = trimmed(t.substr(used));
  return true;
}

// A whole integer (optional sign) making up all of t.
bool readWholeInteger(std::string_view t, int& number) {
  // At most four characters (sign included), so n cannot overflow. "-12" and "+5" pass, and so
  // does "9999".
  if (t.empty() || t.size() > 4) return false;
  size_t i = (t[0] == '-' || t[0] == '+') ? 1 : 0;
  if (i == t.size()) return false;
  int n = 0;
  for (; i < t.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(t[i]))) return false;
    n = n * 10 + (t[i] - '0');
  }
  // The sign read above is applied only after the digits, so "-3" gives -3.
  number = t[0] == '-' ? -n : n;
  return true;
}

// A note name as the key rows display it: letter, optional # or b, octave (C-2 is note 0).
bool readNoteName(std::string_view t, float& note) {
  // Empty text gives 0, which fails the letter test just below.
  const int letter = std::toupper(static_cast<unsigned char>(t.empty() ? 0 : t[0]));
  if (letter < 'A' || letter > 'G') return false;
  // Only a lowercase 'b' counts as flat, since the letter has already been taken. Worked example:
  // "Eb-1" gives E = 4, then the flat makes 3.
  int semitone = kLetterSemitones[letter - 'A'];
  t.remove_prefix(1);
  if (!t.empty() && (t[0] == '#' || t[0] == 'b')) {
    semitone += t[0] == '#' ? 1 : -1;
    t.remove_prefix(1);
  }
  int octave = 0;
  // The octave may sit after spaces ("C 5"). "Eb-1" gives (−1 + 2) · 12 + 3 = 15, and "C5" gives
  // 84, which displayText shows again as C5.
  if (!readWholeInteger(trimmed(t), octave)) return false;
  note = static_cast<float>((octave + 2) * 12 + semitone);
  return true;
}

// Pan as mixers write it: "L50" is −0.5, "R20" is +0.2, "C" the centre.
bool readPanSide(std::string_view t, float& pan) {
  // t must not be empty; readTypedValue returns early on empty text before this is called.
  const int side = std::toupper(static_cast<unsigned char>(t[0]));
  if (t.size() == 1 && side == 'C') {
    pan = 0.0f;
    return true;
  }
  if (side != 'L' && side != 'R') return false;
  float amount = 0;
  std::string_view rest;
  // After the side letter, the amount may be followed by nothing or by a single "%", so "L50%"
  // reads but "L50x" does not.
  if (!readLeadingNumber(trimmed(t.substr(1)), amount, rest) || !(rest.empty() || rest == "%")) {
    return false;
  }
  // "L50" gives −50 / 100 = −0.5, and "R20" gives +0.2.
  pan = (side == 'L' ? -amount : amount) / 100.0f;
  return true;
}

// Pan rows are recognised by the "PAN" label, a negative minimum and an empty unit, not by index.
bool isPanRow(const ParamInfo& row) {
  return row.label == "PAN" && row.min < 0.0f && row.unit.empty();
}

}  // namespace

// Turns the normalized value into a real one through the registry, then formats it by kind and
// unit. Branch order matters: a two-letter integer unit is caught before the decimal dB/st/ct
// branch.
std::string displayText(int index, float normalized) {
  const ParamRegistry& registry = ParamRegistry::instance();
  const ParamInfo& row = registry.info(index);
  const float v = registry.fromNormalized(index, normalized);
  const std::string& u = row.unit;
  const bool isInteger = row.kind == ParamKind::Integer;

  if (row.kind == ParamKind::List) {
    // The item index is the real value minus min; an index outside the items shows "?".
    const int k = static_cast<int>(v) - static_cast<int>(row.min);
    if (k >= 0 && k < static_cast<int>(row.items.size())) return row.items[k];
    return "?";
  }

  char text[64];
  if (u == "Hz") {
    // Worked examples: 2500 shows "2.5 kHz", 440 shows "440 Hz" and 2.5 shows "2.50 Hz".
    if (v >= 1000.0f) {
      std::snprintf(text, sizeof text, "%.1f kHz", v / 1000.0f);
    } else if (v >= 10.0f) {
      std::snprintf(text, sizeof text, "%d Hz", static_cast<int>(std::lround(v)));
    } else {
      std::snprintf(text, sizeof text, "%.2f Hz", v);
    }
  } else if (u.size() == 2 && isInteger) {
    std::snprintf(text, sizeof text, "%+d %s", static_cast<int>(v), u.c_str());
  } else if (u == "dB" || u == "st" || u == "ct") {
    std::snprintf(text, sizeof text, "%+.1f %s", v, u.c_str());
  } else if (u == "%") {
    // Percent rows hold fractions, so 0.7 shows "70%".
    std::snprintf(text, sizeof text, "%d%%", static_cast<int>(std::lround(v * 100.0f)));
  } else if (u == "s") {
    if (v < 1.0f) {
      // Times under one second show in milliseconds: 0.25 shows "250 ms".
      std::snprintf(text, sizeof text, "%d ms", static_cast<int>(std::lround(v * 1000.0f)));
    } else {
      std::snprintf(text, sizeof text, "%.2f s", v);
    }
  } else if (u == "key") {
    const int note = static_cast<int>(v);
    // The name index is kept non-negative; note 60 shows "C3" (60 / 12 − 2 = 3).
    std::snprintf(text, sizeof text, "%s%d", kNoteNames[((note % 12) + 12) % 12], note / 12 - 2);
  } else if (u.empty() && isInteger) {
    std::snprintf(text, sizeof text, "%d", static_cast<int>(v));
  } else if (isInteger) {
    std::snprintf(text, sizeof text, "%+d %s", static_cast<int>(v), u.c_str());
  } else if (row.min < 0.0f) {
    std::snprintf(text, sizeof text, "%+.2f", v);
  } else {
    std::snprintf(text, sizeof text, "%.2f", v);
  }
  return text;
}

// Readings are tried in order: list item names, note names on key rows, pan sides on pan rows,
// then a number with an optional unit. On failure value is left as it was.
bool readTypedValue(int index, std::string_view text, float& value) {
  const ParamInfo& row = ParamRegistry::instance().info(index);
  const std::string_view t = trimmed(text);
  if (t.empty()) return false;
  if (row.kind == ParamKind::List) {
    for (size_t k = 0; k < row.items.size(); ++k) {
      // A list row whose text matches no item falls through to the numeric reading below, so a
      // typed number also works.
      if (sameLetters(row.items[k], t)) {
        value = row.min + static_cast<float>(k);
        return true;
      }
    }
  }
  const std::string& u = row.unit;
  if (u == "key" && readNoteName(t, value)) return true;
  if (isPanRow(row) && readPanSide(t, value)) return true;

  float number = 0;
  std::string_view after;
  if (!readLeadingNumber(t, number, after)) return false;
  std::string unitText;  // the unit as typed, spaces dropped ("k Hz" is "kHz")
  for (const char c : after) {
    if (c != ' ') unitText += c;
  }
  const std::string_view rest = unitText;
  if (u == "Hz") {
    // "2.5k" and "2.5 kHz" both give 2500; any other suffix except "Hz" fails.
    if (sameLetters(rest, "k") || sameLetters(rest, "khz")) {
      number *= 1000.0f;
    } else if (!rest.empty() && !sameLetters(rest, "hz")) {
      return false;
    }
  } else if (u == "s") {
    // "250 ms" gives 0.25.
    if (sameLetters(rest, "ms")) {
      number /= 1000.0f;
    } else if (!rest.empty() && !sameLetters(rest, "s")) {
      return false;
    }
  } else if (u == "%") {
    // "70%" and a bare "70" both give 0.7.
    if (!rest.empty() && rest != "%") return false;
    number /= 100.0f;
  } else if (!rest.empty() && !sameLetters(rest, u)) {
    return false;
  }
  value = number;
  return true;
}

// Falls back to readFloat's leading number (0 when there is none), scaled by markers found
// anywhere in the text. For example, "abc" on a percent row gives 0.
float parseTypedValue(int index, std::string_view text) {
  float strict = 0;
  if (readTypedValue(index, text, strict)) return strict;
  const std::string& u = ParamRegistry::instance().info(index).unit;
  float value = readFloat(text);
  if (u == "%") {
    value /= 100.0f;
  } else if (u == "s") {
    // "ms" found anywhere in the text, even after other characters, scales seconds down.
    if (text.find("ms") != std::string_view::npos) value /= 1000.0f;
  } else if (u == "Hz") {
    // Any 'k' or 'K' in the text multiplies the value by 1000.
    if (text.find_first_of("kK") != std::string_view::npos) value *= 1000.0f;
  }
  return value;
}

// Clamps to [0, 1], then rounds onto the row's steps. With 4 steps, 0.3 becomes round(1.2) / 4 =
// 0.25. Continuous rows have 0 steps and are only clamped.
float snapToStep(int index, float normalized) {
  float n = normalized >= 0.0f ? normalized : 0.0f;  // NaN becomes 0 as well
  if (n > 1.0f) n = 1.0f;
  const int steps = ParamRegistry::instance().stepCount(index);
  if (steps > 0) n = std::round(n * static_cast<float>(steps)) / static_cast<float>(steps);
  return n;
}

}  // namespace velkor
