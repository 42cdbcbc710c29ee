// Reader for SoundFont 2 files (RIFF "sfbk"): sample headers, presets, instruments and their
// zones, resolved into flat regions with the generator precedence of the format applied.
// The reader works on bytes in memory and never trusts a count, index or offset it reads.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace velkor {

// Generator numbers used by the ROM builder (the format defines 0-60).
enum Sf2Gen : int {
    kGenStartOffset = 0,
    kGenEndOffset = 1,
    kGenLoopStartOffset = 2,
    kGenLoopEndOffset = 3,
    kGenStartCoarseOffset = 4,
    kGenEndCoarseOffset = 12,
    kGenPan = 17,
    kGenAttackVolEnv = 34,
    kGenHoldVolEnv = 35,
    kGenDecayVolEnv = 36,
    kGenSustainVolEnv = 37,
    kGenReleaseVolEnv = 38,
    kGenInstrument = 41,
    kGenKeyRange = 43,
    kGenVelRange = 44,
    kGenLoopStartCoarseOffset = 45,
    kGenKeynum = 46,
    kGenVelocity = 47,
    kGenInitialAttenuation = 48,
    kGenLoopEndCoarseOffset = 50,
    kGenCoarseTune = 51,
    kGenFineTune = 52,
    kGenSampleId = 53,
    kGenSampleModes = 54,
    kGenScaleTuning = 56,
    kGenExclusiveClass = 57,
    kGenOverridingRootKey = 58,
    kGenCount = 61,
};

struct Sf2Sample {
    std::string name;
    uint32_t start = 0;  // frames into the sample data
    uint32_t end = 0;    // one past the last frame
    uint32_t loopStart = 0;
    uint32_t loopEnd = 0;  // first frame after the loop
    uint32_t sampleRate = 0;
    int originalPitch = 60;   // MIDI key of the recording (255 = unpitched, read as 60)
    int pitchCorrection = 0;  // cents
    int sampleLink = 0;
    int sampleType = 1;  // 1 mono, 2 right, 4 left, 8 linked; 0x8000 marks ROM samples
};

// One playable region of a preset: an instrument zone seen through a preset zone.
struct Sf2Region {
    int keyLo = 0, keyHi = 127, velLo = 0, velHi = 127;
    int sampleIndex = 0;
    int instrumentIndex = 0;
    // Generator amounts after precedence: instrument local over instrument global over the
    // default, then preset local over preset global added for the additive generators.
    std::array<int, kGenCount> gen{};
    // Sample frames after the address offsets, limited to the sample data.
    uint32_t start = 0, end = 0, loopStart = 0, loopEnd = 0;

    int rootKey() const;
    // Cents to add to (key - rootKey) * scaleTuning for the playback pitch: coarse, fine and
    // the sample's pitch correction.
    int tuneCents(const Sf2Sample& sample) const;
    bool loops() const { return (gen[kGenSampleModes] & 1) != 0; }
};

struct Sf2Preset {
    std::string name;
    int bank = 0;
    int program = 0;
    std::vector<Sf2Region> regions;
};

struct Sf2Instrument {
    std::string name;
};

struct Sf2File {
    std::vector<Sf2Sample> samples;  // the terminal "EOS" record is dropped
    std::vector<Sf2Instrument> instruments;
    std::vector<Sf2Preset> presets;  // in file order
    // The 16-bit sample data stays in the caller's buffer.
    const uint8_t* sampleData = nullptr;
    size_t sampleFrames = 0;

    int16_t frame(size_t i) const;  // 0 outside the data
};

// Parses a whole SoundFont held in memory. Returns false with a reason on a structural fault;
// zones that point outside the tables are dropped rather than rejected. The bytes must stay
// alive as long as the result is used.
bool parseSf2(const uint8_t* data, size_t size, Sf2File& out, std::string* error = nullptr);

}  // namespace velkor
