// A voice that restarts (a mono retrigger) or is stolen fades its old note out instead of
// cutting it: no one-sample step of the output may be far larger than the largest step the
// music made before it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/factory/program_player.h"

namespace velkor {
namespace {

// The largest ratio of a one-sample step to the largest step before it, from frame `from` on
// (the first note's onset has nothing before it to compare with).
double worstJump(const std::vector<float>& x, size_t from, double& atSeconds) {
  double largest = 0.0, worst = 0.0;
  for (size_t n = 1; n < x.size(); ++n) {
    const double step = std::fabs(static_cast<double>(x[n]) - x[n - 1]);
    if (n >= from && largest > 0.0 && step / largest > worst) {
      worst = step / largest;
      atSeconds = static_cast<double>(n) / kPlayerRate;
    }
    largest = std::max(largest, step);
  }
  return worst;
}

// An E1 bass figure of eighths at 100 bpm: overlapping (legato) or with gaps (detached).
std::vector<TimedNote> bassLine(bool legato) {
  std::vector<TimedNote> notes;
  const int keys[] = {28, 31, 33, 35, 36, 35, 33, 31, 28, 40, 28, 40};
  double t = 0.0;
  for (const int key : keys) {
    notes.push_back({t, t + (legato ? 0.36 : 0.2), key});
    t += 0.3;
  }
  return notes;
}

// Eleven held low notes on eight voices: the last three each steal a held voice. Low notes
// step little from sample to sample, so a cut voice stands out.
std::vector<TimedNote> stealingChords() {
  std::vector<TimedNote> notes;
  const int keys[] = {24, 26, 28, 29, 31, 33, 35, 36, 38, 40, 41};
  for (int i = 0; i < 11; ++i) notes.push_back({0.15 * i, 2.5, keys[i]});
  return notes;
}

TEST(VoiceFade, RestartsAndStealsStepNoFurtherThanFourTimesTheLargestStepBefore) {
  const struct Case {
    const char* program;
    bool poly;  // played in Poly (the program's own mode otherwise)
    std::vector<TimedNote> notes;
    int polyphony;
  } cases[] = {
      {"Finger Bass Sub", false, bassLine(true), 64},  // mono: every note restarts the voice
      {"Finger Bass Sub", false, bassLine(false), 64},
      {"Analog Bass Sub", false, bassLine(true), 64},
      {"Analog Bass Sub", false, bassLine(false), 64},
      {"", true, stealingChords(), 8},
      {"Finger Bass Sub", true, stealingChords(), 8},
  };
  for (const Case& c : cases) {
    ProgramRecord program = *c.program != '\0' ? factoryProgram(c.program) : sineProgram();
    if (c.poly) setReal(program, kRowPoly, 0.0f);
    ProgramPlayer player(program, c.polyphony);
    player.play(c.notes);
    player.renderFor(c.notes.back().off + 0.5);
    const size_t from = static_cast<size_t>(ProgramPlayer::frame(0.1));
    double atL = 0.0, atR = 0.0;
    const double worstL = worstJump(player.left, from, atL);
    const double worstR = worstJump(player.right, from, atR);
    EXPECT_LE(worstL, 4.0) << c.program << " with " << c.notes.size() << " notes, at " << atL << " s";
    EXPECT_LE(worstR, 4.0) << c.program << " with " << c.notes.size() << " notes, at " << atR << " s";
    std::printf("%s, %zu notes on %d voices: largest jump %.2f × the largest step before\n", c.program,
                c.notes.size(), c.polyphony, std::max(worstL, worstR));
  }
}

}  // namespace
}  // namespace velkor
