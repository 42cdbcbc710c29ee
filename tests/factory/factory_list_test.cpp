// `velkor-render --list-programs` shows the factory programs as the browser numbers them, with
// their categories and layer counts.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "library/program_record.h"
#include "tests/support/temp_folder.h"

namespace velkor {
namespace {

// Runs the render tool with --list-programs and returns everything it prints. If the pipe cannot
// be opened the result is empty, so the row-count assertion below fails instead of the test
// reading garbage.
std::string runListing() {
  std::string out;
  std::FILE* pipe = ::popen((std::string(VELKOR_RENDER) + " --list-programs").c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, got);
  // A nonzero status from pclose means the tool exited with an error, even if it printed rows.
  EXPECT_EQ(::pclose(pipe), 0);
  return out;
}

TEST(FactoryListing, ListsEveryFactoryProgramWithCategoryAndLayers) {
  std::istringstream lines(runListing());  // HOME is a fresh folder: no user programs
  std::vector<std::vector<std::string>> rows;
  for (std::string line; std::getline(lines, line);) {
    std::vector<std::string> fields;
    std::istringstream split(line);
    // Each output line is one program, split on tabs into number, name, category and layer count.
    for (std::string f; std::getline(split, f, '\t');) fields.push_back(f);
    rows.push_back(fields);
  }
  // The per-category counts below add up to 1018, and so do the layer counts
  // (176+448+186+185+11+7+2+3).
  ASSERT_EQ(rows.size(), 1018u);
  EXPECT_EQ(rows[0], (std::vector<std::string>{"001", "Royal Concert", "Piano", "1"}));
  // The first field is the 1-based position zero-padded to three digits: row 98 prints "099", and
  // row 1017 prints "1018" with no padding needed.
  EXPECT_EQ(rows[98][0], "099");
  EXPECT_EQ(rows[98][1], "Studio Kit 2");
  EXPECT_EQ(rows[1017][0], "1018");

  std::map<std::string, int> perCategory;
  std::array<int, 9> layers{};
  for (const auto& r : rows) {
    ASSERT_EQ(r.size(), 4u) << r[0];  // no "U": factory entries only
    ++perCategory[r[2]];
    // The layer count indexes the nine-slot tally directly, so it must lie between 0 and 8.
    ++layers[static_cast<size_t>(std::stoi(r[3]))];
  }
  const std::array<int, kCategoryCount> want = {57, 49, 68, 39, 72, 41, 83, 49, 43, 70,
                                                70, 78, 63, 89, 68, 14, 25, 26, 14};
  for (int c = 0; c < kCategoryCount; ++c) {
    // Each category is looked up by its display name and matched against the third field of every
    // row.
    EXPECT_EQ(perCategory[std::string(kCategoryNames[static_cast<size_t>(c)])], want[static_cast<size_t>(c)]) << c;
  }
  EXPECT_EQ(layers, (std::array<int, 9>{0, 176, 448, 186, 185, 11, 7, 2, 3}));
}

std::string renderDemoWith(const std::string& program, const std::filesystem::path& out) {
  // Program names with spaces arrive already quoted for the shell. Standard output is discarded,
  // so only the written WAV file matters.
  const std::string command = std::string(VELKOR_RENDER) + " --rate 22050 --oversample 1 --tail 0 --program " +
                              program + " tests/data/demo.mid " + out.string() + " >/dev/null";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  std::ifstream in(out, std::ios::binary);
  // Reads the whole rendered file as bytes; a missing file gives an empty string.
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The demo file starts with a program change to 0; a program named on the command line wins.
TEST(FactoryListing, RenderPlaysTheProgramNamedOnTheCommandLine) {
  const char* source = std::getenv("VELKOR_SOURCE_DIR");
  // The command names tests/data/demo.mid by a relative path, so the working directory moves to
  // the source tree when VELKOR_SOURCE_DIR is set.
  if (source != nullptr) std::filesystem::current_path(source);
  const test::TempFolder folder("factory");
  const std::filesystem::path& dir = folder.path();
  const std::string first = renderDemoWith("0", dir / "first.wav");
  const std::string byName = renderDemoWith("\"Royal Concert\"", dir / "by-name.wav");
  const std::string kit = renderDemoWith("\"Studio Kit 2\"", dir / "kit.wav");
  ASSERT_GT(first.size(), 1000u);
  // Program 0 is "Royal Concert", so choosing it by number or by name must give byte-identical
  // files.
  EXPECT_EQ(first, byName);
  // The same rate, tail and MIDI file give the same length; only the sound differs.
  EXPECT_EQ(kit.size(), first.size());
  EXPECT_NE(kit, first);
}

}  // namespace
}  // namespace velkor
