// An engine reaches the user's files only through the session it is handed: on a session that
// holds the factory bank alone it plays as on the process-wide one, and its program saves and
// WAV loads go to the session, never to the user folder.
#include <gtest/gtest.h>

#include <dirent.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "engine/engine_session.h"
#include "engine/qz_engine.h"
#include "library/factory_bank.h"
#include "library/session.h"

namespace velkor {
namespace {

// The factory bank parsed on demand, fixed options, no files.
class FactoryOnlySession final : public EngineSession {
 public:
  // The factory bank is the only source of programs here, so the count is the bank's and no user
  // program can appear after it.
  int programCount() const override { return kFactoryProgramCount; }
  // Rows outside 0 to kFactoryProgramCount-1 return false and leave the program untouched.
  // Otherwise initProgram resets it first, so keys missing from the factory text keep their Init
  // values rather than a previous row's. The name and category are then taken from the table entry
  // after parsing.
  bool loadProgramRow(int row, ProgramRecord& program) const override {
    if (row < 0 || row >= kFactoryProgramCount) return false;
    initProgram(program);
    programFromText(program, kFactoryPrograms[row].text, "");
    program.name = kFactoryPrograms[row].name;
    program.category = kFactoryPrograms[row].category;
    return true;
  }
  // Every row is parsed on demand, so nothing is ever pending and a request has nothing to start.
  bool recordPending(int) const override { return false; }
  void requestRecord(int) const override {}
  // Each call parses the row again, so every row in range is ready at once and any other row
  // fails.
  bool copyReadyRecord(int row, ProgramRecord& out) const override { return loadProgramRow(row, out); }
  size_t readyNameCapacity() const override { return kProgramNameMaxBytes; }
  // No program in this session comes from a file, so no room is reported for a path.
  size_t readyPathCapacity() const override { return 0; }
  int saveProgram(const ProgramRecord& program, bool& saved) override {
    savedNames.push_back(program.name);
    saved = false;
    return -1;
  }
  // The value is read from the public field, so a test must set it before it constructs the
  // engine.
  int polyphonyOption() const override { return polyphony; }
  int oversampleOption() const override { return 2; }
  // Records the path and fills the error text when asked. The test expects this exact message to
  // come back through loadLayerWav.
  const WavSample* loadWav(const std::string& path, std::string* error) override {
    wavPaths.push_back(path);
    if (error != nullptr) *error = "no files here";
    return nullptr;
  }

  int polyphony = 64;
  std::vector<std::string> savedNames;
  std::vector<std::string> wavPaths;
};

// Renders 40 blocks of 256 frames. Three note-ons fall in block 0, at offsets 0, 17 and 100, and
// their note-offs fall at offset 5 of block 20, so the phrase covers attack, hold and release.
// Each block appends its left 256 samples and then its right 256, giving 20480 values.
std::vector<float> renderPhrase(QzEngine& engine, int program) {
  engine.selectProgram(program);
  std::vector<float> out;
  std::vector<float> l(256), r(256);
  for (int block = 0; block < 40; ++block) {
    std::vector<MidiEvent> events;
    if (block == 0) events = {{0, 0x90, 60, 100}, {17, 0x90, 64, 90}, {100, 0x90, 67, 80}};
    if (block == 20) events = {{5, 0x80, 60, 0}, {5, 0x80, 64, 0}, {5, 0x80, 67, 0}};
    engine.processBlock(l.data(), r.data(), 256, events.data(), static_cast<int>(events.size()), 120.0);
    out.insert(out.end(), l.begin(), l.end());
    out.insert(out.end(), r.begin(), r.end());
  }
  return out;
}

// Walks the tree depth first with an explicit stack. Folders that cannot be opened are skipped.
// Only entries reported as DT_DIR are descended, so links to folders are listed but not followed.
std::set<std::string> filesUnder(const std::string& folder) {
  std::set<std::string> names;
  std::vector<std::string> pending{folder};
  while (!pending.empty()) {
    const std::string dir = pending.back();
    pending.pop_back();
    DIR* handle = opendir(dir.c_str());
    if (handle == nullptr) continue;
    while (const dirent* entry = readdir(handle)) {
      const std::string name = entry->d_name;
      if (name == "." || name == "..") continue;
      names.insert(dir + "/" + name);
      if (entry->d_type == DT_DIR) pending.push_back(dir + "/" + name);
    }
    closedir(handle);
  }
  return names;
}

TEST(EngineSessionTest, FactoryProgramsPlayAsOnTheSharedSession) {
  FactoryOnlySession session;
  QzEngine own{session};
  QzEngine shared{Session::shared()};
  for (const int program : {0, 7, 37, 513, 1017}) {
    // The comparison is exact float equality over the whole phrase, so both engines must render
    // identically and deterministically.
    EXPECT_EQ(renderPhrase(own, program), renderPhrase(shared, program)) << "program " << program;
  }
}

TEST(EngineSessionTest, SavesWavsAndOptionsGoThroughTheSessionAndNoFileIsTouched) {
  const std::string home = std::getenv("HOME");
  const std::set<std::string> before = filesUnder(home);
  FactoryOnlySession session;
  session.polyphony = 24;
  QzEngine engine{session};
  EXPECT_EQ(engine.polyphony, 24);
  engine.selectProgram(3);

  EXPECT_FALSE(engine.saveProgramAs("Kept Elsewhere"));
  EXPECT_EQ(session.savedNames, std::vector<std::string>{"Kept Elsewhere"});
  EXPECT_EQ(engine.currentName(), "Kept Elsewhere");

  std::string error;
  EXPECT_FALSE(engine.loadLayerWav(2, "/nowhere/loop.wav", &error));
  EXPECT_EQ(error, "no files here");
  EXPECT_EQ(session.wavPaths, std::vector<std::string>{"/nowhere/loop.wav"});
  EXPECT_EQ(filesUnder(home), before);
}

}  // namespace
}  // namespace velkor
