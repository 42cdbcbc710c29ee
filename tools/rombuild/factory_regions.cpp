/*
 * Chooses SoundFont regions for the factory build. It finds a preset, tells stereo sides apart by
 * sample type or pan, picks the closest region for a key and velocity, and thins dense
 * multisamples to a set of root keys that pickRegion can then be limited to.
 */
#include "tools/rombuild/factory_regions.h"

namespace velkor {

const Sf2Preset* findPreset(const Sf2File& sf2, int bank, int program) {
    for (const Sf2Preset& p : sf2.presets)
        if (p.bank == bank && p.program == program) return &p;
    return nullptr;
}

bool isRightSide(const Sf2File& sf2, const Sf2Region& r) {
    return sf2.samples[size_t(r.sampleIndex)].sampleType == 2 || r.gen[kGenPan] > 0;
}

bool hasStereoPairs(const Sf2File& sf2, const Sf2Preset& preset) {
    bool right = false, left = false;
    for (const Sf2Region& r : preset.regions) {
        const int type = sf2.samples[size_t(r.sampleIndex)].sampleType;
        right = right || type == 2;
        left = left || type == 4;
    }
    return right && left;
}

const Sf2Region* pickRegion(const Sf2File& sf2, const Sf2Preset& preset, int key, int velocity, bool right,
                            const std::set<int>* roots) {
    const Sf2Region* best = nullptr;
    int bestScore = 1 << 30;
    for (const Sf2Region& r : preset.regions) {
        if (velocity < r.velLo || velocity > r.velHi) continue;
        if (roots != nullptr && !roots->count(r.rootKey())) continue;
        int distance = key < r.keyLo ? r.keyLo - key : key > r.keyHi ? key - r.keyHi : 0;
        // Key distance counts four times and a side mismatch once, so the side only decides
        // between equally distant regions. For key 60 with right unset, a right region one key
        // away scores 5 and beats a left region two keys away at 8.
        int score = distance * 4 + (isRightSide(sf2, r) != right ? 1 : 0);
        if (score < bestScore) {
            best = &r;
            bestScore = score;
        }
    }
    return best;
}

std::set<int> keptRoots(const Sf2Preset& preset, size_t dense) {
    std::set<int> all;
    for (const Sf2Region& r : preset.regions) all.insert(r.rootKey());
    if (all.size() <= dense) return all;
    std::set<int> kept;
    size_t i = 0;
    // Walking from the highest root, the even positions are kept. For roots {40,45,50,55,60} with
    // dense 4, the result is {40,50,60}.
    for (auto it = all.rbegin(); it != all.rend(); ++it, ++i)
        if (i % 2 == 0) kept.insert(*it);
    return kept;
}

bool regionLoops(const Sf2Region& r) {
    return r.loops() && r.loopEnd > r.loopStart + 1 && r.loopStart >= r.start;
}

int recordedCents(const Sf2Region& r, const Sf2Sample& s, int key) {
    int scale = r.gen[kGenScaleTuning];
    // For key 60, root 60, scale tuning 100 and a tuneCents result of 0, this gives 6000.
    return key * 100 - ((key - r.rootKey()) * scale + r.tuneCents(s));
}

}  // namespace velkor
