// Program records and the key=value text: writing, reading, the legacy synthesis layer and
// text that is malformed.
#include "library/program_record.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <vector>

#include "params/param_registry.h"

namespace velkor {
namespace {

// Every helper below reads rows through this one process-wide registry, so row indices and keys
// here match the ones the reader and writer use.
const ParamRegistry& reg() { return ParamRegistry::instance(); }

// Each test starts from the state initProgram gives: name "Init", category 12, and every row at
// its default, as InitAndCategories checks.
ProgramRecord freshProgram() {
  ProgramRecord program;
  initProgram(program);
  return program;
}

// Records hold rows normalized to [0, 1]. fromNormalized maps a row back to the real units the
// text carries, so the expectations below read as the numbers written in the text.
float realValue(const ProgramRecord& program, const char* key) {
  const int r = reg().indexOfKey(key);
  return reg().fromNormalized(r, program.values[r]);
}

// getline drops each '\n' and yields nothing after the final one, so a text ending in a newline
// gives exactly one element per line.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// A program with every row at a random position and a few WAV paths.
ProgramRecord randomProgram(uint32_t seed) {
  // A fixed seed makes each random program the same on every run, so a failing seed can be
  // repeated.
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  ProgramRecord program = freshProgram();
  for (float& v : program.values) v = unit(rng);
  // The name holds ';' and '=' so the round trip shows that a value is taken whole after the first
  // '=' and that newline-separated text is not split at ';'.
  program.name = "Warm Pad; = 2";
  program.category = 7;
  program.wavPaths[1] = "/samples/choir.wav";
  // Backslashes, '=' and ';' in a path must come back verbatim, like the name.
  program.wavPaths[7] = "D:\\Samples\\with=equals;semi.wav";
  return program;
}

TEST(ProgramText, InitWritesNameCategoryAndEveryRow) {
  const std::string text = programToText(freshProgram(), "");
  ASSERT_EQ(text.back(), '\n');
  const std::vector<std::string> l = lines(text);
  // 660 = the name and cat lines plus one line per row (658). Init writes no WAV lines because
  // every path is empty.
  ASSERT_EQ(l.size(), 660u);
  EXPECT_EQ(l[0], "name=Init");
  EXPECT_EQ(l[1], "cat=12");
  EXPECT_EQ(l[2], "vol=0.78");
  EXPECT_EQ(l[3], "poly=0");
  EXPECT_EQ(l[4], "glide=0.001");
  // Layer 1's rows start at row 36, and each layer is 33 rows long, so layer 2's "on" row is at 36
  // + 33.
  EXPECT_EQ(l[2 + 36], "l1on=1");
  EXPECT_EQ(l[2 + 36 + 33], "l2on=0");
  EXPECT_EQ(l[2 + 36 + 15], "l1cut=20000");
  EXPECT_EQ(l[2 + 14], "lfo1rate=5.2");
  EXPECT_EQ(l[659], "wid=1.1");
  for (int r = 0; r < kParamCount; ++r) {
    EXPECT_EQ(l[2 + r].substr(0, reg().info(r).key.size() + 1), reg().info(r).key + "=");
  }
}

TEST(ProgramText, PrefixedTextHasRowsOnly) {
  ProgramRecord program = randomProgram(1);
  const std::vector<std::string> l = lines(programToText(program, "p."));
  // With a prefix there are no name or cat lines. The two paths set in randomProgram follow the
  // rows, named by 1-based layer: wavPaths[1] becomes l2wav and wavPaths[7] becomes l8wav.
  ASSERT_EQ(l.size(), 658u + 2u);  // rows and the two WAV lines
  EXPECT_EQ(l[0].substr(0, 6), "p.vol=");
  EXPECT_EQ(l[658], "p.l2wav=/samples/choir.wav");
  EXPECT_EQ(l[659], "p.l8wav=D:\\Samples\\with=equals;semi.wav");
}

// Stepped rows come back exactly; continuous rows come back to the six significant digits the
// text carries.
TEST(ProgramText, RoundTripsThroughText) {
  for (const char* prefix : {"", "p."}) {
    for (uint32_t seed = 1; seed <= 20; ++seed) {
      const ProgramRecord original = randomProgram(seed);
      const std::string text = programToText(original, prefix);
      // The copy starts from Init, not from the original, so any row the reader skipped would show
      // up as a default instead of the random value.
      ProgramRecord copy = freshProgram();
      programFromText(copy, text, prefix);
      for (int r = 0; r < kParamCount; ++r) {
        const float a = reg().fromNormalized(r, original.values[r]);
        const float b = reg().fromNormalized(r, copy.values[r]);
        // The tolerance is relative above 1 and absolute below it. For example, a = 20000 allows
        // 0.2, and a = 0.3 allows 1e-5.
        if (reg().stepCount(r) > 0) {
          ASSERT_EQ(a, b) << reg().info(r).key;
        } else {
          ASSERT_NEAR(a, b, 1e-5f * std::max(1.0f, std::fabs(a))) << reg().info(r).key;
        }
      }
      EXPECT_EQ(copy.wavPaths, original.wavPaths);
      // Reading the text sets paths only. Handles stay null until a sample is loaded elsewhere.
      EXPECT_EQ(copy.wavHandles[1], nullptr);
      if (*prefix == '\0') {
        EXPECT_EQ(copy.name, original.name);
        EXPECT_EQ(copy.category, original.category);
      } else {
        // Prefixed text carries no name, so the copy keeps the one freshProgram gave it.
        EXPECT_EQ(copy.name, "Init");
      }
    }
  }
  // The defaults are short decimals, so "Init" comes back bit for bit.
  const ProgramRecord init = freshProgram();
  ProgramRecord copy = freshProgram();
  // Every row is first moved off its default, so the equality only holds if the text sets every
  // row back.
  copy.values.fill(0.5f);
  programFromText(copy, programToText(init, ""), "");
  EXPECT_EQ(copy.values, init.values);
  EXPECT_EQ(programToText(copy, ""), programToText(init, ""));
}

// The cases pin the splitter's rules. Empty segments and segments without '=' are dropped. A pair
// splits at its first '=' only. Keys keep their spaces. An empty key or value is kept. With '\n'
// as the separator, trailing spaces and '\r' are trimmed from the value.
TEST(ProgramText, SplitKeyValues) {
  const struct {
    const char* text;
    char separator;
    KeyValueList pairs;
  } cases[] = {
      {"a=1;b=2", ';', {{"a", "1"}, {"b", "2"}}},
      {"a=1;b=2;", ';', {{"a", "1"}, {"b", "2"}}},
      {"a=1\r\nb=2  \r \n", '\n', {{"a", "1"}, {"b", "2"}}},
      {" a =1", ';', {{" a ", "1"}}},
      {"a==x=;b=;=c", ';', {{"a", "=x="}, {"b", ""}, {"", "c"}}},
      {";;noequals;;x=1", ';', {{"x", "1"}}},
      {"a=1;b=2", '\n', {{"a", "1;b=2"}}},
      {"", ';', {}},
  };
  for (const auto& c : cases) EXPECT_EQ(splitKeyValues(c.text, c.separator), c.pairs) << c.text;
}

// Each case applies a text to a fresh "Init" and checks one real value.
TEST(ProgramText, ReadsValuesLikeTheWriterMeantThem) {
  // Several rules are pinned here. A text containing a newline is split at newlines only. Keys
  // must match exactly. A repeated key takes its last value. Out-of-range values clamp to the
  // row's range; for example, lfo1rate 100 gives 30 and -5 gives 0.05. Unparseable text gives the
  // row's minimum, so l1cut gets 20 rather than its default 20000. Leading spaces and trailing
  // junk around a number are ignored. Stepped rows round to the nearest step: 5.5 gives 6 and 1.49
  // gives 1. Unknown keys and layer 9 change nothing.
  const struct {
    const char* text;
    const char* key;
    float value;
  } cases[] = {
      {"l1cut=13227.2232;l1ft=1", "l1ft", 1.0f},
      {"l1cut=1000\nl1ft=1", "l1ft", 1.0f},
      {"vol=0.5;poly=1\nbup=3", "vol", 0.5f},     // split at newlines only...
      {"vol=0.5;poly=1\nbup=3", "poly", 0.0f},    // ...so poly stays at its default
      {"vol=0.5\r\npoly=1", "vol", 0.5f},
      {"vol=0.5   \npoly=1", "vol", 0.5f},
      {"vol =0.5\npoly=1", "vol", 0.78f},         // a key with a space is another key
      {" vol=0.5\npoly=1", "vol", 0.78f},
      {"vol=0.1;vol=0.2", "vol", 0.2f},           // the later pair wins
      {"lfo1rate=100", "lfo1rate", 30.0f},
      {"lfo1rate=-5", "lfo1rate", 0.05f},
      {"l1cut=abc", "l1cut", 20.0f},
      {"l1cut=1e999", "l1cut", 20000.0f},
      {"vol=nan", "vol", 0.0f},
      {"vol=inf", "vol", 1.0f},
      {"vol=  0.25xyz", "vol", 0.25f},
      {"bup=5.5", "bup", 6.0f},
      {"poly=1.49", "poly", 1.0f},
      {"unknown=1;l9on=1", "vol", 0.78f},
  };
  for (const auto& c : cases) {
    ProgramRecord program = freshProgram();
    programFromText(program, c.text, "");
    EXPECT_FLOAT_EQ(realValue(program, c.key), c.value) << c.text;
  }
}

// Categories clamp to 0..18, so 25 and an overflowing number give 18. Negative, overflowing
// negative and non-numeric text give 0.
TEST(ProgramText, NameCategoryAndWavLines) {
  const struct {
    const char* text;
    int category;
  } categories[] = {{"cat=25", 18}, {"cat=-4", 0}, {"cat=x", 0}, {"cat=3", 3},
                    {"cat=99999999999999999999", 18}, {"cat=-99999999999999999999", 0}};
  for (const auto& c : categories) {
    ProgramRecord program = freshProgram();
    programFromText(program, c.text, "");
    EXPECT_EQ(program.category, c.category) << c.text;
  }

  ProgramRecord program = freshProgram();
  // The name keeps everything after its first '='. The digit in lNwav is 1-based and limited to
  // 1..8, so l3wav fills wavPaths[2], while l9wav, l0wav and the longer key l3wavx are ignored.
  programFromText(program, "name=Bells = Nice;cat=11;l3wav=/a/b.wav;l9wav=x;l0wav=y;l3wavx=z", "");
  EXPECT_EQ(program.name, "Bells = Nice");
  EXPECT_EQ(program.category, 11);
  EXPECT_EQ(program.wavPaths[2], "/a/b.wav");
  EXPECT_EQ(program.wavHandles[2], nullptr);
  for (int layer : {0, 1, 3, 4, 5, 6, 7}) EXPECT_TRUE(program.wavPaths[layer].empty());
  // An empty value clears a path that was set before.
  programFromText(program, "l3wav=", "");
  EXPECT_TRUE(program.wavPaths[2].empty());

  // With a prefix, name and category are never read, prefixed or not.
  ProgramRecord prefixed = freshProgram();
  // With the "p." prefix, only prefixed row and WAV keys are read. The unprefixed vol=0.1 is
  // ignored, and so are name and cat in either form.
  programFromText(prefixed, "name=A\np.name=B\np.cat=3\np.vol=0.5\nvol=0.1\np.l2wav=/w.wav", "p.");
  EXPECT_EQ(prefixed.name, "Init");
  EXPECT_EQ(prefixed.category, 12);
  EXPECT_FLOAT_EQ(realValue(prefixed, "vol"), 0.5f);
  EXPECT_EQ(prefixed.wavPaths[1], "/w.wav");
}

TEST(ProgramText, LegacySynthLayerMovesToTheFirstLayerThatIsOff) {
  ProgramRecord program = freshProgram();
  // l1on and l2on are set, so layer 3 is the first layer that is off. sxp, scut and slev land in
  // layer 3's xp, scut and lev rows, and sbogus is ignored.
  programFromText(program, "son=1;l1on=1;l2on=1;sxp=-12;scut=800;slev=0.9;sbogus=3", "");
  const struct {
    const char* key;
    float value;
  } expected[] = {{"l3on", 1},   {"l3src", 2},     {"l3lev", 0.9f}, {"l3vs", 0.5f},
                  {"l3klo", 0},  {"l3khi", 127},   {"l3xp", -12},   {"l3fine", 0},
                  {"l3pan", 0},  {"l3scut", 800},  {"l4on", 0},     {"l3cut", 20000}};
  // The other rows of the chosen layer get fixed values: source 2, velocity 0.5, the full key
  // range 0..127, fine and pan 0. l3cut stays at its default, and layer 4 stays off.
  for (const auto& e : expected) EXPECT_NEAR(realValue(program, e.key), e.value, 1e-3f) << e.key;

  std::string allOn;
  for (char d = '1'; d <= '8'; ++d) allOn += std::string("l") + d + "on=1;";
  ProgramRecord full = freshProgram();
  // With all eight layers on, the legacy layer still lands on layer 8, replacing its settings.
  // Without slev, the level is 0.6.
  programFromText(full, allOn + "son=1;sxp=5", "");
  EXPECT_EQ(realValue(full, "l8src"), 2.0f);
  EXPECT_EQ(realValue(full, "l8xp"), 5.0f);
  EXPECT_EQ(realValue(full, "l8lev"), 0.6f);

  // The layer is chosen after the whole text is applied; "son" below 0.5 changes nothing.
  for (const char* text : {"son=0;sxp=-12;scut=800", "son=0.49;l2on=1", "sxp=3", "son=1;son=0"}) {
    ProgramRecord untouched = freshProgram();
    programFromText(untouched, text, "");
    ProgramRecord expectedProgram = freshProgram();
    // Expected results: "son=1;son=0" ends with son at 0, "son=0.49" is below the threshold, and a
    // bare "sxp" without "son" does nothing. The expected record is Init, plus l2on when the text
    // sets it.
    programFromText(expectedProgram, std::string(text).find("l2on") != std::string::npos
                                         ? "l2on=1" : "", "");
    EXPECT_EQ(untouched.values, expectedProgram.values) << text;
  }

  // In the state chunk the legacy keys carry the prefix too.
  ProgramRecord state = freshProgram();
  // Layer 1 is on in Init, so layer 2 is the first off layer that receives the prefixed legacy
  // settings.
  programFromText(state, "p.son=1\np.sxp=7", "p.");
  EXPECT_EQ(realValue(state, "l2on"), 1.0f);
  EXPECT_EQ(realValue(state, "l2xp"), 7.0f);
}

// Only exact keys l1on..l8on and son count, each when its value is at least 0.5. Every occurrence
// counts, across ';' or newline separators. For example, "l2on=0.5" counts and "l3on=0.49" does
// not.
TEST(ProgramText, CountActiveLayers) {
  const struct {
    const char* text;
    int count;
  } cases[] = {
      {"l1on=1;l2on=0.5;l3on=0.49;son=1", 3},
      {"l1on=1;l1on=1", 2},  // duplicates count twice
      {"l9on=1;l0on=1;l1onx=1;xson=1;l1on =1", 0},
      {"name=x\nl4on=1\nson=0.5\n", 2},
      {"", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(countActiveLayers(c.text), c.count) << c.text;
}

TEST(ProgramText, SetByKey) {
  ProgramRecord program = freshProgram();
  const ProgramRecord before = program;
  // Unknown and empty keys leave every row untouched.
  setByKey(program, "nosuchkey", 1.0f);
  setByKey(program, "", 1.0f);
  EXPECT_EQ(program.values, before.values);
  // setByKey takes a real value and clamps it to the row's range, as reading text does.
  setByKey(program, "l5cut", 1e9f);
  EXPECT_EQ(realValue(program, "l5cut"), 20000.0f);
  setByKey(program, "l5xp", -7.0f);
  EXPECT_EQ(realValue(program, "l5xp"), -7.0f);
}

// Whatever the text, the record stays valid: values in [0, 1], category in range.
TEST(ProgramText, MalformedTextLeavesAValidRecord) {
  // The odd texts below include a 100000-character key and value, an embedded NUL, extreme floats
  // and integers, and bytes that are not valid UTF-8.
  std::string longKey(100000, 'k');
  const std::string texts[] = {
      "",
      "=",
      "==\n==\n",
      ";;;;;",
      "\n\n\r\r\n",
      std::string("vol=0.5\0poly=2", 14),
      longKey + "=1",
      "vol=" + longKey,
      "son=1;s=1;so=1;s" + longKey + "=2",
      "son=1;son=1;son=1;sson=1;ssxp=4",
      "l1cut=-1e38;l1aa=0;l1ad=-0;glide=1e-45;eqmf=nan;l1km=1e30;l1xp=-1e30",
      "cat=2147483648;cat=-2147483649",
      "\xff\xfe=\x80;vol=\xc3\xa9",
  };
  for (const std::string& text : texts) {
    // The prefix "s" overlaps the legacy key letter, so keys like "sson" and "ssxp" are tried as
    // prefixed legacy keys too.
    for (const char* prefix : {"", "p.", "s"}) {
      ProgramRecord program = freshProgram();
      programFromText(program, text, prefix);
      for (int r = 0; r < kParamCount; ++r) {
        ASSERT_GE(program.values[r], 0.0f) << reg().info(r).key;
        ASSERT_LE(program.values[r], 1.0f) << reg().info(r).key;
      }
      ASSERT_GE(program.category, 0);
      ASSERT_LT(program.category, kCategoryCount);
      EXPECT_GE(countActiveLayers(text), 0);
    }
  }
}

TEST(ProgramRecord, InitAndCategories) {
  ProgramRecord program = randomProgram(3);
  // The handle gets a non-null address so the check below shows initProgram clears it.
  program.wavHandles[4] = reinterpret_cast<const WavSample*>(&program);
  initProgram(program);
  EXPECT_EQ(program.name, "Init");
  EXPECT_EQ(program.category, 12);
  for (int r = 0; r < kParamCount; ++r) EXPECT_EQ(program.values[r], reg().defaultNormalized(r));
  for (int layer = 0; layer < kLayerCount; ++layer) {
    EXPECT_TRUE(program.wavPaths[layer].empty());
    EXPECT_EQ(program.wavHandles[layer], nullptr);
  }
  // 19 names give the valid range 0..18 that category reading clamps to. Init's category 12 is
  // "Pad".
  EXPECT_EQ(kCategoryNames.size(), 19u);
  EXPECT_EQ(kCategoryNames[0], "Piano");
  EXPECT_EQ(kCategoryNames[11], "Mallet & Bell");
  EXPECT_EQ(kCategoryNames[12], "Pad");
  EXPECT_EQ(kCategoryNames[15], "Choir & Voice");
  EXPECT_EQ(kCategoryNames[18], "Arpeggio");
}

}  // namespace
}  // namespace velkor
