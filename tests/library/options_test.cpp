// options.ini: reading with its clamps, the written form, and the file in the user folder.
#include "library/options.h"

#include <gtest/gtest.h>

#include <string>

#include "library/platform/file_io.h"
#include "tests/library/temp_home.h"

namespace velkor {
namespace {

TEST(OptionsFile, ReadsClampsAndIgnoresOtherKeys) {
  struct Case {
    const char* text;
    float scale;
    int oversample;
    int polyphony;
    const char* dataPath;
  };
  // Scale clamps into 0.5 to 2.5 and polyphony into 16 to 128. Text that does not parse lands at
  // the low end, but scale=nan lands at 2.5. An oversample other than 1 or 2 keeps 2. Keys match
  // only exactly, and a repeated key takes its last value.
  const Case cases[] = {
      {"", 1.0f, 2, 64, ""},
      {"scale=3\noversample=1\npolyphony=8\n", 2.5f, 1, 16, ""},
      {"scale=0.1\noversample=0\npolyphony=1000\n", 0.5f, 2, 128, ""},
      {"scale=abc\noversample=3\npolyphony=x\n", 0.5f, 2, 16, ""},
      {"scale=nan\noversample=a\n", 2.5f, 2, 64, ""},
      {"scale=1.5 \ndatapath=/a b \n", 1.5f, 2, 64, "/a b "},
      {"scale=1.25\r\noversample=1\r\npolyphony=96\r\ndatapath=/x=y\r\n", 1.25f, 1, 96, "/x=y"},
      {"Scale=2\nscale =2\n scale=2\npolyphony\nunknown=1\n", 1.0f, 2, 64, ""},
      {"scale=2\nscale=0.75\n", 0.75f, 2, 64, ""},
      {"polyphony=99999999999\n", 1.0f, 2, 128, ""},
  };
  for (const Case& c : cases) {
    OptionValues v;
    // Each case starts from a fresh OptionValues, so a key absent from the text shows its default:
    // 1.0, 2, 64 and an empty path.
    readOptionsText(c.text, v);
    EXPECT_EQ(v.scale, c.scale) << c.text;
    EXPECT_EQ(v.oversample, c.oversample) << c.text;
    EXPECT_EQ(v.polyphony, c.polyphony) << c.text;
    EXPECT_EQ(v.dataPath, c.dataPath) << c.text;
  }
}

TEST(OptionsFile, WrittenFormAndFile) {
  OptionValues values;
  EXPECT_EQ(optionsText(values), "scale=1.00\noversample=2\npolyphony=64\ndatapath=\n");
  values.scale = 1.234f;
  // Line breaks in the path are written as spaces, so the written file gains no scale line of its
  // own. Scale is written with two decimals.
  values.dataPath = "/a\nscale=2\r";
  EXPECT_EQ(optionsText(values), "scale=1.23\noversample=2\npolyphony=64\ndatapath=/a scale=2 \n");

  TempHome home;
  Options& options = Options::instance();
  const std::string file = home.userFolder() + "/options.ini";
  loadOptions();  // no file: defaults, nothing written
  EXPECT_EQ(options.scale.load(), 1.0f);
  EXPECT_EQ(options.oversample.load(), 2);
  EXPECT_EQ(options.polyphony.load(), 64);
  std::string text;
  EXPECT_FALSE(readWholeFile(file, text));

  options.scale = 1.234f;
  options.polyphony = 96;
  options.setDataPath("/data/rom.bin");
  saveOptions();
  ASSERT_TRUE(readWholeFile(file, text));
  EXPECT_EQ(text, "scale=1.23\noversample=2\npolyphony=96\ndatapath=/data/rom.bin\n");
  EXPECT_EQ(options.scale.load(), 1.234f);  // the record keeps its value until the next start

  // Reset to defaults first, so the values seen after loading come from the file; its 2.75 is
  // clamped to 2.5.
  options.setValues(OptionValues{});
  ASSERT_TRUE(writeWholeFile(file, "oversample=1\r\nscale=2.75\r\n"));
  loadOptions();
  EXPECT_EQ(options.scale.load(), 2.5f);
  EXPECT_EQ(options.oversample.load(), 1);
  EXPECT_EQ(options.polyphony.load(), 64);  // not in the file: unchanged
}

}  // namespace
}  // namespace velkor
