// SoundFont reader: generator precedence on a small hand-made file, and damaged files.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tools/rombuild/sf2_reader.h"

namespace velkor {
namespace {

struct Bytes {
    std::vector<uint8_t> v;
    void u16(unsigned x) { v.push_back(uint8_t(x)); v.push_back(uint8_t(x >> 8)); }
    void u32(uint32_t x) { u16(x & 0xFFFF); u16(x >> 16); }
    void str(const char* s, size_t n) {
        for (size_t i = 0; i < n; ++i) v.push_back(i < std::strlen(s) ? uint8_t(s[i]) : 0);
    }
    void add(const Bytes& b) {
        for (uint8_t x : b.v) v.push_back(x);
    }
};

Bytes chunk(const char* id, const Bytes& body) {
    Bytes c;
    c.str(id, 4);
    c.u32(uint32_t(body.v.size()));
    c.add(body);
    if (body.v.size() & 1) c.v.push_back(0);
    return c;
}

Bytes list(const char* type, const std::vector<Bytes>& chunks) {
    Bytes body;
    body.str(type, 4);
    for (const Bytes& c : chunks) body.add(c);
    return chunk("LIST", body);
}

struct GenSpec {
    unsigned oper;
    unsigned amount;
};
unsigned range(int lo, int hi) { return unsigned(lo) | unsigned(hi) << 8; }

// One sample of 100 frames; instrument 0 with a global zone and one sample zone; preset 0:5 with
// a global zone and one zone pointing at instrument 0.
struct Fixture {
    std::vector<std::vector<GenSpec>> presetZones = {
        {{52, 3}},                                  // preset global: fine tune +3
        {{43, range(50, 65)}, {51, 1}, {41, 0}}};   // keys 50–65, coarse +1, instrument 0
    std::vector<std::vector<GenSpec>> instZones = {
        {{54, 1}, {51, 2}},                                        // global: loop, coarse +2
        {{43, range(60, 72)}, {58, 64}, {0, 2}, {52, 5}, {53, 0}}};  // keys 60–72, root 64, start +2
    int sampleId = 0;

    std::vector<uint8_t> build() const {
        Bytes smpl;
        for (int i = 0; i < 100 + 46; ++i) smpl.u16(unsigned(i * 100));
        Bytes phdr, pbag, pgen, inst, ibag, igen, shdr, pmod, imod;
        auto gens = [](const std::vector<std::vector<GenSpec>>& zones, Bytes& bag, Bytes& gen) {
            unsigned n = 0;
            for (const auto& z : zones) {
                bag.u16(n);
                bag.u16(0);
                for (const GenSpec& g : z) {
                    gen.u16(g.oper);
                    gen.u16(g.amount);
                    ++n;
                }
            }
            bag.u16(n);
            bag.u16(0);
            gen.u32(0);
        };
        gens(presetZones, pbag, pgen);
        gens(instZones, ibag, igen);
        phdr.str("Test Preset", 20); phdr.u16(5); phdr.u16(0); phdr.u16(0); phdr.u32(0); phdr.u32(0); phdr.u32(0);
        phdr.str("EOP", 20); phdr.u16(0); phdr.u16(0); phdr.u16(uint16_t(presetZones.size())); phdr.u32(0); phdr.u32(0); phdr.u32(0);
        inst.str("Test Inst", 20); inst.u16(0);
        inst.str("EOI", 20); inst.u16(uint16_t(instZones.size()));
        shdr.str("Sine(L)", 20); shdr.u32(0); shdr.u32(100); shdr.u32(20); shdr.u32(80); shdr.u32(22050);
        shdr.v.push_back(60); shdr.v.push_back(uint8_t(int8_t(-7))); shdr.u16(0); shdr.u16(4);
        shdr.str("EOS", 20); for (int i = 0; i < 26; ++i) shdr.v.push_back(0);
        pmod.str("", 10); imod.str("", 10);
        (void)sampleId;
        Bytes body;
        body.str("sfbk", 4);
        body.add(list("INFO", {chunk("ifil", [] { Bytes b; b.u16(2); b.u16(1); return b; }())}));
        body.add(list("sdta", {chunk("smpl", smpl)}));
        body.add(list("pdta", {chunk("phdr", phdr), chunk("pbag", pbag), chunk("pmod", pmod), chunk("pgen", pgen),
                               chunk("inst", inst), chunk("ibag", ibag), chunk("imod", imod), chunk("igen", igen),
                               chunk("shdr", shdr)}));
        return chunk("RIFF", body).v;
    }
};

TEST(Sf2Reader, ResolvesGeneratorPrecedenceAndRanges) {
    const std::vector<uint8_t> bytes = Fixture{}.build();
    Sf2File sf2;
    std::string error;
    ASSERT_TRUE(parseSf2(bytes.data(), bytes.size(), sf2, &error)) << error;
    ASSERT_EQ(sf2.samples.size(), 1u);
    ASSERT_EQ(sf2.presets.size(), 1u);
    const Sf2Preset& p = sf2.presets[0];
    EXPECT_EQ(p.name, "Test Preset");
    EXPECT_EQ(p.program, 5);
    ASSERT_EQ(p.regions.size(), 1u);
    const Sf2Region& r = p.regions[0];
    EXPECT_EQ(r.keyLo, 60);  // preset 50–65 ∩ instrument 60–72
    EXPECT_EQ(r.keyHi, 65);
    EXPECT_EQ(r.rootKey(), 64);  // overriding root key
    // coarse: instrument global 2 + preset 1; fine: instrument 5 + preset global 3; sample −7.
    EXPECT_EQ(r.tuneCents(sf2.samples[0]), 300 + 8 - 7);
    EXPECT_TRUE(r.loops());       // sample mode from the instrument's global zone
    EXPECT_EQ(r.start, 2u);       // start offset
    EXPECT_EQ(r.end, 100u);
    EXPECT_EQ(r.loopStart, 20u);
    EXPECT_EQ(r.loopEnd, 80u);
    EXPECT_EQ(sf2.frame(3), 300);
    EXPECT_EQ(sf2.frame(1u << 30), 0);  // outside the data
}

TEST(Sf2Reader, DamagedFilesFailOrDropZonesWithoutCrashing) {
    const std::vector<uint8_t> good = Fixture{}.build();
    Sf2File sf2;
    // Every truncation either fails or yields regions inside the data.
    for (size_t n = 0; n < good.size(); n += 7) {
        if (parseSf2(good.data(), n, sf2)) {
            for (const Sf2Preset& p : sf2.presets)
                for (const Sf2Region& r : p.regions) EXPECT_LE(r.end, sf2.sampleFrames);
        }
    }
    EXPECT_FALSE(parseSf2(nullptr, 0, sf2));
    // A last chunk of odd length whose pad byte lies past the end (found by fuzzing: the walk
    // stepped beyond the data).
    Bytes odd;
    odd.str("sfbk", 4);
    odd.str("junk", 4);
    odd.u32(3);
    odd.str("abc", 3);
    Bytes riff;
    riff.str("RIFF", 4);
    riff.u32(uint32_t(odd.v.size()));
    riff.add(odd);
    EXPECT_FALSE(parseSf2(riff.v.data(), riff.v.size(), sf2));
    std::vector<uint8_t> wrongMagic = good;
    wrongMagic[8] = 'x';
    EXPECT_FALSE(parseSf2(wrongMagic.data(), wrongMagic.size(), sf2));

    // A zone naming a sample or instrument that does not exist is dropped.
    Fixture badSample;
    badSample.instZones[1].back() = {53, 9};
    auto bytes = badSample.build();
    ASSERT_TRUE(parseSf2(bytes.data(), bytes.size(), sf2));
    EXPECT_TRUE(sf2.presets[0].regions.empty());
    Fixture badInstrument;
    badInstrument.presetZones[1].back() = {41, 7};
    bytes = badInstrument.build();
    ASSERT_TRUE(parseSf2(bytes.data(), bytes.size(), sf2));
    EXPECT_TRUE(sf2.presets[0].regions.empty());
    // Address offsets that point past the data are limited to it.
    Fixture farOffset;
    farOffset.instZones[1][2] = {4, 30000};  // coarse start offset: 30000 · 32768 frames
    bytes = farOffset.build();
    ASSERT_TRUE(parseSf2(bytes.data(), bytes.size(), sf2));
    for (const Sf2Region& r : sf2.presets[0].regions) EXPECT_LE(r.end, sf2.sampleFrames);
}

}  // namespace
}  // namespace velkor
