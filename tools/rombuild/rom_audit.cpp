// The ROM audit's checks.
#include "tools/rombuild/rom_audit.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <numbers>
#include <set>
#include <string>

#include "tools/rombuild/pitch_measure.h"
#include "tools/rombuild/sample_dsp.h"

namespace velkor {
namespace {

// A seam is clean when the step from the loop's last sample back to its first is no larger
// than the largest step the waveform takes inside the loop, plus two steps of the 12-bit grid
// for the dither: such a seam adds no discontinuity the sound does not already have.
constexpr double kSeamAllowance = 32.0;

// Soundfont generators of the low-pass filter: cutoff in absolute cents (13500 = open), Q in centibels.
constexpr int kInitialFilterCutoff = 8;
constexpr int kInitialFilterQ = 9;

// A header can be played when its index exists, its bank exists, it spans at least three samples
// and it ends inside the bank's data. Every check below that reads sample data relies on this.
bool playable(const SoundRom& rom, int index) {
    if (index < 0 || size_t(index) >= rom.sampleHeaders().size()) return false;
    const SampleHeader& h = rom.sampleHeaders()[size_t(index)];
    return h.bank < rom.bankCount() && h.start + 2 < h.end && h.end <= rom.bankSamples(0, h.bank).size();
}

// Fewer than three samples counts as silent. An index outside the header table is neither silent
// nor playable, so an uncovered drum key that points there fails.
bool silent(const SoundRom& rom, int index) {
    if (index < 0 || size_t(index) >= rom.sampleHeaders().size()) return false;
    const SampleHeader& h = rom.sampleHeaders()[size_t(index)];
    return h.start + 2 >= h.end;
}

// Has no bounds check of its own: callers pass only playable headers.
std::span<const int16_t> headerData(const SoundRom& rom, const SampleHeader& h) {
    return rom.bankSamples(0, h.bank).subspan(h.start, h.end - h.start);
}

// Loops only when flagged and when the loop start lies between the header start and two samples
// before its end.
bool headerLoops(const SampleHeader& h) { return h.loops != 0 && h.loopStart >= h.start && h.loopStart + 1 < h.end; }

std::vector<float> toFloat(std::span<const int16_t> x) { return std::vector<float>(x.begin(), x.end()); }

// |mean| over RMS of what a held note repeats: the loop of a looping sample, else all of it.
double dcOfRms(std::span<const int16_t> x) {
    double sum = 0.0, squares = 0.0;
    for (int16_t v : x) {
        sum += v;
        squares += double(v) * v;
    }
    // Empty or all-zero data gives 0; a constant 100 gives 1, and a square wave between -100 and
    // 100 gives 0.
    if (x.empty() || squares <= 0.0) return 0.0;
    return std::abs(sum / double(x.size())) / std::sqrt(squares / double(x.size()));
}

// One biquad section of a Butterworth high-pass (RBJ form), run in place.
void highPassSection(std::vector<double>& x, double rate, double cutoffHz, double q) {
    // RBJ cookbook high-pass coefficients, divided through by a0 so the recursion below needs no
    // division.
    const double w = 2.0 * std::numbers::pi * cutoffHz / rate;
    const double alpha = std::sin(w) / (2.0 * q), c = std::cos(w);
    const double a0 = 1.0 + alpha;
    const double b0 = (1.0 + c) / 2.0 / a0, b1 = -(1.0 + c) / a0, b2 = b0;
    const double a1 = -2.0 * c / a0, a2 = (1.0 - alpha) / a0;
    // The state starts at zero, so the filter's start-up transient is part of the output.
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (double& v : x) {
        const double y = b0 * v + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = v;
        y2 = y1;
        y1 = y;
        v = y;
    }
}

// The soundfont side of a keymap: its preset, and the key it always plays for a single drum.
struct SourceRef {
    // Null when the source text does not parse or names no preset in the soundfont.
    const Sf2Preset* preset = nullptr;
    // -1 unless the source names a key; when it does, every stored key is compared with that one
    // source key.
    int fixedKey = -1;
    bool right = false;  // the right side of a stereo preset
};

// "BANK:PROGRAM NAME", "BANK:PROGRAM NAME key KEY" or "BANK:PROGRAM NAME right", as the builder
// writes the list.
SourceRef findSource(const Sf2File& sf2, const std::string& text) {
    SourceRef ref;
    int bank = -1, program = -1;
    // Text without a leading "BANK:PROGRAM" leaves the reference empty, which checkAgainstSource
    // reports as a missing source.
    if (std::sscanf(text.c_str(), "%d:%d", &bank, &program) != 2) return ref;
    const size_t keyAt = text.rfind(" key ");
    // Uses the last " key " in the text, so an earlier occurrence inside the preset name does not
    // take its place.
    if (keyAt != std::string::npos) ref.fixedKey = std::atoi(text.c_str() + keyAt + 5);
    ref.right = text.size() > 6 && text.compare(text.size() - 6, 6, " right") == 0;
    // If several presets share the bank and program, the last one wins.
    for (const Sf2Preset& p : sf2.presets)
        if (p.bank == bank && p.program == program) ref.preset = &p;
    return ref;
}

bool rightChannel(const Sf2File& sf2, const Sf2Region& r) {
    // A right sample type (2 in the soundfont's sample links) or a pan to the right marks a region
    // as the right side.
    return sf2.samples[size_t(r.sampleIndex)].sampleType == 2 || r.gen[kGenPan] > 0;
}

// The source region behind a stored sample: among the preset's regions for the velocity, the one
// whose recorded pitch is nearest the header's (the builder may play a neighbouring multisample
// point), then the nearest key, then the side the keymap plays (left and mono unless `right`).
// Where the preset layers several samples on the key, the layer that loops as the stored sample
// does and then the one with the nearest loop length counts, so a layer the builder left out
// is not held against it.
const Sf2Region* sourceRegion(const Sf2File& sf2, const Sf2Preset& preset, int key, int velocity,
                              const SampleHeader* header, double bankRate, bool right) {
    const Sf2Region* best = nullptr;
    long bestScore = 0;
    for (const Sf2Region& r : preset.regions) {
        if (velocity < r.velLo || velocity > r.velHi) continue;
        const long distance = key < r.keyLo ? r.keyLo - key : key > r.keyHi ? key - r.keyHi : 0;
        // The score has tiers, each step outweighing all tiers below it: a loop mismatch adds
        // 10^9; loop length adds up to 10^9 in steps of 10^6; recorded pitch adds up to 10^5 in
        // steps of 1000; key distance adds 4 per key (at most 508); the wrong side adds 1. The
        // loop-mismatch and loop-length terms never apply together.
        long score = distance * 4 + (rightChannel(sf2, r) != right ? 1 : 0);
        if (header) {
            const Sf2Sample& sample = sf2.samples[size_t(r.sampleIndex)];
            const int cents = r.rootKey() * 100 - r.tuneCents(sample);
            // Pitch counts in 50-cent steps: a region 120 cents off adds 2000, and one 40 cents
            // off adds nothing.
            score += 1000L * std::min(std::abs(cents - header->rootCents) / 50, 100);
            // A layered preset: the layer whose looping, then loop length, the stored sample has.
            if (r.loops() != headerLoops(*header)) score += 1000000000L;
            if (r.loops() && headerLoops(*header) && r.loopEnd > r.loopStart) {
                const double sourceLoop = (r.loopEnd - r.loopStart) / double(std::max<uint32_t>(sample.sampleRate, 1));
                const double storedLoop = (header->end - header->loopStart) / double(bankRate);
                // Compares the stored and source loop lengths in seconds on a log scale: a stored
                // loop half or twice the source's adds 64 × 10^6.
                score += 1000000L * std::min(long(std::abs(std::log2(storedLoop / sourceLoop)) * 64.0), 1000L);
            }
        }
        // The strict comparison keeps the first of equally scored regions; if no region is in the
        // velocity range, the result is null.
        if (!best || score < bestScore) {
            best = &r;
            bestScore = score;
        }
    }
    return best;
}

// Raw 16-bit values as floats, not rescaled; the measures applied to them are ratios or times, so
// the scale does not matter.
std::vector<float> sourceFrames(const Sf2File& sf2, uint32_t from, uint32_t to) {
    std::vector<float> x;
    x.reserve(to > from ? to - from : 0);
    for (uint32_t i = from; i < to; ++i) x.push_back(float(sf2.frame(i)));
    return x;
}

// Velocity the builder renders zone z of a keymap with `zones` zones at: the middle of its range.
int zoneVelocity(int zones, int z) {
    if (zones <= 1) return 127;
    // Zone 0 is the top range, from the first threshold up to 127, and the last zone runs down to
    // 1; with a single threshold of 64, zone 0 is played at 95 and zone 1 at 32.
    const int hi = z == 0 ? 127 : kZoneThresholds[zones][z - 1] - 1;
    const int lo = z == zones - 1 ? 1 : kZoneThresholds[zones][z];
    return (lo + hi) / 2;
}

// Where a stored sample keeps a sound the source holds: loops, loop length, decay and the
// energy above 12 kHz, each header against each source sample once.
void checkAgainstSource(const SoundRom& rom, const std::vector<KeymapListEntry>& list, const Sf2File& sf2,
                        RomAuditResult& r, const auto& fail) {
    const auto& keymaps = rom.keymaps();
    // Each pair of stored header and source sample is checked once, however many keys or keymaps
    // reach it.
    std::set<std::pair<int, int>> done;
    for (size_t i = 0; i < std::min(list.size(), keymaps.size()); ++i) {
        const Keymap& km = keymaps[i];
        const KeymapListEntry& e = list[i];
        const SourceRef ref = findSource(sf2, e.source);
        if (!ref.preset) {
            fail("keymap %zu \"%s\": source \"%s\" is not in the soundfont", i, km.name.c_str(), e.source.c_str());
            continue;
        }
        for (int z = 0; z < km.zoneCount && size_t(z) < km.zones.size(); ++z) {
            for (int key = 0; key < 128; ++key) {
                const int h = km.zones[size_t(z)][size_t(key)];
                if (!playable(rom, h)) continue;
                const SampleHeader& hd = rom.sampleHeaders()[size_t(h)];
                // Kits and fixed-key drums are matched at velocity 100 by key alone, without
                // scoring on the header's pitch and loop.
                const bool kit = e.kind == KeymapKind::kDrumKit || ref.fixedKey >= 0;
                const int sourceKey = ref.fixedKey >= 0 ? ref.fixedKey : key;
                const int velocity = kit ? 100 : zoneVelocity(km.zoneCount, z);
                const Sf2Region* sr = sourceRegion(sf2, *ref.preset, sourceKey, velocity, kit ? nullptr : &hd,
                                                   rom.bankRate(hd.bank), ref.right);
                // Skips keys with no matching region, with an empty region, or with a pair already
                // checked.
                if (!sr || sr->end <= sr->start || !done.insert({h, sr->sampleIndex}).second) continue;
                const Sf2Sample& ss = sf2.samples[size_t(sr->sampleIndex)];
                const double sourceRate = std::max<uint32_t>(ss.sampleRate, 1);
                const double rate = rom.bankRate(hd.bank);
                const std::string& sourceName = ss.name;
                // The source counts as looping only if its loop lies inside the region and spans
                // at least two samples.
                const bool sourceLoops = sr->loops() && sr->loopStart >= sr->start && sr->loopEnd > sr->loopStart + 1 &&
                                         sr->loopEnd <= sr->end;
                if (sourceLoops) {
                    ++r.sourceLoopsChecked;
                    if (!headerLoops(hd)) {
                        // A missing loop sets the worst fraction to 0, the lowest value the
                        // summary can show.
                        r.worstLoopFraction = 0.0;
                        fail("header %d (keymap \"%s\" key %d): a one-shot of %.2f s where the source \"%s\" loops",
                             h, km.name.c_str(), key, (hd.end - hd.start) / rate, sourceName.c_str());
                        continue;
                    }
                    const double loopSeconds = (hd.end - hd.loopStart) / rate;
                    const double sourceSeconds = (sr->loopEnd - sr->loopStart) / sourceRate;
                    // Loop lengths are compared in seconds so that different rates compare: a 0.25
                    // s stored loop against a 0.5 s source loop gives 0.5.
                    const double fraction = loopSeconds / sourceSeconds;
                    r.worstLoopFraction = std::min(r.worstLoopFraction, fraction);
                    if (fraction < kAuditLoopFraction)
                        fail("header %d (keymap \"%s\" key %d): loop of %.3f s, the source \"%s\" loops over %.3f s", h,
                             km.name.c_str(), key, loopSeconds, sourceName.c_str(), sourceSeconds);
                } else if (!headerLoops(hd)) {
                    ++r.heldChecked;
                    // Applies only where neither sample loops: the stored one-shot must last a set
                    // share of the time the source takes to decay by 60 dB. A silent source (need
                    // 0) counts as fully kept.
                    const std::vector<float> x = sourceFrames(sf2, sr->start, sr->end);
                    const double need = secondsToMinus60Db(x, sourceRate);
                    const double held = (hd.end - hd.start) / rate;
                    const double fraction = need > 0.0 ? held / need : 1.0;
                    r.worstHeldFraction = std::min(r.worstHeldFraction, fraction);
                    if (fraction < kAuditHeldFraction)
                        fail("header %d (keymap \"%s\" key %d): ends after %.2f s, the source \"%s\" takes %.2f s to "
                             "fall by 60 dB", h, km.name.c_str(), key, held, sourceName.c_str(), need);
                }
                // Bandwidth: the first second of the zone-0 sound, where a bright source shows it.
                if (z == 0) {
                    // At most the first second of the source region is used.
                    const uint32_t sourceEnd = std::min<uint32_t>(sr->end, sr->start + uint32_t(sourceRate));
                    // The source as the soundfont plays it: through the region's low-pass where it sets one.
                    std::vector<float> heard = sourceFrames(sf2, sr->start, sourceEnd);
                    const int cutoffCents = sr->gen[kInitialFilterCutoff], resonanceCb = sr->gen[kInitialFilterQ];
                    if (cutoffCents > 0 && cutoffCents < 13500) {
                        std::vector<double> filtered(heard.begin(), heard.end());
                        // Converts absolute cents to hertz from 8.176 Hz at 0 cents, so 6900 cents
                        // gives about 440 Hz; the Q is passed as centibels divided by ten.
                        lowPassInPlace(filtered, sourceRate, 8.176 * std::exp2(cutoffCents / 1200.0), resonanceCb / 10.0);
                        heard.assign(filtered.begin(), filtered.end());
                    }
                    const double sourceBright = energyFractionAbove(heard, sourceRate, kAuditBrightHz);
                    // Only sources with at least the set share of energy above the cutoff are held
                    // to this check.
                    if (sourceBright >= kAuditBrightSource) {
                        ++r.brightChecked;
                        const std::span<const int16_t> data = headerData(rom, hd);
                        const std::vector<float> x = toFloat(data.first(std::min<size_t>(data.size(), size_t(rate))));
                        // The stored first second's share of energy above the cutoff, as a
                        // fraction of the source's share: 2 % against 4 % keeps 0.5.
                        const double kept = energyFractionAbove(x, rate, kAuditBrightHz) / sourceBright;
                        r.worstBrightKept = std::min(r.worstBrightKept, kept);
                        if (kept < kAuditBrightKept)
                            fail("header %d (keymap \"%s\" key %d, bank %d at %.0f Hz): keeps %.0f %% of the energy the "
                                 "source \"%s\" has above 12 kHz (%.1f %% of its total)", h, km.name.c_str(), key,
                                 int(hd.bank), rate, 100.0 * kept, sourceName.c_str(), 100.0 * sourceBright);
                    }
                }
            }
        }
    }
}

// Drum kits: for every pair, the share of keys both cover that play the same sample; above
// half is a fault unless the two source kits share as much.
void checkKitsDistinct(const SoundRom& rom, const std::vector<KeymapListEntry>& list, const Sf2File* sf2,
                       RomAuditResult& r, const auto& fail) {
    const auto& keymaps = rom.keymaps();
    // Only list entries marked as drum kits whose keymap has at least one zone take part.
    std::vector<size_t> kits;
    for (size_t i = 0; i < std::min(list.size(), keymaps.size()); ++i)
        if (list[i].kind == KeymapKind::kDrumKit && !keymaps[i].zones.empty()) kits.push_back(i);
    // Samples are compared by bank and start in zone 0; an unplayable key gives bank -1, which
    // never counts as shared.
    auto sampleOf = [&](size_t km, int key) -> std::pair<int, uint32_t> {
        const int h = keymaps[km].zones[0][size_t(key)];
        if (!playable(rom, h)) return {-1, 0};
        const SampleHeader& hd = rom.sampleHeaders()[size_t(h)];
        return {hd.bank, hd.start};
    };
    // Returns the sample index of the first left or mono region covering the key at velocity 100,
    // or -1 when there is none or no preset.
    auto sourceSample = [&](const SourceRef& ref, int key) {
        if (!ref.preset) return -1;
        for (const Sf2Region& reg : ref.preset->regions)
            if (key >= reg.keyLo && key <= reg.keyHi && 100 >= reg.velLo && 100 <= reg.velHi && !rightChannel(*sf2, reg))
                return reg.sampleIndex;
        return -1;
    };
    for (size_t a = 0; a < kits.size(); ++a) {
        for (size_t b = a + 1; b < kits.size(); ++b) {
            const KeymapListEntry &ea = list[kits[a]], &eb = list[kits[b]];
            int both = 0, same = 0, sourceSame = 0;
            // Without a soundfont, both references are empty, so source sharing is 0 and every
            // pair is held to the limit.
            const SourceRef ra = sf2 ? findSource(*sf2, ea.source) : SourceRef{};
            const SourceRef rb = sf2 ? findSource(*sf2, eb.source) : SourceRef{};
            for (int key = 0; key < 128; ++key) {
                if (!ea.covered[size_t(key)] || !eb.covered[size_t(key)]) continue;
                ++both;
                const auto sa = sampleOf(kits[a], key);
                if (sa.first >= 0 && sa == sampleOf(kits[b], key)) ++same;
                const int qa = sf2 ? sourceSample(ra, key) : -1;
                if (qa >= 0 && qa == sourceSample(rb, key)) ++sourceSame;
            }
            // Pairs with no key in common are not counted.
            if (both == 0) continue;
            ++r.kitPairsChecked;
            const double shared = double(same) / both, sourceShared = double(sourceSame) / both;
            // A pair whose sources share more than the limit is left out of the worst value and
            // the failures; it is only counted when the ROM shares more too.
            if (sourceShared > kAuditKitShared) {
                r.kitPairsSharedAsSource += shared > kAuditKitShared;
                continue;
            }
            r.worstKitShared = std::max(r.worstKitShared, shared);
            if (shared > kAuditKitShared)
                fail("kits \"%s\" and \"%s\" play the same sample on %d of the %d keys both cover (their sources on %d)",
                     keymaps[kits[a]].name.c_str(), keymaps[kits[b]].name.c_str(), same, both, sourceSame);
        }
    }
}

}  // namespace

// Returns the fraction of energy above cutoffHz, using a fourth-order Butterworth high-pass. It
// returns 0 when the input is empty or silent, or when the cutoff is at or above 98 % of the
// Nyquist frequency, so 12 kHz at 24000 Hz (limit 11760 Hz) gives 0.
double energyFractionAbove(std::span<const float> x, double rate, double cutoffHz) {
    if (x.empty() || cutoffHz >= 0.5 * rate * 0.98) return 0.0;
    std::vector<double> y(x.begin(), x.end());
    double total = 0.0;
    for (double v : y) total += v * v;
    if (total <= 0.0) return 0.0;
    // Two sections with the Butterworth Qs of the fourth order.
    highPassSection(y, rate, cutoffHz, 0.5411961);
    highPassSection(y, rate, cutoffHz, 1.3065630);
    double high = 0.0;
    for (double v : y) high += v * v;
    return high / total;
}

// Time until the last sample at or above a thousandth of the peak (-60 dB), rounded up to 10 ms
// blocks: at 44100 Hz, a last such sample at index 1000 gives 1323 samples, or 0.03 s. Silence
// gives 0.
double secondsToMinus60Db(std::span<const float> x, double rate) {
    const size_t block = std::max<size_t>(1, size_t(0.01 * rate));
    float peak = 0.0f;
    for (float v : x) peak = std::max(peak, std::abs(v));
    if (peak <= 0.0f) return 0.0;
    size_t last = 0;  // end of the last block still within 60 dB of the peak
    for (size_t i = 0; i < x.size(); ++i)
        if (std::abs(x[i]) >= peak * 1e-3f) last = std::min(x.size(), (i / block + 1) * block);
    return double(last) / rate;
}

// Runs every check, printing a FAIL line for each fault and summary lines at the end, and returns
// true only when nothing failed; result, when given, receives the counts and worst values.
bool auditSoundRom(const SoundRom& rom, const std::vector<KeymapListEntry>& list, FILE* out,
                   RomAuditResult* result, const Sf2File* source) {
    RomAuditResult r;
    // printf-style: fmt and args go straight to fprintf, so each format must match its arguments.
    auto fail = [&](const char* fmt, auto... args) {
        ++r.failures;
        std::fprintf(out, "FAIL ");
        std::fprintf(out, fmt, args...);
        std::fprintf(out, "\n");
    };
    const auto& keymaps = rom.keymaps();
    if (!rom.isLoaded()) fail("the ROM is not loaded");
    // A size mismatch is one failure; the checks below still compare, by position, the keymaps the
    // two have in common.
    if (list.size() != keymaps.size()) fail("keymap list has %zu entries, the ROM %zu keymaps", list.size(), keymaps.size());

    // Per-header sets, so a sample shared by several keys or keymaps is measured once for each
    // check.
    std::set<int> pitchDone, loopDone, dcDone;
    std::vector<double> levels;
    std::vector<std::pair<size_t, double>> levelOf;
    for (size_t i = 0; i < std::min(list.size(), keymaps.size()); ++i) {
        const KeymapListEntry& e = list[i];
        const Keymap& km = keymaps[i];
        // A keymap whose name or zone count differs from its list entry gets no further checks in
        // this loop.
        if (e.name != km.name || e.zoneCount != km.zoneCount) {
            fail("keymap %zu is \"%s\" in the ROM, \"%s\" in the list", i, km.name.c_str(), e.name.c_str());
            continue;
        }
        // Coverage.
        for (const auto& zone : km.zones) {
            for (int key = 0; key < 128; ++key) {
                ++r.keysChecked;
                int h = zone[size_t(key)];
                // Non-kit keymaps must sound on every key; kits must sound only on the keys their
                // entry covers and be silent elsewhere.
                bool wantSound = e.kind != KeymapKind::kDrumKit || e.covered[size_t(key)];
                if (wantSound && !playable(rom, h))
                    fail("keymap %zu \"%s\" key %d: header %d is not playable", i, km.name.c_str(), key, h);
                if (!wantSound && !silent(rom, h))
                    fail("keymap %zu \"%s\" key %d: uncovered drum key is not silent", i, km.name.c_str(), key);
            }
        }
        // Pitch and loops of every sample the keymap plays.
        for (const auto& zone : km.zones) {
            for (int key = 0; key < 128; ++key) {
                int h = zone[size_t(key)];
                if (!playable(rom, h)) continue;
                const SampleHeader& hd = rom.sampleHeaders()[size_t(h)];
                std::span<const int16_t> data = headerData(rom, hd);
                // The loop start as an offset into the header's data.
                const size_t loopStart = hd.loopStart - hd.start;
                const bool loops = headerLoops(hd);
                if (dcDone.insert(h).second) {
                    ++r.dcChecked;
                    // DC is measured over what a held note repeats, which is the loop alone when
                    // the sample loops.
                    const double dc = dcOfRms(loops ? data.subspan(loopStart) : data);
                    r.worstDcOfRms = std::max(r.worstDcOfRms, dc);
                    if (dc > kAuditDcOfRms)
                        fail("header %d (keymap \"%s\"): DC of %.1f %% of its RMS", h, km.name.c_str(), 100.0 * dc);
                }
                if (loops && loopDone.insert(h).second) {
                    ++r.loopsChecked;
                    double inside = 0.0;
                    // Compares the largest step between neighbours inside the loop with the seam
                    // step from the last sample back to the loop start: a seam of 100 with an
                    // inside step of 500 gives 100 / 532, about 0.19, and anything above 1 fails.
                    for (size_t j = loopStart; j + 1 < data.size(); ++j)
                        inside = std::max(inside, std::abs(double(data[j + 1]) - double(data[j])));
                    double seam = std::abs(double(data[loopStart]) - double(data.back()));
                    double ratio = seam / (inside + kSeamAllowance);
                    r.worstSeamRatio = std::max(r.worstSeamRatio, ratio);
                    if (ratio > 1.0)
                        fail("header %d (keymap \"%s\"): loop seam step %.0f, largest step inside %.0f", h,
                             km.name.c_str(), seam, inside);
                }
                // Applies only to pitched keymaps; an unclear period is counted, not failed.
                if (e.kind == KeymapKind::kPitched && pitchDone.insert(h).second) {
                    SamplePitch p = measureSamplePitch(data, loops, loopStart, rom.bankRate(hd.bank), hd.rootCents);
                    ++r.pitchMeasured;
                    if (!p.reliable) {
                        ++r.pitchUnclear;
                        continue;
                    }
                    r.worstPitchCents = std::max(r.worstPitchCents, std::abs(p.cents));
                    if (std::abs(p.cents) > kAuditPitchCents)
                        fail("header %d (keymap \"%s\", root %d cents): measured %+.1f cents off", h,
                             km.name.c_str(), int(hd.rootCents), p.cents);
                }
            }
        }
        // Level at the reference key.
        if (e.kind == KeymapKind::kPitched) {
            // The level comes from the zone-0 sample at the reference key; if that sample is
            // unplayable, the keymap gets no level and the loop moves on to the next keymap.
            int h = km.zones[0][size_t(e.referenceKey)];
            if (!playable(rom, h)) continue;
            const SampleHeader& hd = rom.sampleHeaders()[size_t(h)];
            double rms = sampleLevel(headerData(rom, hd), hd.loops != 0, hd.loopStart - hd.start, rom.bankRate(hd.bank));
            // Converts RMS to dBFS against 32768, with a floor of 1e-3: an RMS of 3277 is about
            // -20 dB.
            double db = 20.0 * std::log10(std::max(rms, 1e-3) / 32768.0);
            levels.push_back(db);
            levelOf.emplace_back(i, db);
        }
    }
    if (!levels.empty()) {
        std::vector<double> sorted = levels;
        std::sort(sorted.begin(), sorted.end());
        // For an even count this takes the upper of the two middle values.
        r.medianLevelDb = sorted[sorted.size() / 2];
        r.levelsChecked = int(levels.size());
        for (auto [i, db] : levelOf) {
            double off = db - r.medianLevelDb;
            r.worstLevelDb = std::max(r.worstLevelDb, std::abs(off));
            if (std::abs(off) > kAuditLevelDb)
                fail("keymap %zu \"%s\": level %.1f dBFS, %+.1f dB from the median", i, keymaps[i].name.c_str(), db, off);
        }
    }
    // The kit check runs with or without a soundfont; the source comparison runs only with one.
    checkKitsDistinct(rom, list, source, r, fail);
    if (source) checkAgainstSource(rom, list, *source, r, fail);
    std::fprintf(out,
                 "audit: %zu keymaps, %d key entries; pitch: %d samples, %d without a clear period, worst %.2f cents "
                 "(limit %.0f); loops: %d seams, worst %.2f of the allowed step; levels: %d keymaps, median "
                 "%.1f dBFS, worst %.2f dB off (limit %.0f); %s\n",
                 keymaps.size(), r.keysChecked, r.pitchMeasured, r.pitchUnclear, r.worstPitchCents,
                 kAuditPitchCents, r.loopsChecked, r.worstSeamRatio, r.levelsChecked, r.medianLevelDb,
                 r.worstLevelDb, kAuditLevelDb, r.failures == 0 ? "all checks pass" : "FAILED");
    std::fprintf(out, "audit: DC: %d samples, worst %.2f %% of RMS (limit %.0f); kits: %d pairs, worst %.0f %% of keys "
                 "shared (limit %.0f; %d pairs share more, as their sources do)\n", r.dcChecked, 100.0 * r.worstDcOfRms,
                 100.0 * kAuditDcOfRms, r.kitPairsChecked, 100.0 * r.worstKitShared, 100.0 * kAuditKitShared,
                 r.kitPairsSharedAsSource);
    if (source)
        std::fprintf(out, "audit against the source: loops %d, shortest %.2f of the source loop (limit %.2f); "
                     "one-shots %d, shortest %.2f of the source's -60 dB time (limit %.2f); bright sources %d, "
                     "least %.2f of their energy above 12 kHz kept (limit %.2f)\n",
                     r.sourceLoopsChecked, r.worstLoopFraction, kAuditLoopFraction, r.heldChecked,
                     r.worstHeldFraction, kAuditHeldFraction, r.brightChecked, r.worstBrightKept, kAuditBrightKept);
    if (result) *result = r;
    return r.failures == 0;
}

}  // namespace velkor
