// Region choice shared by the factory set's keymaps and waves.
#pragma once

#include <set>

#include "tools/rombuild/sf2_reader.h"

namespace velkor {

const Sf2Preset* findPreset(const Sf2File& sf2, int bank, int program);

// True for the right side of a stereo pair (or a sample panned right).
bool isRightSide(const Sf2File& sf2, const Sf2Region& r);
// True when the preset holds stereo pairs: right-channel samples beside left ones.
bool hasStereoPairs(const Sf2File& sf2, const Sf2Preset& preset);

// The region that plays `key` at `velocity`, preferring the left (or mono) side, or the right
// side when `right` is set; outside the preset's range, the region with the nearest key. With
// `roots`, only regions recorded at one of those keys count.
const Sf2Region* pickRegion(const Sf2File& sf2, const Sf2Preset& preset, int key, int velocity, bool right = false,
                            const std::set<int>* roots = nullptr);

// The recorded keys a dense multisample keeps: above `dense` points, every other one counted
// from the top (so the highest stays); keys between kept points play the nearest kept sample.
// Both sides of a stereo pair keep the same keys.
std::set<int> keptRoots(const Sf2Preset& preset, size_t dense);

bool regionLoops(const Sf2Region& r);

// Pitch in cents (MIDI key × 100) at which key `key` of region r plays the sample at its own rate.
int recordedCents(const Sf2Region& r, const Sf2Sample& s, int key);

}  // namespace velkor
