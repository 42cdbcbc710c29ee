// The ROM audit's checks.
#include "tools/rombuild/rom_audit.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "tools/rombuild/pitch_measure.h"

namespace velkor {
namespace {

// A seam is clean when the step from the loop's last sample back to its first is no larger
// than the largest step the waveform takes inside the loop, plus two steps of the 12-bit grid
// for the dither: such a seam adds no discontinuity the sound does not already have.
constexpr double kSeamAllowance = 32.0;

bool playable(const SoundRom& rom, int index) {
    if (index < 0 || size_t(index) >= rom.sampleHeaders().size()) return false;
    const SampleHeader& h = rom.sampleHeaders()[size_t(index)];
    return h.bank < rom.bankCount() && h.start + 2 < h.end && h.end <= rom.bankSamples(0, h.bank).size();
}

bool silent(const SoundRom& rom, int index) {
    if (index < 0 || size_t(index) >= rom.sampleHeaders().size()) return false;
    const SampleHeader& h = rom.sampleHeaders()[size_t(index)];
    return h.start + 2 >= h.end;
}

std::span<const int16_t> headerData(const SoundRom& rom, const SampleHeader& h) {
    return rom.bankSamples(0, h.bank).subspan(h.start, h.end - h.start);
}

}  // namespace

bool auditSoundRom(const SoundRom& rom, const std::vector<KeymapListEntry>& list, FILE* out,
                   RomAuditResult* result) {
    RomAuditResult r;
    auto fail = [&](const char* fmt, auto... args) {
        ++r.failures;
        std::fprintf(out, "FAIL ");
        std::fprintf(out, fmt, args...);
        std::fprintf(out, "\n");
    };
    const auto& keymaps = rom.keymaps();
    if (!rom.isLoaded()) fail("the ROM is not loaded");
    if (list.size() != keymaps.size()) fail("keymap list has %zu entries, the ROM %zu keymaps", list.size(), keymaps.size());

    std::set<int> pitchDone, loopDone;
    std::vector<double> levels;
    std::vector<std::pair<size_t, double>> levelOf;
    for (size_t i = 0; i < std::min(list.size(), keymaps.size()); ++i) {
        const KeymapListEntry& e = list[i];
        const Keymap& km = keymaps[i];
        if (e.name != km.name || e.zoneCount != km.zoneCount) {
            fail("keymap %zu is \"%s\" in the ROM, \"%s\" in the list", i, km.name.c_str(), e.name.c_str());
            continue;
        }
        // Coverage.
        for (const auto& zone : km.zones) {
            for (int key = 0; key < 128; ++key) {
                ++r.keysChecked;
                int h = zone[size_t(key)];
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
                const size_t loopStart = hd.loopStart - hd.start;
                const bool loops = hd.loops != 0 && hd.loopStart >= hd.start && hd.loopStart + 1 < hd.end;
                if (loops && loopDone.insert(h).second) {
                    ++r.loopsChecked;
                    double inside = 0.0;
                    for (size_t j = loopStart; j + 1 < data.size(); ++j)
                        inside = std::max(inside, std::abs(double(data[j + 1]) - double(data[j])));
                    double seam = std::abs(double(data[loopStart]) - double(data.back()));
                    double ratio = seam / (inside + kSeamAllowance);
                    r.worstSeamRatio = std::max(r.worstSeamRatio, ratio);
                    if (ratio > 1.0)
                        fail("header %d (keymap \"%s\"): loop seam step %.0f, largest step inside %.0f", h,
                             km.name.c_str(), seam, inside);
                }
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
            int h = km.zones[0][size_t(e.referenceKey)];
            if (!playable(rom, h)) continue;
            const SampleHeader& hd = rom.sampleHeaders()[size_t(h)];
            double rms = sampleLevel(headerData(rom, hd), hd.loops != 0, hd.loopStart - hd.start, rom.bankRate(hd.bank));
            double db = 20.0 * std::log10(std::max(rms, 1e-3) / 32768.0);
            levels.push_back(db);
            levelOf.emplace_back(i, db);
        }
    }
    if (!levels.empty()) {
        std::vector<double> sorted = levels;
        std::sort(sorted.begin(), sorted.end());
        r.medianLevelDb = sorted[sorted.size() / 2];
        r.levelsChecked = int(levels.size());
        for (auto [i, db] : levelOf) {
            double off = db - r.medianLevelDb;
            r.worstLevelDb = std::max(r.worstLevelDb, std::abs(off));
            if (std::abs(off) > kAuditLevelDb)
                fail("keymap %zu \"%s\": level %.1f dBFS, %+.1f dB from the median", i, keymaps[i].name.c_str(), db, off);
        }
    }
    std::fprintf(out,
                 "audit: %zu keymaps, %d key entries; pitch: %d samples, %d without a clear period, worst %.2f cents "
                 "(limit %.0f); loops: %d seams, worst %.2f of the allowed step; levels: %d keymaps, median "
                 "%.1f dBFS, worst %.2f dB off (limit %.0f); %s\n",
                 keymaps.size(), r.keysChecked, r.pitchMeasured, r.pitchUnclear, r.worstPitchCents,
                 kAuditPitchCents, r.loopsChecked, r.worstSeamRatio, r.levelsChecked, r.medianLevelDb,
                 r.worstLevelDb, kAuditLevelDb, r.failures == 0 ? "all checks pass" : "FAILED");
    if (result) *result = r;
    return r.failures == 0;
}

}  // namespace velkor
