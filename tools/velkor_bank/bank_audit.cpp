/*
 * Renders a program through the engine on a fixed test phrase and measures its peak, its
 * integrated loudness with libebur128, how long it takes to fall quiet after the last note-off
 * and, for pitched programs, the pitch of a held C4. measureProgram feeds the phrase in as MIDI
 * events block by block, sending stereo output to the meter and a mono copy of the pitch window to
 * measurePitch. auditFindings turns one measurement into a text list of problems, comparing
 * loudness with a category median the caller supplies. isPitchedProgram decides whether the tuning
 * check applies.
 */
#include "library/session.h"
#include "tools/velkor_bank/bank_audit.h"

#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <vector>

#include "engine/qz_engine.h"
#include "library/factory_bank.h"
#include "params/param_registry.h"
#include "tools/rombuild/keymap_list.h"

namespace velkor {
namespace {

constexpr int kBlock = 512;
constexpr double kTempo = 120.0;
// Categories treated as unpitched by isPitchedProgram.
constexpr int kPercussion = 16;
constexpr int kFx = 17;

// The test phrase: a held chord, single C's across the keyboard soft then hard, a held C4
// alone for the tuning check; then silence.
struct PhraseNote {
  double on, off;
  int key, velocity;
};
constexpr double kC4On = 7.8;
constexpr double kC4Off = 9.3;
// The pitch window runs from 7.9 s to 8.9 s, after the attack and ending before the 9.3 s
// note-off, so release does not enter it.
constexpr double kPitchWindowStart = kC4On + 0.1;
constexpr double kPitchWindowSeconds = 1.0;

std::vector<PhraseNote> testPhrase() {
  std::vector<PhraseNote> notes;
  for (int key : {48, 52, 55, 60}) notes.push_back({0.0, 1.5, key, 100});
  double t = 2.0;
  for (int velocity : {40, 120}) {
    for (int key = 24; key <= 96; key += 12) {
      notes.push_back({t, t + 0.3, key, velocity});
      t += 0.4;
    }
  }
  notes.push_back({kC4On, kC4Off, 60, 100});
  return notes;
}

// Drum-kit keymaps, from the factory keymap list kept with the sources.
const std::set<int>& drumKitKeymaps() {
  // Built once on first use; if the file cannot be read or parsed, the set stays empty and no
  // program is excluded for its keymap.
  static const std::set<int> kits = [] {
    std::set<int> out;
    std::ifstream in(VELKOR_KEYMAP_LIST);
    std::stringstream text;
    text << in.rdbuf();
    std::vector<KeymapListEntry> list;
    std::string error;
    if (parseKeymapList(text.str(), list, error)) {
      for (const KeymapListEntry& e : list) {
        if (e.kind == KeymapKind::kDrumKit) out.insert(e.index);
      }
    }
    return out;
  }();
  return kits;
}

// Converts the stored normalised value to the parameter's real value through the registry.
float realValue(const ProgramRecord& p, int row) {
  return ParamRegistry::instance().fromNormalized(row, p.values[static_cast<size_t>(row)]);
}

// Magnitude of the (already windowed) signal's spectrum at frequency hz.
double magnitudeAt(const std::vector<float>& x, double hz) {
  // An unnormalised DFT sum at an arbitrary frequency rather than a bin, so the one-cent steps of
  // measurePitch can be probed directly.
  const double w = 2.0 * M_PI * hz / kAuditRate;
  const size_t n = x.size();
  double re = 0.0, im = 0.0;
  // Rotating phasor instead of sin/cos per sample.
  double c = 1.0, s = 0.0;
  const double cw = std::cos(w), sw = std::sin(w);
  for (size_t i = 0; i < n; ++i) {
    const double v = static_cast<double>(x[i]);
    re += v * c;
    im -= v * s;
    // Angle addition advances (c, s) to the next sample's cos and sin; nc holds the new cosine so
    // the sine update still uses the old c.
    const double nc = c * cw - s * sw;
    s = s * cw + c * sw;
    c = nc;
  }
  return std::hypot(re, im);
}

// The pitch of the held C4: the C octave (C2…C6) whose ±50 cents hold the most energy, then
// the power-weighted centre of that spectral peak in cents. The centre is what a listener
// hears for detuned unison copies, and it does not move when an echo of the note joins it
// part way through the window.
void measurePitch(std::vector<float> x, double& hz, double& cents) {
  const size_t n = x.size();
  for (size_t i = 0; i < n; ++i) {
    x[i] *= static_cast<float>(0.5 - 0.5 * std::cos(2.0 * M_PI * static_cast<double>(i) / static_cast<double>(n - 1)));
  }
  constexpr int kSpan = 50;
  std::vector<double> power(2 * kSpan + 1);
  double bestEnergy = -1.0;
  std::vector<double> best;
  // Octaves -2 to +2 around C4 cover C2 to C6, each probed at 101 one-cent steps.
  for (int octave = -2; octave <= 2; ++octave) {
    const double base = kC4Hz * std::pow(2.0, octave);
    double energy = 0.0;
    for (int c = -kSpan; c <= kSpan; ++c) {
      const double m = magnitudeAt(x, base * std::pow(2.0, c / 1200.0));
      power[static_cast<size_t>(c + kSpan)] = m * m;
      energy += m * m;
    }
    if (energy > bestEnergy) {
      bestEnergy = energy;
      best = power;
    }
  }
  // Only the peak itself counts: bins above a quarter of the strongest one.
  const double top = *std::max_element(best.begin(), best.end());
  double sum = 0.0, weighted = 0.0;
  for (int c = -kSpan; c <= kSpan; ++c) {
    const double p = best[static_cast<size_t>(c + kSpan)];
    // Quarter power is half magnitude; with power 4 at +2 and 2 at +3 only, the centre is (8 + 6)
    // / 6 ≈ 2.33 cents.
    if (p < 0.25 * top) continue;
    sum += p;
    weighted += p * c;
  }
  cents = sum > 0.0 ? weighted / sum : 0.0;
  hz = kC4Hz * std::pow(2.0, cents / 1200.0);
}

}  // namespace

void loadFactoryProgram(int index, ProgramRecord& record) {
  const FactoryProgram& f = kFactoryPrograms[index];
  initProgram(record);
  programFromText(record, f.text, "");
  record.name = f.name;
  record.category = f.category;
}

bool isPitchedProgram(const ProgramRecord& record) {
  // Pitched unless the category is percussion or FX, or any enabled ROM layer uses a drum-kit
  // keymap; layers whose source is not ROM are not checked.
  if (record.category == kPercussion || record.category == kFx) return false;
  for (int layer = 0; layer < kLayerCount; ++layer) {
    if (realValue(record, layerRow(layer, kLayerOn)) < 0.5f) continue;
    if (realValue(record, layerRow(layer, kLayerSrc)) >= 0.5f) continue;  // not a ROM layer
    const int km = static_cast<int>(std::lround(realValue(record, layerRow(layer, kLayerKm))));
    if (drumKitKeymaps().count(km) != 0) return false;
  }
  return true;
}

ProgramMeasure measureProgram(const ProgramRecord& program) {
  ProgramMeasure m;
  m.name = program.name;
  m.category = program.category;
  m.pitched = isPitchedProgram(program);

  // A fresh engine for each program, so no voices or state carry over between programs.
  auto engine = std::make_unique<QzEngine>(Session::shared());
  engine->applyOptions();
  engine->updateSampleRate(kAuditRate);
  engine->replaceProgram(program);

  struct Event {
    int64_t frame;
    MidiEvent midi;
  };
  std::vector<Event> events;
  double lastOff = 0.0;
  for (const PhraseNote& n : testPhrase()) {
    events.push_back({std::llround(n.on * kAuditRate), {0, 0x90, static_cast<uint8_t>(n.key), static_cast<uint8_t>(n.velocity)}});
    events.push_back({std::llround(n.off * kAuditRate), {0, 0x80, static_cast<uint8_t>(n.key), 0}});
    lastOff = std::max(lastOff, n.off);
  }
  // The stable sort keeps phrase order for events on the same frame.
  std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) { return a.frame < b.frame; });

  // ebur128_destroy takes the state's address, hence the lambda deleter.
  std::unique_ptr<ebur128_state, void (*)(ebur128_state*)> meter(
      ebur128_init(2, static_cast<unsigned long>(kAuditRate), EBUR128_MODE_I),
      [](ebur128_state* s) { ebur128_destroy(&s); });

  const int64_t lastOffFrame = std::llround(lastOff * kAuditRate);
  const int64_t limitFrame = lastOffFrame + std::llround(kTailLimitSeconds * kAuditRate);
  const int64_t pitchStart = std::llround(kPitchWindowStart * kAuditRate);
  const int64_t pitchEnd = pitchStart + std::llround(kPitchWindowSeconds * kAuditRate);
  const double quiet = std::pow(10.0, kQuietDbfs / 20.0);
  const int64_t quietRun = std::llround(0.5 * kAuditRate);  // the output must stay quiet this long

  std::vector<float> left(kBlock), right(kBlock), interleaved(2 * kBlock), pitchSignal;
  std::vector<MidiEvent> blockEvents;
  size_t next = 0;
  int64_t lastLoud = 0;  // frame after the last sample above the quiet level
  for (int64_t start = 0;; start += kBlock) {
    // Rendering stops once past the last note-off with 0.5 s of quiet output; the quiet test comes
    // first, so a tail that settles exactly at the limit still counts as ended.
    if (start >= lastOffFrame && start - lastLoud >= quietRun) break;
    if (start >= limitFrame) {
      m.tailEnded = false;
      break;
    }
    blockEvents.clear();
    while (next < events.size() && events[next].frame < start + kBlock) {
      MidiEvent e = events[next].midi;
      // Each event is placed by its offset from the block start.
      e.sampleOffset = static_cast<int32_t>(events[next].frame - start);
      blockEvents.push_back(e);
      ++next;
    }
    engine->processBlock(left.data(), right.data(), kBlock, blockEvents.data(), static_cast<int>(blockEvents.size()), kTempo);
    for (int i = 0; i < kBlock; ++i) {
      const float l = left[static_cast<size_t>(i)], r = right[static_cast<size_t>(i)];
      // Non-finite samples are flagged and kept out of the peak and tail measures.
      if (!std::isfinite(l) || !std::isfinite(r)) {
        m.finite = false;
        continue;
      }
      const double a = std::max(std::fabs(l), std::fabs(r));
      m.peak = std::max(m.peak, a);
      if (a > quiet) lastLoud = start + i + 1;
      interleaved[2 * static_cast<size_t>(i)] = l;
      interleaved[2 * static_cast<size_t>(i) + 1] = r;
      const int64_t frame = start + i;
      if (frame >= pitchStart && frame < pitchEnd) pitchSignal.push_back(0.5f * (l + r));
    }
    ebur128_add_frames_float(meter.get(), interleaved.data(), kBlock);
  }
  // Zero when the output was already quiet before the last note-off.
  m.tailSeconds = std::max(0.0, static_cast<double>(lastLoud - lastOffFrame) / kAuditRate);
  double lufs = -HUGE_VAL;
  // The loudness is written only when libebur128 reports success.
  if (ebur128_loudness_global(meter.get(), &lufs) == EBUR128_SUCCESS) m.loudnessLufs = lufs;
  if (m.pitched && !pitchSignal.empty()) measurePitch(pitchSignal, m.c4Hz, m.c4Cents);
  return m;
}

std::string auditFindings(const ProgramMeasure& m, double categoryMedianLufs) {
  std::string out;
  auto add = [&out](const std::string& s) { out += (out.empty() ? "" : "; ") + s; };
  char buf[160];
  if (!m.finite) add("non-finite samples");
  // Silence returns at once, so a silent program gets no other findings.
  if (m.peak == 0.0 || !std::isfinite(m.loudnessLufs)) {
    add("silent");
    return out;
  }
  if (m.peak > 1.0) {
    std::snprintf(buf, sizeof buf, "peak %.2f dBFS above full scale", 20.0 * std::log10(m.peak));
    add(buf);
  }
  if (!m.tailEnded) {
    std::snprintf(buf, sizeof buf, "still above %.0f dBFS %.0f s after the last note-off", kQuietDbfs, kTailLimitSeconds);
    add(buf);
  }
  // A signed offset, so the finding shows whether the program is louder or quieter than its
  // category.
  const double off = m.loudnessLufs - categoryMedianLufs;
  if (std::fabs(off) > kLoudnessToleranceLu) {
    std::snprintf(buf, sizeof buf, "loudness %.1f LUFS, %+.1f LU from its category", m.loudnessLufs, off);
    add(buf);
  }
  if (m.pitched && std::fabs(m.c4Cents) > kTuningToleranceCents) {
    std::snprintf(buf, sizeof buf, "C4 at %.2f Hz, %+.1f cents", m.c4Hz, m.c4Cents);
    add(buf);
  }
  return out;
}

}  // namespace velkor
