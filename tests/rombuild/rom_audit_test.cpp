// The ROM audit on small containers made with the writer: a clean set passes, and each kind of
// fault (coverage, tuning, loop seam, level, DC, kits, and against a small soundfont: cut
// loops and decays, lost bandwidth) is caught.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <numbers>
#include <string>

#include "rom/writer/rom_writer.h"
#include "tools/rombuild/rom_audit.h"

namespace velkor {
namespace {

// A tone with a period of exactly 100 samples at 30075 Hz (300.75 Hz, 6241.4 cents), looped over
// its last 30 cycles; `gain` scales it.
std::vector<int16_t> tone(double gain) {
    // Forty whole periods of 100 samples, so the header loop end at 4000 falls on the same phase
    // as its start at 1000 and the seam is clean.
    std::vector<int16_t> x(4000);
    for (size_t i = 0; i < x.size(); ++i) {
        double t = 2.0 * std::numbers::pi * double(i) / 100.0;
        // Dividing by 16, rounding and multiplying back leaves every value a multiple of 16. Its
        // magnitude is at most 1.3 × 8000 = 10400, well inside int16.
        x[i] = int16_t(std::lround(gain * 8000.0 * (std::sin(t) + 0.3 * std::sin(3 * t)) / 16.0) * 16);
    }
    return x;
}

// A soundfont in memory: one sample at 44.1 kHz of the tone's shape (period 100 samples there,
// 6000 frames, 0.136 s), looped over 4400 frames (0.0998 s, as the stored loop of 3000 frames
// at 30075 Hz), with `bright` of a 15 kHz sine added; presets 0:0 and 0:1 play it everywhere.
struct Source {
    std::vector<uint8_t> bytes;
    Sf2File sf2;

    // sf2.sampleData points into bytes, so a Source must stay where it was built. Set holds it
    // through a unique_ptr, which keeps it in place.
    explicit Source(double bright = 0.0) {
        for (int i = 0; i < 6000; ++i) {
            double t = 2.0 * std::numbers::pi * double(i) / 100.0;
            // At 44100 Hz a period of 100 is 441 Hz, the same 100-sample period the bank stores at
            // 30075 Hz. `bright` adds a 15 kHz sine of 8000 × bright on top.
            double v = 8000.0 * (std::sin(t) + 0.3 * std::sin(3 * t) +
                                 bright * std::sin(2.0 * std::numbers::pi * 15000.0 * i / 44100.0));
            // Low byte first, then high: the SoundFont's little-endian 16-bit order.
            auto q = uint16_t(int16_t(std::lround(v)));
            bytes.push_back(uint8_t(q));
            bytes.push_back(uint8_t(q >> 8));
        }
        sf2.sampleData = bytes.data();
        sf2.sampleFrames = 6000;
        addSample(0, 6000);
        addPreset(0, 0, 0, true);
        addPreset(0, 1, 0, true);
    }
    // The loop is fixed at 1000 and 5400 past start. That is 4400 frames, 44 whole periods, or
    // 4400 / 44100 ≈ 0.0998 s, the same time as the ROM's 3000-frame loop at 30075 Hz.
    void addSample(uint32_t start, uint32_t end) {
        Sf2Sample sample;
        sample.name = "tone " + std::to_string(sf2.samples.size());
        sample.start = start;
        sample.end = end;
        sample.loopStart = start + 1000;
        sample.loopEnd = start + 5400;
        sample.sampleRate = 44100;
        sf2.samples.push_back(sample);
    }
    // sampleIndex indexes sf2.samples unchecked, so it must name a sample already added. Mode 1
    // loops and mode 0 plays once.
    void addPreset(int bank, int program, int sampleIndex, bool loops) {
        const Sf2Sample& sample = sf2.samples[size_t(sampleIndex)];
        Sf2Region region;
        region.sampleIndex = sampleIndex;
        region.gen[kGenOverridingRootKey] = 62;
        region.gen[kGenSampleModes] = loops ? 1 : 0;
        region.start = sample.start;
        region.end = sample.end;
        region.loopStart = sample.loopStart;
        region.loopEnd = sample.loopEnd;
        sf2.presets.push_back(Sf2Preset{"p", bank, program, {region}});
    }
};

// A small ROM under audit: one 30075 Hz bank holding the loud tone at 0–4000 and a 0.3-gain copy
// at 4000–8000, three headers over it, and the keymap list the parsed ROM is checked against.
struct Set {
    RomImage image;
    std::vector<KeymapListEntry> list;
    std::unique_ptr<Source> source;  // the source checks run when set

    Set() {
        RomBank bank;
        bank.sampleRate = 30075.0f;
        bank.samples = tone(1.0);
        std::vector<int16_t> quiet = tone(0.3);
        bank.samples.insert(bank.samples.end(), quiet.begin(), quiet.end());
        image.banks.push_back(bank);
        // Going by the spoils below, the second field is the loop flag, then the root in cents,
        // start, loop start and end. Header 1 loops over 1000–4000, which is 30 periods. Header 0
        // is one sample long and silent.
        image.sampleHeaders = {SampleHeader{0, 0, 6000, 0, 0, 1},           // silent
                               SampleHeader{0, 1, 6241, 0, 1000, 4000},     // loud tone
                               SampleHeader{0, 1, 6241, 4000, 5000, 8000}};  // quiet tone
        // Both keymaps put header 1 on every key, so the clean set measures one pitch and one
        // loop.
        addKeymap("Tone", KeymapKind::kPitched, 1);
        addKeymap("Tone 2", KeymapKind::kPitched, 1);
    }
    // Keymaps and list entries are appended together, so e.index equals the keymap's position.
    // Pitched keymaps start fully covered and drum kits uncovered. "0:n p" names bank 0, program
    // n, and Source provides only n = 0 and 1.
    void addKeymap(const char* name, KeymapKind kind, int16_t header) {
        Keymap k;
        k.name = name;
        k.zones.push_back({});
        k.zones[0].fill(header);
        image.keymaps.push_back(k);
        KeymapListEntry e;
        e.index = int(list.size());
        e.name = name;
        e.kind = kind;
        e.covered.fill(kind != KeymapKind::kDrumKit);
        e.source = "0:" + std::to_string(list.size()) + " p";
        list.push_back(e);
    }
    // A kit whose source is preset 128:program; keys 36–39 play header 1.
    void addKit(const char* name, int program) {
        // Starting from header 0 leaves every key silent except 36–39.
        addKeymap(name, KeymapKind::kDrumKit, 0);
        for (int key = 36; key < 40; ++key) {
            image.keymaps.back().zones[0][size_t(key)] = 1;
            list.back().covered[size_t(key)] = true;
        }
        list.back().source = "128:" + std::to_string(program) + " p";
    }
    // Writes the image and parses it back, so the audit sees the ROM as stored. A failed write or
    // parse is recorded through EXPECT_TRUE, but the audit still runs. The report goes to
    // /dev/null, and the source checks run only when source is set.
    bool audit(RomAuditResult* result = nullptr) {
        std::vector<uint8_t> bytes;
        std::string error;
        EXPECT_TRUE(writeSoundRom(image, 4, bytes, error)) << error;
        SoundRom rom;
        EXPECT_TRUE(rom.parse(bytes.data(), bytes.size(), "test"));
        FILE* sink = std::fopen("/dev/null", "w");
        bool ok = auditSoundRom(rom, list, sink, result, source ? &source->sf2 : nullptr);
        std::fclose(sink);
        return ok;
    }
};

TEST(RomAudit, CleanSetPassesWithItsFigures) {
    Set s;
    RomAuditResult r;
    EXPECT_TRUE(s.audit(&r));
    EXPECT_EQ(r.failures, 0);
    EXPECT_EQ(r.pitchMeasured, 1);
    EXPECT_LT(r.worstPitchCents, 1.0);
    EXPECT_EQ(r.loopsChecked, 1);
    EXPECT_EQ(r.levelsChecked, 2);
}

TEST(RomAudit, EachFaultIsCaught) {
    struct Case {
        const char* what;
        void (*spoil)(Set&);
    };
    const Case cases[] = {
        {"tuning 20 cents off", [](Set& s) { s.image.sampleHeaders[1].rootCents = 6261; }},
        {"loop seam jumps a quarter period", [](Set& s) { s.image.sampleHeaders[1].loopStart = 1025; }},
        {"key on a silent header", [](Set& s) { s.image.keymaps[0].zones[0][40] = 0; }},
        {"level 10 dB below the others", [](Set& s) {
             // Header 3 copies the quiet tone. Keymap 0 now plays header 2 at 0.3 of the others'
             // level: 20·log10(0.3) ≈ −10.5 dB.
             s.image.sampleHeaders.push_back(SampleHeader{0, 1, 6241, 4000, 5000, 8000});
             s.addKeymap("Tone 3", KeymapKind::kPitched, 1);
             s.image.keymaps[0].zones[0].fill(2);
         }},
        {"drum key the source covers is silent", [](Set& s) {
             // Every key of this kit plays silent header 0, while the list says key 36 is covered.
             s.addKeymap("Kit", KeymapKind::kDrumKit, 0);
             s.list.back().covered[36] = true;
         }},
        {"uncovered drum key sounds", [](Set& s) {
             // Every key plays header 1, but a drum kit's list entry starts with no key covered.
             s.addKeymap("Kit", KeymapKind::kDrumKit, 1);
         }},
        {"list and ROM disagree", [](Set& s) { s.list[1].name = "Other"; }},
        {"DC of 5 % of the RMS", [](Set& s) {
             // 320 is a multiple of 16, so the grid holds. Against the loud tone's RMS of about
             // 8000 × √(1.09 / 2) ≈ 5906 it is 5.4 %.
             for (size_t i = 0; i < 4000; ++i) s.image.banks[0].samples[i] = int16_t(s.image.banks[0].samples[i] + 320);
         }},
        {"two kits play the same samples", [](Set& s) {
             // Both kits put header 1 on keys 36–39.
             s.addKit("Kit A", 0);
             s.addKit("Kit B", 1);
         }},
    };
    // Each case starts from a fresh clean Set, so only its own spoil can make the audit fail.
    for (const Case& c : cases) {
        Set s;
        c.spoil(s);
        EXPECT_FALSE(s.audit()) << c.what;
    }
    // A drum kit that sounds exactly on its covered keys passes.
    Set kit;
    // Only key 36 sounds, and only key 36 is covered.
    kit.addKeymap("Kit", KeymapKind::kDrumKit, 0);
    kit.image.keymaps.back().zones[0][36] = 1;
    kit.list.back().covered[36] = true;
    EXPECT_TRUE(kit.audit());
}

TEST(RomAudit, MeasuresBandwidthAndDecay) {
    std::vector<float> high(44100), low(44100), decay(44100);
    for (size_t i = 0; i < high.size(); ++i) {
        high[i] = float(std::sin(2.0 * std::numbers::pi * 15000.0 * double(i) / 44100.0));
        low[i] = float(std::sin(2.0 * std::numbers::pi * 1000.0 * double(i) / 44100.0));
        decay[i] = low[i] * float(std::pow(10.0, -3.0 * double(i) / 22050.0));  // −60 dB after 0.5 s
    }
    // Nearly all of a 15 kHz sine's energy lies above 12 kHz, and none of a 1 kHz sine's does.
    EXPECT_GT(energyFractionAbove(high, 44100.0, 12000.0), 0.95);
    EXPECT_LT(energyFractionAbove(low, 44100.0, 12000.0), 1e-6);
    EXPECT_EQ(energyFractionAbove(high, 24000.0, 12000.0), 0.0);  // nothing can lie above Nyquist
    EXPECT_NEAR(secondsToMinus60Db(decay, 44100.0), 0.5, 0.015);
    // A tone that never falls by 60 dB reports its whole length: 44100 samples at 44100 Hz.
    EXPECT_NEAR(secondsToMinus60Db(low, 44100.0), 1.0, 1e-9);
}

TEST(RomAudit, SourceChecksCatchEachFault) {
    struct Case {
        const char* what;
        void (*spoil)(Set&);
        bool passes;
    };
    // Setting loopStart to 3700 leaves 300 of the 3000 loop frames, a tenth of the source loop's
    // duration.
    const Case cases[] = {
        {"clean set against its source", [](Set&) {}, true},
        {"one-shot where the source loops", [](Set& s) { s.image.sampleHeaders[1].loops = 0; }, false},
        {"loop re-cut to a tenth of the source loop",
         [](Set& s) { s.image.sampleHeaders[1].loopStart = 3700; }, false},
        {"one-shot as long as the source one-shot", [](Set& s) {
             // Both sides play once here: 4000 frames at 30075 Hz last 0.133 s, against the
             // source's 6000 at 44100 Hz, 0.136 s.
             s.image.sampleHeaders[1].loops = 0;
             for (Sf2Preset& p : s.source->sf2.presets) p.regions[0].gen[kGenSampleModes] = 0;
         }, true},
        {"one-shot cut before the source decays", [](Set& s) {
             s.image.sampleHeaders[1].loops = 0;
             // 2000 frames last 0.067 s, about half the source.
             s.image.sampleHeaders[1].end = 2000;
             s.image.sampleHeaders[1].loopStart = 1000;
             for (Sf2Preset& p : s.source->sf2.presets) p.regions[0].gen[kGenSampleModes] = 0;
         }, false},
        {"bright source in a bank that cannot hold it", [](Set& s) { s.source = std::make_unique<Source>(0.3); }, false},
        {"source preset missing", [](Set& s) { s.list[1].source = "0:9 gone"; }, false},
        {"two kits play the same samples, their sources differ", [](Set& s) {
             // Sample 1 holds the same frames as sample 0, but kit B's source uses sample 1 and
             // kit A's uses sample 0, so the ROM's shared header 1 no longer matches the sources.
             s.source->addSample(0, 6000);
             s.source->addPreset(128, 0, 0, true);
             s.source->addPreset(128, 1, 1, true);
             s.addKit("Kit A", 0);
             s.addKit("Kit B", 1);
         }, false},
        {"two kits play the same samples, as their sources do", [](Set& s) {
             // Both kit presets use sample 0, so sharing header 1 matches the source.
             s.source->addPreset(128, 0, 0, true);
             s.source->addPreset(128, 1, 0, true);
             s.addKit("Kit A", 0);
             s.addKit("Kit B", 1);
         }, true},
    };
    for (const Case& c : cases) {
        Set s;
        // Every case starts from the plain Source, so the clean case matches the ROM.
        s.source = std::make_unique<Source>();
        c.spoil(s);
        RomAuditResult r;
        EXPECT_EQ(s.audit(&r), c.passes) << c.what;
    }
}

}  // namespace
}  // namespace velkor
