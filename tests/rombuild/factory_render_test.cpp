// Rendering of factory samples (loops kept whole, decays kept to -60 dB, DC removed, bank rate
// by content) and the instrument table's reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "dsp/math_constants.h"
#include "tools/rombuild/factory_render.h"
#include "tools/rombuild/factory_sources.h"

namespace velkor {
namespace {

// A soundfont holding one sample of the given frames at `rate`.
struct OneSample {
    std::vector<uint8_t> bytes;
    Sf2File sf2;
    OneSample(const std::vector<double>& frames, uint32_t rate) {
        for (double v : frames) {
            const auto s = uint16_t(int16_t(std::lround(std::clamp(v, -32768.0, 32767.0))));
            bytes.push_back(uint8_t(s & 0xFF));
            bytes.push_back(uint8_t(s >> 8));
        }
        sf2.sampleData = bytes.data();
        sf2.sampleFrames = frames.size();
        Sf2Sample s;
        s.end = uint32_t(frames.size());
        s.sampleRate = rate;
        sf2.samples.push_back(s);
    }
    UseKey key(bool loops, uint32_t loopStart = 0, uint32_t loopEnd = 0) const {
        UseKey k;
        k.end = uint32_t(sf2.sampleFrames);
        k.loops = loops;
        k.loopStart = loops ? loopStart : k.end;
        k.loopEnd = loops ? loopEnd : k.end;
        return k;
    }
};

double meanOverRms(const std::vector<double>& x) { return dcRatio(x); }

TEST(FactoryRender, LongLoopStaysWholeAndLosesItsDc) {
    // 2 s of a 220.5 Hz tone riding on a DC of 4000, looped over its last 1.5 s (a long
    // ensemble loop): the loop keeps its length and the stored sample has no DC.
    const double rate = 44100.0;
    std::vector<double> x(88200);
    for (size_t i = 0; i < x.size(); ++i) x[i] = 4000.0 + 8000.0 * std::sin(2.0 * kPi * double(i) / 200.0);
    OneSample s(x, 44100);
    RenderedSample r = renderUse(s.sf2, s.key(true, 22050, 88200), rate);
    ASSERT_TRUE(r.loops);
    // The source loop's 66150 samples, rounded to a multiple of 4 for the lower-rate copies.
    EXPECT_NEAR(double(r.data.size() - r.loopStart), 66150.0, 2.0);
    EXPECT_LT(meanOverRms(r.data), 0.01);
    std::vector<double> loop(r.data.begin() + std::ptrdiff_t(r.loopStart), r.data.end());
    EXPECT_LT(meanOverRms(loop), 0.01);
}

TEST(FactoryRender, OneShotKeepsItsDecayToSixtyDecibelsBelowThePeak) {
    // A tone decaying 20 dB per second: -60 dB is reached at 3 s of its 5 s.
    const double rate = 32000.0;
    std::vector<double> x(size_t(5 * rate));
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = 20000.0 * std::pow(10.0, -double(i) / rate) * std::sin(2.0 * kPi * 440.0 * double(i) / rate);
    OneSample s(x, 32000);
    RenderedSample r = renderUse(s.sf2, s.key(false), rate);
    EXPECT_FALSE(r.loops);
    const double seconds = double(r.data.size()) / rate;
    EXPECT_GT(seconds, 2.95);
    EXPECT_LT(seconds, 3.1);
    EXPECT_LT(meanOverRms(r.data), 0.01);
}

TEST(FactoryRender, RateFollowsTheBandTheSourceHas) {
    const double rate = 44100.0;
    std::vector<double> low(44100), bright(44100);
    uint32_t seed = 1;
    for (size_t i = 0; i < low.size(); ++i) {
        low[i] = 10000.0 * std::sin(2.0 * kPi * 200.0 * double(i) / rate);
        seed = seed * 1664525u + 1013904223u;
        bright[i] = double(int32_t(seed >> 16) - 32768) * 0.3;  // white noise
    }
    OneSample a(low, 44100), b(bright, 44100), c(bright, 32000);
    EXPECT_EQ(rateClassFor(a.sf2, a.key(false)), kRate11k);
    UseKey full = a.key(false);
    full.fullBand = true;
    EXPECT_EQ(rateClassFor(a.sf2, full), kRate44k);
    EXPECT_EQ(rateClassFor(b.sf2, b.key(false)), kRate44k);
    EXPECT_EQ(rateClassFor(c.sf2, c.key(false)), kRate32k);  // never above the source's rate
}

TEST(FactorySources, ReadsRowsAndRejectsMalformedOnes) {
    FactorySources out;
    std::string error;
    ASSERT_TRUE(parseFactorySources("# comment\nmelodic\t0\t0\tGrand Pno\tpiano\tpitched\t1\tfull\n"
                                    "kit\t128\t25\tTR-808 Kit\nwave\t0\t4\tE.Piano\t36,48\n",
                                    out, error))
        << error;
    ASSERT_EQ(out.melodic.size(), 1u);
    EXPECT_EQ(out.melodic[0].name, "Grand Pno");
    EXPECT_EQ(out.melodic[0].kind, KeymapKind::kPitched);
    EXPECT_TRUE(out.melodic[0].fullBand);
    ASSERT_EQ(out.kits.size(), 1u);
    EXPECT_EQ(out.kits[0].program, 25);
    ASSERT_EQ(out.waves.size(), 1u);
    EXPECT_EQ(out.waves[0].keys, (std::vector<int>{36, 48}));
    const char* bad[] = {
        "melodic\t0\t0\tGrand Pno\tpiano\tpitched\t1\n",                  // a field short
        "melodic\t0\t0\tGrand Pno\tpiano\tloud\t1\tfit\n",                // unknown kind
        "melodic\t0\t0\tGrand Pno\tpiano\tpitched\t1\twide\n",            // unknown band
        "melodic\t0\t128\tGrand Pno\tpiano\tpitched\t1\tfit\n",           // program out of range
        "melodic\t0\t0\tA Name Too Long 16\tpiano\tpitched\t1\tfit\n",    // name over 15
        "melodic\t0\t0\tGrand Pno\tpiano\tpitched\t6\tfit\n",             // six zones
        "kit\t0\t25\tTR-808 Kit\n",                                       // kit outside bank 128
        "wave\t0\t4\tE.Piano\t36,,48\n",                                  // empty key
        "organ\t0\t16\tOrgan\n",                                          // unknown row
    };
    for (const char* row : bad) {
        const std::string text = std::string("melodic\t0\t1\tOk\tpiano\tpitched\t1\tfit\nwave\t0\t4\tE\t60\n") + row;
        EXPECT_FALSE(parseFactorySources(text, out, error)) << row;
        EXPECT_NE(error.find("line 3"), std::string::npos) << error;
    }
}

}  // namespace
}  // namespace velkor
