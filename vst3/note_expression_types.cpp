/*
 * Describes the three note expression kinds in one table and converts their normalized 0…1 values
 * to and from display text. Each public function finds its kind in that table by index or id.
 * Volume maps through decibels, tuning through semitones and brightness through percent; parsing
 * applies the inverse mapping and clamps the result to 0…1.
 */
#include "vst3/note_expression_types.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "vst3/host_strings.h"

namespace velkor {

using namespace vst3;

namespace {

struct Kind {
  NoteExpressionTypeID id;
  const char* title;
  const char* shortTitle;
  const char* units;
  double defaultValue;
  int32 flags;
};

// Volume: gain 4 · value (0.25 is unity, 1 is +12 dB). Tuning: 240 · (value − 0.5) semitones.
// Brightness: the note's own mod wheel, 0…1, until then the channel's.
constexpr Kind kKinds[] = {
    {kVolumeTypeID, "Volume", "Vol", "dB", 0.25, 0},
    {kTuningTypeID, "Tuning", "Tun", "semitones", 0.5, NoteExpressionTypeInfo::kIsBipolar},
    {kBrightnessTypeID, "Brightness", "Bri", "%", 0.0, 0},
};
// Semitones over the whole 0…1 span: 0.55 reads as 240 · 0.05 = 12.
constexpr double kTuningSpan = 240.0;

const Kind* findKind(NoteExpressionTypeID id) {
  for (const Kind& kind : kKinds) {
    if (kind.id == id) return &kind;
  }
  return nullptr;
}

double unitClamp(double value) { return std::clamp(value, 0.0, 1.0); }

}  // namespace

int noteExpressionTypeCount() { return static_cast<int>(std::size(kKinds)); }

bool noteExpressionTypeInfo(int index, NoteExpressionTypeInfo& info) {
  if (index < 0 || index >= noteExpressionTypeCount()) return false;
  const Kind& kind = kKinds[index];
  info = NoteExpressionTypeInfo{};
  info.typeId = kind.id;
  copyUtf16(kind.title, info.title, 128);
  copyUtf16(kind.shortTitle, info.shortTitle, 128);
  copyUtf16(kind.units, info.units, 128);
  info.unitId = -1;
  info.valueDesc = {kind.defaultValue, 0.0, 1.0, 0};
  info.associatedParameterId = 0;
  info.flags = kind.flags;
  return true;
}

bool noteExpressionText(NoteExpressionTypeID id, double valueNormalized, std::string& text) {
  const Kind* kind = findKind(id);
  if (kind == nullptr) return false;
  // Clamping first keeps the text within what 0…1 can show.
  const double value = std::isfinite(valueNormalized) ? unitClamp(valueNormalized) : kind->defaultValue;
  char buffer[32];
  if (id == kVolumeTypeID) {
    if (value <= 0.0) {
      text = "-inf";
      return true;
    }
    // Gain is 4 · value, so 0.25 reads 0.00 and 1 reads about 12.04; 0 is handled above because
    // log10(0) is not finite.
    std::snprintf(buffer, sizeof buffer, "%.2f", 20.0 * std::log10(4.0 * value));
  } else if (id == kTuningTypeID) {
    std::snprintf(buffer, sizeof buffer, "%.2f", kTuningSpan * (value - 0.5));
  } else {
    std::snprintf(buffer, sizeof buffer, "%.1f", 100.0 * value);
  }
  text = buffer;
  return true;
}

bool noteExpressionFromText(NoteExpressionTypeID id, const std::string& text, double& valueNormalized) {
  const Kind* kind = findKind(id);
  if (kind == nullptr) return false;
  const char* begin = text.c_str();
  while (*begin == ' ') ++begin;
  // Any text starting with -inf means silence; for the other kinds strtod reads it as infinite and
  // the check below rejects it.
  if (id == kVolumeTypeID && std::strncmp(begin, "-inf", 4) == 0) {
    valueNormalized = 0.0;
    return true;
  }
  char* end = nullptr;
  const double plain = std::strtod(begin, &end);
  // strtod also reads "nan" and "inf": only a finite number is a value.
  if (end == begin || !std::isfinite(plain)) return false;
  if (id == kVolumeTypeID) {
    // Inverse of the dB mapping (0 dB gives 0.25); capping at 100 dB keeps pow finite before the
    // clamp.
    valueNormalized = unitClamp(std::pow(10.0, std::min(plain, 100.0) / 20.0) / 4.0);
  } else if (id == kTuningTypeID) {
    valueNormalized = unitClamp(0.5 + plain / kTuningSpan);
  } else {
    valueNormalized = unitClamp(plain / 100.0);
  }
  return true;
}

}  // namespace velkor
