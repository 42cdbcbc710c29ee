// The factory set's single-cycle waves (harmonic spectra of steady notes) and its 22 waveform
// shapes.
#include "tools/rombuild/factory_waves.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <set>
#include <tuple>

#include "tools/rombuild/factory_regions.h"
#include "tools/rombuild/pitch_measure.h"
#include "tools/rombuild/wave_analysis.h"

namespace velkor {
namespace {

// addFactoryWaves stops adding at this many waves and fails unless it reaches exactly this many.
constexpr size_t kWaveCount = 100;

bool analyseWave(const Sf2File& sf2, const Sf2Region& r, HarmonicSpectrum& out, std::string& why) {
    const Sf2Sample& s = sf2.samples[size_t(r.sampleIndex)];
    const double rate = double(s.sampleRate);
    const double cents = recordedCents(r, s, r.rootKey());
    // Expected period in samples, from the recorded pitch: at 44100 Hz and 6900 cents (440 Hz) it
    // is about 100.2.
    const double expected = rate / (440.0 * std::pow(2.0, (cents / 100.0 - 69.0) / 12.0));
    // The steady part: the loop repeated, or the body of a one-shot after its attack.
    const size_t want = size_t(std::max(expected * 120.0, 16384.0));
    // Collects at least 120 expected periods and never fewer than 16384 samples: a 100.2-sample
    // period asks for 12024, so 16384 are taken.
    std::vector<float> x;
    x.reserve(want);
    if (regionLoops(r)) {
        // Reading starts halfway from the region start to the loop end, but not before the loop
        // start, and wraps to the loop start at each loop end, so a short loop is repeated until
        // the stretch is full.
        uint32_t pos = std::max(r.loopStart, r.start + (r.loopEnd - r.start) / 2);
        if (pos >= r.loopEnd) pos = r.loopStart;
        while (x.size() < want) {
            x.push_back(float(sf2.frame(pos)) / 32768.0f);
            if (++pos >= r.loopEnd) pos = r.loopStart;
        }
    } else {
        // Skips the attack, which is 0.15 s or a quarter of the region, whichever is less; a short
        // one-shot can leave fewer samples than wanted.
        uint32_t from = r.start + std::min<uint32_t>(uint32_t(0.15 * rate), (r.end - r.start) / 4);
        for (uint32_t i = from; i < r.end && x.size() < want; ++i) x.push_back(float(sf2.frame(i)) / 32768.0f);
    }
    // Pitch-stable: slide a window of 24 periods along the stretch and keep the one whose
    // halves agree best (vibrato and chorus drift move the pitch between halves).
    const double first = measurePeriod(x, expected, 100.0).period;
    if (first <= 0.0) {
        why = "no steady pitch";
        return false;
    }
    const size_t window = size_t(first * 24.0) + 2;
    std::span<const float> all(x);
    double bestDrift = 1e9, bestPeriod = 0.0, bestAperiodicity = 1.0;
    size_t bestAt = 0;
    // Windows step by about four periods, so successive 24-period windows overlap. A window is a
    // candidate only if all three measurements succeed and the whole window is nearly periodic
    // (aperiodicity under 0.2).
    for (size_t at = 0; at + window <= x.size(); at += size_t(first * 4.0) + 1) {
        std::span<const float> w = all.subspan(at, window);
        PitchMeasurement whole = measurePeriod(w, first, 40.0);
        PitchMeasurement a = measurePeriod(w.first(window / 2), first, 40.0);
        PitchMeasurement b = measurePeriod(w.last(window / 2), first, 40.0);
        if (whole.period <= 0.0 || a.period <= 0.0 || b.period <= 0.0) continue;
        double drift = std::abs(centsOff(a.period, b.period));
        if (whole.aperiodicity < 0.2 && drift < bestDrift) {
            bestDrift = drift;
            bestPeriod = whole.period;
            bestAperiodicity = whole.aperiodicity;
            bestAt = at;
        }
    }
    // The halves of the best window must agree within 3 cents.
    if (bestPeriod <= 0.0 || bestDrift > 3.0) {
        why = bestPeriod <= 0.0 ? "no steady pitch" : "pitch not stable";
        return false;
    }
    (void)bestAperiodicity;
    // Harmonics are taken from the chosen window to the end of the stretch, using the period the
    // whole window measured.
    if (!analyseHarmonics(all.subspan(bestAt), bestPeriod, 16, 4096, out)) {
        why = "no harmonics";
        return false;
    }
    return true;
}

// 22 waveform shapes of 256 values for the skipped table, each from its formula.
std::vector<RomSkippedRecord> waveformShapes() {
    const double pi = std::numbers::pi;
    struct Shape {
        const char* name;
        double (*f)(double);  // phase 0…1 → −1…1
    };
    // Each formula maps a phase in [0, 1) to a value meant to lie in [-1, 1]; sampling clamps it
    // anyway.
    static const Shape shapes[] = {
        {"Sine", [](double t) { return std::sin(2 * std::numbers::pi * t); }},
        {"Triangle", [](double t) { return t < 0.25 ? 4 * t : t < 0.75 ? 2 - 4 * t : 4 * t - 4; }},
        {"Saw Up", [](double t) { return 2 * t - 1; }},
        {"Saw Down", [](double t) { return 1 - 2 * t; }},
        {"Square", [](double t) { return t < 0.5 ? 1.0 : -1.0; }},
        {"Pulse 25", [](double t) { return t < 0.25 ? 1.0 : -1.0; }},
        {"Pulse 12", [](double t) { return t < 0.125 ? 1.0 : -1.0; }},
        {"Half Sine", [](double t) { return t < 0.5 ? std::sin(2 * std::numbers::pi * t) : 0.0; }},
        {"Abs Sine", [](double t) { return 2 * std::abs(std::sin(std::numbers::pi * t)) - 1; }},
        {"Sine Cubed", [](double t) { return std::pow(std::sin(2 * std::numbers::pi * t), 3.0); }},
        {"Parabola", [](double t) { double u = 2 * t - 1; return 1 - 2 * u * u; }},
        {"Trapezoid", [](double t) {
             // A triangle at twice the slope, clipped to ±1, which gives flat tops and bottoms.
             double v = t < 0.25 ? 8 * t : t < 0.75 ? 4 - 8 * t : 8 * t - 8;
             return std::clamp(v, -1.0, 1.0); }},
        {"Stairs 4", [](double t) { return std::floor(t * 4) / 1.5 - 1; }},
        {"Stairs 8", [](double t) { return std::floor(t * 8) / 3.5 - 1; }},
        {"Exp Ramp", [](double t) { return 2 * (std::exp(3 * t) - 1) / (std::exp(3.0) - 1) - 1; }},
        {"Exp Decay", [](double t) { return 2 * std::exp(-5 * t) - 1; }},
        {"Gauss", [](double t) { double u = (t - 0.5) / 0.12; return 2 * std::exp(-0.5 * u * u) - 1; }},
        {"Sinc", [](double t) {
             // Centred on half a phase, with eight zero crossings on each side; at the centre the
             // 0/0 limit of 1 is returned directly.
             double u = (t - 0.5) * 16 * std::numbers::pi;
             return std::abs(u) < 1e-9 ? 1.0 : std::sin(u) / u; }},
        {"Double Sine", [](double t) { return 0.5 * std::sin(2 * std::numbers::pi * t) +
                                              0.5 * std::sin(4 * std::numbers::pi * t); }},
        {"Sync Saw", [](double t) { double u = t * 2.6; return 2 * (u - std::floor(u)) - 1; }},
        {"Fold Sine", [](double t) {
             // A sine of peak 2.5 is folded back at ±1 until it is in range: 2.5 becomes -0.5, and
             // 1.5 becomes 0.5.
             double v = 2.5 * std::sin(2 * std::numbers::pi * t);
             while (v > 1 || v < -1) v = v > 1 ? 2 - v : -2 - v;
             return v; }},
        {"Formant", [](double t) { return std::sin(2 * std::numbers::pi * 5 * t) *
                                          std::sin(std::numbers::pi * t); }},
    };
    (void)pi;
    std::vector<RomSkippedRecord> out;
    for (const Shape& s : shapes) {
        RomSkippedRecord r;
        r.name = s.name;
        for (size_t i = 0; i < 256; ++i)
            r.values[i] = int16_t(std::lround(std::clamp(s.f(double(i) / 256.0), -1.0, 1.0) * 32767.0));
        out.push_back(r);
    }
    return out;
}

}  // namespace

bool addFactoryWaves(const Sf2File& sf2, const std::vector<WaveSource>& sources, RomImage& image,
                     std::vector<std::string>& notes, std::string& error) {
    // First analysable sample per listed key.
    std::set<std::tuple<int, uint32_t, uint32_t>> seen;
    // Counts waves per source name, so successive waves from one source are numbered 1, 2, … in
    // the order they are analysed.
    std::map<std::string, int> numbers;
    for (const WaveSource& w : sources) {
        const Sf2Preset* preset = findPreset(sf2, w.bank, w.program);
        // A listed preset that is not in the soundfont is skipped without a note.
        if (preset == nullptr) continue;
        for (int key : w.keys) {
            // Once the set is full, every remaining key breaks out at once, so later sources add
            // nothing.
            if (image.waves.size() >= kWaveCount) break;
            const Sf2Region* r = pickRegion(sf2, *preset, key, 127);
            // Keys that resolve to the same sample and loop points yield one wave; the repeats are
            // dropped without a note.
            if (r == nullptr || !seen.insert({r->sampleIndex, r->loopStart, r->loopEnd}).second) continue;
            HarmonicSpectrum spectrum;
            std::string why;
            if (!analyseWave(sf2, *r, spectrum, why)) {
                notes.push_back("wave " + w.name + " key " + std::to_string(key) + " skipped: " + why);
                continue;
            }
            SingleCycleWave wave;
            wave.name = w.name + " " + std::to_string(++numbers[w.name]);
            wave.amplitudes = std::move(spectrum.amplitudes);
            wave.phases = std::move(spectrum.phases);
            image.waves.push_back(std::move(wave));
        }
    }
    // Counts all of image.waves, so the total must be exactly kWaveCount after this call.
    if (image.waves.size() != kWaveCount) {
        error = "only " + std::to_string(image.waves.size()) + " waves could be analysed";
        return false;
    }
    // The shape list replaces anything already in the skipped table.
    image.skipped = waveformShapes();
    image.writeWaveTable = true;
    return true;
}

}  // namespace velkor
