// The builder's signal steps: loop-preserving resampling, dither, period measurement,
// harmonic analysis, and the keymap list text.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "dsp/math_constants.h"
#include "tools/rombuild/keymap_list.h"
#include "tools/rombuild/pitch_measure.h"
#include "tools/rombuild/sample_dsp.h"
#include "tools/rombuild/wave_analysis.h"

namespace velkor {
namespace {

// Harmonics 1, 2 and 3 of a period of `period` samples.
std::vector<double> tone(size_t n, double period, double amplitude = 10000.0) {
    // Harmonic amplitudes 1, 0.5 and 0.25 with sine phases 0, 0.4 and −1.0, all scaled by
    // `amplitude`. The harmonic analysis test expects exactly these.
    std::vector<double> x(n);
    for (size_t i = 0; i < n; ++i) {
        double t = 2.0 * kPi * double(i) / period;
        x[i] = amplitude * (std::sin(t) + 0.5 * std::sin(2 * t + 0.4) + 0.25 * std::sin(3 * t - 1.0));
    }
    return x;
}

std::vector<float> toFloat(const std::vector<double>& x) {
    return std::vector<float>(x.begin(), x.end());
}

TEST(Resampling, LoopStaysSeamlessAndPitchFollowsTheEffectiveRate) {
    struct Case {
        double period;  // source samples per cycle; the loop holds 8 cycles
        double inRate, outRate;
    };
    // The cases go down from 44.1 kHz, down from 32 kHz with a short 9-sample period, and up from
    // 22.05 kHz with a long period.
    for (Case c : {Case{50.0, 44100.0, 30075.0}, Case{9.0, 32000.0, 25062.0}, Case{401.0, 22050.0, 30075.0}}) {
        SCOPED_TRACE(c.period);
        // Truncated to whole samples: 400, 72 and 3208.
        const size_t loopLen = size_t(c.period * 8.0), loopStart = 1000;
        std::vector<double> src = tone(loopStart + loopLen, c.period);
        ResampledLoop r = resampleLooped(src, loopStart, loopStart + loopLen, c.inRate, c.outRate);
        const size_t outLoop = r.data.size() - r.loopStart;
        EXPECT_EQ(r.loopStart % 4, 0u);
        EXPECT_EQ(outLoop, loopOutputLength(loopLen, c.inRate, c.outRate));
        // Short loops skip the multiple-of-4 check. The 72-sample loop taken from 32000 Hz to
        // 25062 Hz comes to about 72 × 25062 / 32000 ≈ 56 samples.
        if (outLoop >= 64) {
            EXPECT_EQ(outLoop % 4, 0u);
        }
        // The rate the loop really plays at. For period 50, 400 samples scale to 272.8; at 272
        // samples the rate is 44100 × 272 / 400 = 29988 Hz, not 30075.
        EXPECT_NEAR(r.effectiveRate, c.inRate * double(outLoop) / double(loopLen), 1e-9);
        // The seam step is no larger than the steps inside the loop.
        double inside = 0.0;
        for (size_t i = r.loopStart; i + 1 < r.data.size(); ++i) inside = std::max(inside, std::abs(r.data[i + 1] - r.data[i]));
        // The wrap from the last sample back to loopStart is compared with the largest step inside
        // the loop, with 0.1 % slack.
        EXPECT_LE(std::abs(r.data[r.loopStart] - r.data.back()), inside * 1.001);
        // Played on from the loop, the period is the source's scaled by the effective rate.
        std::vector<float> played;
        // Repeats the whole loop to at least 20000 samples, so the measurement crosses the seam
        // many times.
        while (played.size() < 20000)
            for (size_t i = r.loopStart; i < r.data.size(); ++i) played.push_back(float(r.data[i]));
        // For example, 50 × 29988 / 44100 ≈ 34.0 samples.
        const double expected = c.period * r.effectiveRate / c.inRate;
        PitchMeasurement m = measurePeriod(played, expected);
        ASSERT_TRUE(m.reliable);
        EXPECT_NEAR(centsOff(expected, m.period), 0.0, 0.05);
    }
}

TEST(Resampling, OneShotKeepsLengthRatioAndPitch) {
    std::vector<double> src = tone(44100, 100.0);  // 441 Hz at 44.1 kHz
    // One second in gives one second out, 25062 samples. 441 Hz then has a period of 25062 / 441 ≈
    // 56.83 samples.
    std::vector<double> out = resampleSignal(src, 44100.0, 25062.0);
    EXPECT_EQ(out.size(), 25062u);
    // Measures on samples 2000–20000, away from both ends.
    std::vector<float> mid(out.begin() + 2000, out.begin() + 20000);
    PitchMeasurement m = measurePeriod(mid, 25062.0 / 441.0);
    ASSERT_TRUE(m.reliable);
    EXPECT_NEAR(centsOff(25062.0 / 441.0, m.period), 0.0, 0.05);
}

TEST(Dither, TwelveBitGridIsDeterministicAndUnbiased) {
    std::vector<double> x(50000);
    // Stays within 3 of 1234.3, mostly between grid points 1232 and 1248, so the dither decides
    // which point each sample takes.
    for (size_t i = 0; i < x.size(); ++i) x[i] = 1234.3 + 3.0 * std::sin(double(i) * 0.01);
    // The same seed gives the same output, and another seed gives another output.
    std::vector<int16_t> a = ditherToGrid(x, true, 42), b = ditherToGrid(x, true, 42), c = ditherToGrid(x, true, 43);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    double err = 0.0;
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i] % 16, 0);
        EXPECT_LE(std::abs(double(a[i]) - x[i]), 32.0);  // TPDF: within two steps
        err += double(a[i]) - x[i];
    }
    // The mean error over 50000 samples must stay within half a unit, so the dither adds no bias.
    EXPECT_NEAR(err / double(a.size()), 0.0, 0.5);
    // The grid's limits: 12-bit stops at 32752, 16-bit at 32767.
    std::vector<double> loud = {40000.0, -40000.0};
    // 32752 = 2047 × 16 is the largest multiple of 16 not above 32767. −32768 = −2048 × 16 fits
    // both grids.
    EXPECT_EQ(ditherToGrid(loud, true, 1), (std::vector<int16_t>{32752, -32768}));
    EXPECT_EQ(ditherToGrid(loud, false, 1), (std::vector<int16_t>{32767, -32768}));
}

TEST(PitchMeasure, NonIntegerPeriodsToHundredthsOfACentAndNoiseIsUnclear) {
    for (double period : {7.3, 33.17, 250.5, 911.0}) {
        SCOPED_TRACE(period);
        // At least 40 periods and 16384 samples: period 911 gets 36440.
        std::vector<float> x = toFloat(tone(size_t(std::max(16384.0, period * 40)), period, 0.3));
        // The hint is 2^(40/1200) ≈ 1.0234 times the true period, yet the result must land within
        // 0.05 cents.
        PitchMeasurement m = measurePeriod(x, period * std::pow(2.0, 40.0 / 1200.0));  // expectation 40 cents off
        ASSERT_TRUE(m.reliable);
        EXPECT_NEAR(centsOff(period, m.period), 0.0, 0.05);
    }
    // Uniform noise in ±0.5 from a seeded generator, so the case repeats exactly.
    DitherRng rng(7);
    std::vector<float> noise(16384);
    for (float& v : noise) v = float(rng.uniform() - 0.5);
    EXPECT_FALSE(measurePeriod(noise, 100.0).reliable);
    // 100 samples hold only two periods of 50.
    EXPECT_FALSE(measurePeriod(std::vector<float>(100, 0.0f), 50.0).reliable);  // too short
}

TEST(WaveAnalysis, RecoversHarmonicAmplitudesAndPhases) {
    const double period = 123.4;
    std::vector<float> x = toFloat(tone(4000, period, 0.25));
    HarmonicSpectrum s;
    ASSERT_TRUE(analyseHarmonics(x, period, 16, 8, s));
    ASSERT_EQ(s.amplitudes.size(), 8u);
    // The tone is built at 0.25, yet the first harmonic reads 1.0, so the amplitudes come out
    // relative to it. Harmonics 4 to 8 are absent.
    const double amps[] = {1.0, 0.5, 0.25, 0, 0, 0, 0, 0};
    const double phases[] = {0.0, 0.4, -1.0};
    for (size_t h = 0; h < 8; ++h) EXPECT_NEAR(s.amplitudes[h], amps[h], 2e-3) << h;
    for (size_t h = 0; h < 3; ++h) EXPECT_NEAR(s.phases[h], phases[h], 2e-3) << h;
    EXPECT_FALSE(analyseHarmonics(std::vector<float>(100, 0.0f), period, 16, 8, s));  // too short
}

TEST(KeymapList, RoundTripsAndRejectsBadLines) {
    KeymapListEntry a;
    a.index = 0;
    a.name = "Grand Pno";
    a.family = "piano";
    a.covered.fill(true);
    a.gmPrograms = {0, 1, 3};
    a.source = "0:0 Yamaha Grand Piano";
    KeymapListEntry b;
    b.index = 1;
    b.name = "Standard Kit";
    b.family = "drum kit";
    b.kind = KeymapKind::kDrumKit;
    b.referenceKey = 38;
    for (int k : {27, 28, 29, 35, 36, 81}) b.covered[size_t(k)] = true;
    const std::string text = formatKeymapList({a, b});
    // Covered keys 27, 28, 29, 35, 36 and 81 are written as runs.
    EXPECT_NE(text.find("27-29,35-36,81"), std::string::npos);
    std::vector<KeymapListEntry> back;
    std::string error;
    ASSERT_TRUE(parseKeymapList(text, back, error)) << error;
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].gmPrograms, a.gmPrograms);
    EXPECT_EQ(back[1].kind, KeymapKind::kDrumKit);
    EXPECT_EQ(back[1].covered, b.covered);
    EXPECT_EQ(back[1].source, b.source);
    // Fields are tab-separated: index, name, family, kind, zone count, reference key, covered
    // keys, GM programs and source, with "-" for an empty list. The last line stops after three
    // fields.
    for (const char* bad : {"0\tName\tpiano\tpitched\t6\t60\t0-127\t-\tx",         // six zones
                            "0\tA name longer than 15\tpiano\tpitched\t1\t60\t-\t-\tx",
                            "0\tName\tpiano\tloud\t1\t60\t-\t-\tx",                  // unknown kind
                            "0\tName\tpiano\tpitched\t1\t60\t5-2\t-\tx",             // reversed keys
                            "0\tName\tpiano\tpitched\t1\t60\t-\t128\tx",             // program 128
                            "0\tName\tpiano"}) {
        EXPECT_FALSE(parseKeymapList(bad, back, error)) << bad;
    }
}

}  // namespace
}  // namespace velkor
