// The ROM audit on small containers made with the writer: a clean set passes, and each kind of
// fault (coverage, tuning, loop seam, level) is caught.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <numbers>

#include "rom/writer/rom_writer.h"
#include "tools/rombuild/rom_audit.h"

namespace velkor {
namespace {

// A tone with a period of exactly 100 samples at 30075 Hz (300.75 Hz, 6241.4 cents), looped over
// its last 30 cycles; `gain` scales it.
std::vector<int16_t> tone(double gain) {
    std::vector<int16_t> x(4000);
    for (size_t i = 0; i < x.size(); ++i) {
        double t = 2.0 * std::numbers::pi * double(i) / 100.0;
        x[i] = int16_t(std::lround(gain * 8000.0 * (std::sin(t) + 0.3 * std::sin(3 * t)) / 16.0) * 16);
    }
    return x;
}

struct Set {
    RomImage image;
    std::vector<KeymapListEntry> list;

    Set() {
        RomBank bank;
        bank.sampleRate = 30075.0f;
        bank.samples = tone(1.0);
        std::vector<int16_t> quiet = tone(0.3);
        bank.samples.insert(bank.samples.end(), quiet.begin(), quiet.end());
        image.banks.push_back(bank);
        image.sampleHeaders = {SampleHeader{0, 0, 6000, 0, 0, 1},           // silent
                               SampleHeader{0, 1, 6241, 0, 1000, 4000},     // loud tone
                               SampleHeader{0, 1, 6241, 4000, 5000, 8000}};  // quiet tone
        addKeymap("Tone", KeymapKind::kPitched, 1);
        addKeymap("Tone 2", KeymapKind::kPitched, 1);
    }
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
        list.push_back(e);
    }
    bool audit(RomAuditResult* result = nullptr) {
        std::vector<uint8_t> bytes;
        std::string error;
        EXPECT_TRUE(writeSoundRom(image, 4, bytes, error)) << error;
        SoundRom rom;
        EXPECT_TRUE(rom.parse(bytes.data(), bytes.size(), "test"));
        FILE* sink = std::fopen("/dev/null", "w");
        bool ok = auditSoundRom(rom, list, sink, result);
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
             s.image.sampleHeaders.push_back(SampleHeader{0, 1, 6241, 4000, 5000, 8000});
             s.addKeymap("Tone 3", KeymapKind::kPitched, 1);
             s.image.keymaps[0].zones[0].fill(2);
         }},
        {"drum key the source covers is silent", [](Set& s) {
             s.addKeymap("Kit", KeymapKind::kDrumKit, 0);
             s.list.back().covered[36] = true;
         }},
        {"uncovered drum key sounds", [](Set& s) {
             s.addKeymap("Kit", KeymapKind::kDrumKit, 1);
         }},
        {"list and ROM disagree", [](Set& s) { s.list[1].name = "Other"; }},
    };
    for (const Case& c : cases) {
        Set s;
        c.spoil(s);
        EXPECT_FALSE(s.audit()) << c.what;
    }
    // A drum kit that sounds exactly on its covered keys passes.
    Set kit;
    kit.addKeymap("Kit", KeymapKind::kDrumKit, 0);
    kit.image.keymaps.back().zones[0][36] = 1;
    kit.list.back().covered[36] = true;
    EXPECT_TRUE(kit.audit());
}

}  // namespace
}  // namespace velkor
