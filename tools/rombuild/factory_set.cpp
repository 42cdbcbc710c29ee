// Builds the factory sound set from FluidR3_GM.sf2 and the instrument table: one keymap per
// melodic preset (velocity zones where the soundfont's velocity ranges change the tone), a
// right-hand keymap beside each stereo preset, per-key drum kits, single-drum keymaps, 100
// analysed single-cycle waves and 22 waveform shapes. Every sample keeps its source loop or
// its decay, loses its DC and keeps the bandwidth it has; banks are 16-bit, at 44.1 kHz down to
// 11.025 kHz by what each sample holds. Every step is deterministic: fixed tables, fixed seeds, stable order.
#include "tools/rombuild/factory_set.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <set>

#include "tools/rombuild/factory_regions.h"
#include "tools/rombuild/factory_render.h"
#include "tools/rombuild/factory_waves.h"
#include "tools/rombuild/pitch_measure.h"
#include "tools/rombuild/sample_dsp.h"

namespace velkor {
namespace {

constexpr double kTargetRms = 32768.0 * 0.1;   // −20 dBFS: the level of every melodic keymap
constexpr double kPeakLimit = 32768.0 * 0.97;  // gains never push a sample past this
constexpr size_t kGap = 16;                    // silence after each sample in a bank
constexpr int kMaxBanks = 16;

struct Use {
    UseKey key;
    RateClass rateClass = kRate44k;
    RenderedSample sound;
    double gain = 1.0;
    std::vector<int16_t> quantised;
    int bank = -1;
    uint32_t offset = 0;
};

// A keymap entry before headers exist: the use and its recorded pitch in cents.
struct Entry {
    int use = -1;  // -1 = silent
    int cents = 6000;
    bool operator==(const Entry& o) const { return use == o.use && cents == o.cents; }
};

struct Plan {
    KeymapListEntry info;
    std::vector<std::array<Entry, 128>> zones;
    // The keymap whose level this one shares (the left side of a stereo pair); empty = its own.
    std::string levelFrom;
    bool pinned = false;  // listed in the earlier keymap list: keeps its index
};

class UseTable {
 public:
    int add(const UseKey& key) {
        auto [it, added] = index_.emplace(key, int(uses_.size()));
        if (added) {
            Use u;
            u.key = key;
            uses_.push_back(std::move(u));
        }
        return it->second;
    }
    std::vector<Use>& uses() { return uses_; }

 private:
    std::vector<Use> uses_;
    std::map<UseKey, int> index_;
};

// A baked tone whose cutoff lies at the top of the source's band changes nothing: such zones
// share the unfiltered sample.
bool toneChangesSample(const Sf2File& sf2, const Sf2Region& r) {
    const double cutoffHz = 8.176 * std::pow(2.0, r.gen[8] / 1200.0);
    return r.gen[8] < 13500 && cutoffHz < 0.475 * double(sf2.samples[size_t(r.sampleIndex)].sampleRate);
}

UseKey useKeyFor(const Sf2File& sf2, const Sf2Region& r, bool bakeTone, bool fullBand) {
    bakeTone = bakeTone && toneChangesSample(sf2, r);
    UseKey k;
    k.fullBand = fullBand;
    k.sample = r.sampleIndex;
    k.start = r.start;
    k.end = r.end;
    k.loops = regionLoops(r);
    k.loopStart = k.loops ? r.loopStart : r.end;
    k.loopEnd = k.loops ? r.loopEnd : r.end;
    k.cutoffCents = bakeTone ? r.gen[8] : 0;
    k.resonanceCb = bakeTone ? r.gen[9] : 0;
    return k;
}

// Representative velocity of zone z of a keymap with `zones` zones: the middle of its range.
int zoneVelocity(int zones, int z) {
    if (zones <= 1) return 127;
    int hi = z == 0 ? 127 : kZoneThresholds[zones][z - 1] - 1;
    int lo = z == zones - 1 ? 1 : kZoneThresholds[zones][z];
    return (lo + hi) / 2;
}

std::string cleanName(std::string s) {
    for (const char* tag : {"(L)", "(R)", "L", "R"}) {
        size_t n = std::string(tag).size();
        if (s.size() > n + 1 && s.compare(s.size() - n, n, tag) == 0 &&
            (tag[0] == '(' || s[s.size() - n - 1] == ' ')) {
            s.resize(s.size() - n);
            break;
        }
    }
    while (!s.empty() && (s.back() == ' ' || s.back() == '_' || s.back() == '-')) s.pop_back();
    if (s.size() > 15) s.resize(15);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

std::string rightSideName(const std::string& name) {
    std::string base = name.substr(0, 13);
    while (!base.empty() && base.back() == ' ') base.pop_back();
    return base + " R";
}

// ---------------------------------------------------------------------------------------------
// Melodic keymaps

int referenceKeyOf(const Sf2Preset& preset) {
    int lo = 127, hi = 0;
    for (const Sf2Region& r : preset.regions) {
        lo = std::min(lo, r.keyLo);
        hi = std::max(hi, r.keyHi);
    }
    return (lo <= 60 && hi >= 60) ? 60 : (lo + hi) / 2;
}

// Multisamples of more points than this keep every other one (see keptRoots).
constexpr size_t kDenseSamples = 12;

// The keymap of one side of a melodic preset.
Plan melodicPlan(const Sf2File& sf2, const MelodicSource& m, const Sf2Preset& preset, bool right, UseTable& table) {
    Plan plan;
    plan.info.name = right ? rightSideName(m.name) : m.name;
    plan.info.family = m.family;
    plan.info.kind = m.kind;
    plan.info.zoneCount = m.zones;
    plan.info.covered.fill(true);
    if (!right && (m.bank == 0 || m.bank == 16 || m.bank == 8 || m.bank == 9)) plan.info.gmPrograms = {m.program};
    plan.info.source = std::to_string(m.bank) + ":" + std::to_string(m.program) + " " + preset.name +
                       (right ? " right" : "");
    plan.info.referenceKey = referenceKeyOf(preset);
    if (right) plan.levelFrom = m.name;
    const std::set<int> roots = keptRoots(preset, kDenseSamples);
    for (int z = 0; z < m.zones; ++z) {
        std::array<Entry, 128> zone;
        const int velocity = zoneVelocity(m.zones, z);
        for (int key = 0; key < 128; ++key) {
            const Sf2Region* r = pickRegion(sf2, preset, key, velocity, right, &roots);
            if (r == nullptr) r = pickRegion(sf2, preset, key, 127, right, &roots);
            if (r == nullptr) continue;
            const Sf2Sample& s = sf2.samples[size_t(r->sampleIndex)];
            const int use = table.add(useKeyFor(sf2, *r, m.zones > 1, m.fullBand));
            // Beyond the region's range the nearest sample plays transposed: the pitch
            // follows the region's own key mapping.
            zone[size_t(key)] = Entry{use, recordedCents(*r, s, std::clamp(key, r->keyLo, r->keyHi))};
        }
        plan.zones.push_back(zone);
    }
    return plan;
}

// Left (or mono) sides in table order, then the right sides of stereo presets.
bool planMelodic(const Sf2File& sf2, const FactorySources& sources, UseTable& table, std::vector<Plan>& plans,
                 std::string& error) {
    std::vector<Plan> rightSides;
    for (const MelodicSource& m : sources.melodic) {
        const Sf2Preset* preset = findPreset(sf2, m.bank, m.program);
        if (preset == nullptr || preset->regions.empty()) {
            error = "soundfont has no preset " + std::to_string(m.bank) + ":" + std::to_string(m.program);
            return false;
        }
        plans.push_back(melodicPlan(sf2, m, *preset, false, table));
        if (hasStereoPairs(sf2, *preset)) rightSides.push_back(melodicPlan(sf2, m, *preset, true, table));
    }
    for (Plan& p : rightSides) plans.push_back(std::move(p));
    return true;
}

// ---------------------------------------------------------------------------------------------
// Drum kits

// The region a kit plays on `key` at velocity 100, the left or mono side first.
const Sf2Region* kitRegion(const Sf2File& sf2, const Sf2Preset& preset, int key) {
    const Sf2Region* r = nullptr;
    for (const Sf2Region& cand : preset.regions) {
        if (key < cand.keyLo || key > cand.keyHi || 100 < cand.velLo || 100 > cand.velHi) continue;
        const bool right = isRightSide(sf2, cand);
        if (r == nullptr || !right) r = &cand;
        if (!right) break;
    }
    return r;
}

// Drum kits: one drum per key, and each drum as a keymap of its own (its kit pitch at middle
// C), named from its sample; repeats of the same drum drop out when the keymaps are ordered.
void planKits(const Sf2File& sf2, const FactorySources& sources, UseTable& table, std::vector<Plan>& plans) {
    std::vector<Plan> singles;
    for (const KitSource& k : sources.kits) {
        const Sf2Preset* preset = findPreset(sf2, 128, k.program);
        if (preset == nullptr) continue;
        Plan kit;
        kit.info.name = k.name;
        kit.info.family = "drum kit";
        kit.info.kind = KeymapKind::kDrumKit;
        kit.info.source = "128:" + std::to_string(k.program) + " " + preset->name;
        kit.info.referenceKey = 38;
        std::array<Entry, 128> zone;
        for (int key = 0; key < 128; ++key) {
            const Sf2Region* r = kitRegion(sf2, *preset, key);
            if (r == nullptr) continue;
            const Sf2Sample& s = sf2.samples[size_t(r->sampleIndex)];
            const int use = table.add(useKeyFor(sf2, *r, false, false));
            const int cents = recordedCents(*r, s, key);
            zone[size_t(key)] = Entry{use, cents};
            kit.info.covered[size_t(key)] = true;
            Plan one;
            one.info.name = cleanName(s.name);
            if (one.info.name.empty()) one.info.name = "Drum";
            one.info.family = "percussion";
            one.info.kind = KeymapKind::kUnpitched;
            one.info.covered.fill(true);
            one.info.source = kit.info.source + " key " + std::to_string(key);
            std::array<Entry, 128> all;
            all.fill(Entry{use, cents + (6000 - key * 100)});
            one.zones.push_back(all);
            singles.push_back(std::move(one));
        }
        kit.zones.push_back(zone);
        plans.push_back(std::move(kit));
    }
    for (Plan& p : singles) plans.push_back(std::move(p));
}

// ---------------------------------------------------------------------------------------------
// Keymap order

int familyRank(const std::string& f) {
    const auto& families = keymapFamilies();
    return int(std::find(families.begin(), families.end(), f) - families.begin());
}

std::string uniqueName(const std::string& name, const std::set<std::string>& taken) {
    std::string unique = name;
    for (int n = 2; taken.count(unique); ++n) {
        std::string suffix = " " + std::to_string(n);
        unique = name.substr(0, 15 - suffix.size()) + suffix;
    }
    return unique;
}

// Keymaps of the earlier list (`pinned`, matched by source) keep their index and name, so that
// stored programs keep their sound. Every other keymap either equals one already placed (and
// only adds its General MIDI programs there) or is appended, ordered by family.
bool orderPlans(std::vector<Plan>& plans, const std::vector<KeymapListEntry>& pinned, std::vector<Plan>& out,
                std::string& error) {
    std::map<std::string, size_t> bySource;
    for (size_t i = 0; i < plans.size(); ++i) bySource.emplace(plans[i].info.source, i);
    std::vector<bool> placed(plans.size(), false);
    for (const KeymapListEntry& e : pinned) {
        auto it = bySource.find(e.source);
        if (it == bySource.end() || placed[it->second]) {
            error = "keymap " + std::to_string(e.index) + " (" + e.source + ") has no source any more";
            return false;
        }
        placed[it->second] = true;
        out.push_back(std::move(plans[it->second]));
        out.back().info.name = e.name;
        out.back().pinned = true;
    }
    std::vector<Plan> added;
    for (size_t i = 0; i < plans.size(); ++i) {
        if (placed[i]) continue;
        Plan& p = plans[i];
        auto same = [&](const Plan& q) { return q.zones == p.zones; };
        auto it = std::find_if(out.begin(), out.end(), same);
        if (it == out.end()) it = std::find_if(added.begin(), added.end(), same);
        if (it == added.end()) {
            added.push_back(std::move(p));
            continue;
        }
        for (int g : p.info.gmPrograms) it->info.gmPrograms.push_back(g);
    }
    std::stable_sort(added.begin(), added.end(), [](const Plan& a, const Plan& b) {
        return familyRank(a.info.family) < familyRank(b.info.family);
    });
    std::set<std::string> names;
    for (const Plan& p : out) names.insert(p.info.name);
    for (Plan& p : added) {
        p.info.name = uniqueName(p.info.name, names);
        names.insert(p.info.name);
        out.push_back(std::move(p));
    }
    names.clear();
    for (size_t i = 0; i < out.size(); ++i) {
        out[i].info.index = int(i);
        if (!names.insert(out[i].info.name).second) {
            error = "duplicate keymap name " + out[i].info.name;
            return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Rendering and levels

void renderUses(const Sf2File& sf2, std::vector<Use>& uses, FactoryBuildStats& stats) {
    for (Use& u : uses) {
        u.rateClass = rateClassFor(sf2, u.key);
        u.sound = renderUse(sf2, u.key, kRateClassHz[u.rateClass]);
        stats.loopedSamples += u.sound.loops ? 1 : 0;
        stats.crossfadedLoops += u.sound.seamCrossfaded ? 1 : 0;
        ++stats.rateClassSamples[u.rateClass];
        stats.largestDcRatio = std::max(stats.largestDcRatio, dcRatio(u.sound.data));
    }
    stats.renderedSamples = uses.size();
}

// Each melodic keymap's reference sample is brought to the target level, and the keymap's
// other samples get the same gain so the instrument keeps its balance; the right side of a
// stereo pair takes its left side's gain (the source's image), as far as that keeps it within
// kSideSpread of the target level. A sample shared by several keymaps takes the gain of the
// first.
constexpr double kSideSpread = 1.33;  // 2.5 dB
std::vector<double> levelGains(const std::vector<Plan>& plans, const std::vector<Use>& uses) {
    std::vector<double> useGain(uses.size(), 0.0), planGain(plans.size(), 0.0);
    std::map<std::string, double> byName;
    for (size_t p = 0; p < plans.size(); ++p) {
        const Plan& plan = plans[p];
        if (plan.info.kind != KeymapKind::kPitched) continue;
        const Entry& ref = plan.zones[0][size_t(plan.info.referenceKey)];
        if (ref.use < 0) continue;
        const Use& u = uses[size_t(ref.use)];
        const RenderedSample& s = u.sound;
        const double rms = sampleLevel(std::span<const double>(s.data), s.loops, s.loopStart, kRateClassHz[u.rateClass]);
        if (rms <= 1e-6) continue;
        planGain[p] = kTargetRms / rms;
        auto left = plan.levelFrom.empty() ? byName.end() : byName.find(plan.levelFrom);
        if (left != byName.end())
            planGain[p] = std::clamp(left->second, planGain[p] / kSideSpread, planGain[p] * kSideSpread);
        byName[plan.info.name] = planGain[p];
        // A keymap's own reference sample always takes its gain.
        if (useGain[size_t(ref.use)] == 0.0) useGain[size_t(ref.use)] = planGain[p];
    }
    for (size_t p = 0; p < plans.size(); ++p)
        for (const auto& zone : plans[p].zones)
            for (const Entry& e : zone)
                if (planGain[p] > 0.0 && e.use >= 0 && useGain[size_t(e.use)] == 0.0) useGain[size_t(e.use)] = planGain[p];
    return useGain;
}

// Gain may drive rare peaks up to 12 dB into a soft knee (a sample with one sharp transient
// would otherwise stay far below the set's level); then TPDF dither to 16 bits.
void applyLevel(Use& u, double wanted, uint64_t seed, FactoryBuildStats& stats) {
    double peak = 0.0;
    for (double v : u.sound.data) peak = std::max(peak, std::abs(v));
    double g = wanted > 0.0 ? wanted : 1.0;
    if (peak > 0.0) g = std::min(g, 4.0 * kPeakLimit / peak);
    const bool overdriven = peak * g > kPeakLimit;
    if (overdriven) ++stats.softLimited;
    u.gain = g;
    std::vector<double> scaled(u.sound.data.size());
    const double knee = 0.6 * kPeakLimit, room = kPeakLimit - knee;
    for (size_t i = 0; i < scaled.size(); ++i) {
        double v = u.sound.data[i] * g, a = std::abs(v);
        if (overdriven && a > knee) v = std::copysign(knee + room * std::tanh((a - knee) / room), v);
        scaled[i] = v;
    }
    u.quantised = ditherToGrid(scaled, false, seed);
    u.sound.data = {};
}

void setLevels(const std::vector<Plan>& plans, std::vector<Use>& uses, FactoryBuildStats& stats) {
    const std::vector<double> gains = levelGains(plans, uses);
    // Seeds from the use's place in the list: fixed from build to build.
    for (size_t i = 0; i < uses.size(); ++i) applyLevel(uses[i], gains[i], 0x5EED0000ull + uint64_t(i), stats);
}

// Each pitched sample is measured as stored. Where the recording departs from the soundfont's
// tuning by more than a cent, its header records the measured pitch, so that every key plays in
// tune; a sample without a clear period keeps the soundfont's tuning. Returns the measured
// pitch per use (0 = not measured or unclear).
std::vector<double> measurePitches(const std::vector<Plan>& plans, const std::vector<Use>& uses, FactoryBuildStats& stats) {
    std::vector<double> measured(uses.size(), 0.0);
    std::vector<bool> seen(uses.size(), false);
    for (const Plan& plan : plans) {
        if (plan.info.kind != KeymapKind::kPitched) continue;
        for (const auto& zone : plan.zones) {
            for (const Entry& e : zone) {
                if (e.use < 0 || seen[size_t(e.use)]) continue;
                seen[size_t(e.use)] = true;
                const Use& u = uses[size_t(e.use)];
                const double expected = double(e.cents) + u.sound.shiftCents;
                SamplePitch sp = measureSamplePitch(u.quantised, u.sound.loops, u.sound.loopStart,
                                                    kRateClassHz[u.rateClass], expected);
                ++stats.pitchMeasured;
                // A looser test than the audit's, so that every sample the audit can measure is
                // retuned here.
                if (sp.aperiodicity >= 0.2) {
                    ++stats.pitchUnclear;
                    continue;
                }
                measured[size_t(e.use)] = expected + sp.cents;
                if (std::abs(sp.cents) > 1.0) ++stats.pitchCorrected;
                stats.largestCorrection = std::max(stats.largestCorrection, std::abs(sp.cents));
            }
        }
    }
    return measured;
}

// ---------------------------------------------------------------------------------------------
// Banks

// Each rate class fills banks of the container's size, first fit, largest first; offsets are
// multiples of 4 so that the half- and quarter-rate copies keep loop points on whole samples.
bool packBanks(std::vector<Use>& uses, RomImage& image, FactoryBuildStats& stats, std::string& error) {
    std::vector<size_t> order(uses.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        if (uses[a].rateClass != uses[b].rateClass) return uses[a].rateClass < uses[b].rateClass;
        return uses[a].quantised.size() > uses[b].quantised.size();
    });
    std::vector<size_t> used;
    std::vector<int> bankClass;
    for (size_t i : order) {
        Use& u = uses[i];
        const size_t length = u.quantised.size() + kGap;
        size_t b = 0;
        for (; b < used.size(); ++b)
            if (bankClass[b] == u.rateClass && ((used[b] + 3) & ~size_t(3)) + length <= kFactoryBankSamples) break;
        if (b == used.size()) {
            if (int(used.size()) == kMaxBanks || length > kFactoryBankSamples) {
                error = "the material does not fit " + std::to_string(kMaxBanks) + " banks";
                return false;
            }
            used.push_back(0);
            bankClass.push_back(u.rateClass);
        }
        u.bank = int(b);
        u.offset = uint32_t((used[b] + 3) & ~size_t(3));
        used[b] = u.offset + length;
    }
    for (size_t b = 0; b < used.size(); ++b) {
        RomBank rb;
        rb.sixteenBit = true;
        rb.sampleRate = float(kRateClassHz[bankClass[b]]);
        rb.samples.assign((used[b] + 1) & ~size_t(1), 0);
        image.banks.push_back(std::move(rb));
    }
    for (const Use& u : uses) {
        std::copy(u.quantised.begin(), u.quantised.end(),
                  image.banks[size_t(u.bank)].samples.begin() + std::ptrdiff_t(u.offset));
        stats.sampleFrames += u.quantised.size();
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Headers and keymaps

class HeaderTable {
 public:
    HeaderTable(const std::vector<Use>& uses, const std::vector<double>& measured, RomImage& image)
        : uses_(uses), measured_(measured), image_(image) {
        // Index 0 is the silent header for empty drum keys.
        image_.sampleHeaders.push_back(SampleHeader{0, 0, 6000, 0, 0, 1});
    }
    // A pitched keymap records a measured sample at its measured pitch (the soundfont's detuned
    // layers collapse onto the in-tune sample); otherwise the soundfont's tuning stands.
    int16_t headerFor(const Entry& e, bool pitched) {
        if (e.use < 0) return 0;
        const Use& u = uses_[size_t(e.use)];
        const double measured = measured_[size_t(e.use)];
        const int cents = int(std::lround(pitched && measured != 0.0 ? measured : double(e.cents) + u.sound.shiftCents));
        auto [it, added] = index_.emplace(std::make_pair(e.use, cents), int16_t(image_.sampleHeaders.size()));
        if (!added) return it->second;
        SampleHeader h;
        h.bank = uint8_t(u.bank);
        h.loops = u.sound.loops ? 1 : 0;
        h.rootCents = int16_t(std::clamp(cents, -32768, 32767));
        h.start = u.offset;
        h.end = u.offset + uint32_t(u.quantised.size());
        h.loopStart = u.sound.loops ? u.offset + uint32_t(u.sound.loopStart) : h.end;
        image_.sampleHeaders.push_back(h);
        return it->second;
    }

 private:
    const std::vector<Use>& uses_;
    const std::vector<double>& measured_;
    RomImage& image_;
    std::map<std::pair<int, int>, int16_t> index_;
};

void writeKeymaps(std::vector<Plan>& plans, HeaderTable& headers, RomImage& image, std::vector<KeymapListEntry>& list) {
    for (Plan& p : plans) {
        Keymap km;
        km.name = p.info.name;
        km.zoneCount = int32_t(p.zones.size());
        for (const auto& zone : p.zones) {
            std::array<int16_t, 128> z{};
            for (size_t k = 0; k < 128; ++k) z[k] = headers.headerFor(zone[k], p.info.kind == KeymapKind::kPitched);
            km.zones.push_back(z);
        }
        // Retuning can make a new keymap equal an earlier one; it then only adds its programs.
        auto same = std::find_if(image.keymaps.begin(), image.keymaps.end(),
                                 [&](const Keymap& k) { return k.zones == km.zones; });
        if (!p.pinned && same != image.keymaps.end()) {
            auto& gm = list[size_t(same - image.keymaps.begin())].gmPrograms;
            gm.insert(gm.end(), p.info.gmPrograms.begin(), p.info.gmPrograms.end());
            continue;
        }
        p.info.index = int(image.keymaps.size());
        image.keymaps.push_back(std::move(km));
        list.push_back(p.info);
    }
}

}  // namespace

bool buildFactorySet(const Sf2File& sf2, const FactorySources& sources, const std::vector<KeymapListEntry>& pinned,
                     RomImage& image, std::vector<KeymapListEntry>& list, FactoryBuildStats& stats,
                     std::string& error) {
    image = RomImage{};
    list.clear();
    stats = FactoryBuildStats{};
    UseTable table;
    std::vector<Plan> candidates, plans;
    if (!planMelodic(sf2, sources, table, candidates, error)) return false;
    planKits(sf2, sources, table, candidates);
    if (!orderPlans(candidates, pinned, plans, error)) return false;

    std::vector<Use>& uses = table.uses();
    renderUses(sf2, uses, stats);
    setLevels(plans, uses, stats);
    const std::vector<double> measured = measurePitches(plans, uses, stats);
    if (!packBanks(uses, image, stats, error)) return false;
    HeaderTable headers(uses, measured, image);
    writeKeymaps(plans, headers, image, list);
    image.writeRateTable = false;
    return addFactoryWaves(sf2, sources.waves, image, stats.notes, error);
}

}  // namespace velkor
