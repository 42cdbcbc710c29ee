// The program list (factory programs, then user files), saving, the browser's list rules and
// the favourites, each against a temporary user folder.
#include "library/program_library.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/qz_engine.h"
#include "library/browser_rows.h"
#include "library/factory_bank.h"
#include "library/favourites.h"
#include "library/platform/file_io.h"
#include "library/session.h"
#include "params/param_registry.h"
#include "tests/library/temp_home.h"

namespace velkor {
namespace {

constexpr int kFactory = kFactoryProgramCount;

int lineCount(const std::string& text) {
  int lines = 0;
  for (const char c : text) lines += c == '\n';
  return lines;
}

TEST(ProgramLibrary, EmptyUserFolderListsTheFactoryProgramsOnly) {
  TempHome home;
  ProgramLibrary& library = ProgramLibrary::instance();
  ASSERT_EQ(library.count(), 1018);
  EXPECT_EQ(library.findProgramByName("Royal Concert"), 0);
  EXPECT_EQ(library.findProgramByName("royal concert"), -1);
  const ProgramEntry first = library.entry(0);
  EXPECT_EQ(first.name, "Royal Concert");
  EXPECT_EQ(first.category, 0);
  EXPECT_FALSE(first.isUser);
  EXPECT_EQ(first.factoryIndex, 0);
  EXPECT_EQ(first.layerCount, 1);
  EXPECT_EQ(library.entry(1017).factoryIndex, 1017);
  EXPECT_EQ(library.entry(1018).name, "");
  EXPECT_EQ(library.entry(-1).factoryIndex, -1);
}

// Every ready-made record (what a program change on the audio thread plays), parsed apart
// from the list, equals what loadProgramRow gives.
TEST(ProgramLibrary, ReadyRecordsEqualLoadedPrograms) {
  TempHome home;
  home.writeProgramFile("Mine.qzp", "name=My Pad With A Long Name\ncat=4\nvol=0.5\nl2on=1\n");
  home.writeProgramFile("Nameless.qzp", "vol=0.25\n");
  home.writeProgramFile("Wav.qzp", "name=W\nl2wav=/no/such/" + std::string(120, 'p') + ".wav  \n");
  ProgramLibrary& library = ProgramLibrary::instance();
  library.rebuild();
  ASSERT_EQ(library.count(), kFactory + 3);
  EXPECT_GE(library.readyPathCapacity(), 133u);  // from the list, before any record is parsed
  library.prepareRecords();
  ProgramRecord ready;
  ready.name.reserve(library.readyNameCapacity());
  for (std::string& path : ready.wavPaths) path.reserve(library.readyPathCapacity());
  for (int i = 0; i < library.count(); ++i) {
    EXPECT_FALSE(library.recordPending(i)) << i;
    ASSERT_TRUE(library.copyReadyRecord(i, ready));
    ProgramRecord loaded;
    ASSERT_TRUE(library.loadProgramRow(i, loaded));
    ASSERT_EQ(ready.values, loaded.values) << i;
    ASSERT_EQ(ready.name, loaded.name) << i;
    ASSERT_EQ(ready.category, loaded.category) << i;
  }
  ASSERT_TRUE(library.copyReadyRecord(kFactory + 1, ready));
  EXPECT_EQ(ready.name, "Nameless");  // without a name line: the file name, as listed
  EXPECT_FALSE(library.copyReadyRecord(library.count(), ready));
  ProgramRecord small;  // strings without the ready capacities are refused, not grown
  small.name = "x";
  small.name.shrink_to_fit();
  EXPECT_FALSE(library.copyReadyRecord(kFactory, small));
  EXPECT_EQ(small.name, "x");
}

// Loading a user program from its file also leaves its record ready for the audio thread.
TEST(ProgramLibrary, LoadingAUserProgramMakesItsRecordReady) {
  TempHome home;
  home.writeProgramFile("One.qzp", "name=One\nvol=0.5\n");
  ProgramLibrary& library = ProgramLibrary::instance();
  library.rebuild();
  ProgramRecord loaded;
  ASSERT_TRUE(library.loadProgramRow(kFactory, loaded));
  EXPECT_FALSE(library.recordPending(kFactory));
  ProgramRecord ready;
  ready.name.reserve(library.readyNameCapacity());
  ASSERT_TRUE(library.copyReadyRecord(kFactory, ready));
  EXPECT_EQ(ready.values, loaded.values);
  EXPECT_EQ(ready.name, "One");
  EXPECT_FALSE(library.recordPending(0));               // factory records are always ready
  EXPECT_FALSE(library.recordPending(library.count()));  // outside the list: nothing to wait for
}

// A file over the cap is neither listed nor read, and the browser names it.
TEST(ProgramLibrary, OversizedFilesAreSkippedAndNamed) {
  TempHome home;
  home.writeProgramFile("Fine.qzp", "name=Fine\n");
  home.writeProgramFile("Huge.qzp", "name=Huge\n");
  ASSERT_EQ(truncate((home.programs() + "/Huge.qzp").c_str(), off_t{1} << 31), 0);  // sparse
  ProgramLibrary& library = ProgramLibrary::instance();
  library.rebuild();
  ASSERT_EQ(library.count(), kFactory + 1);
  EXPECT_EQ(library.name(kFactory), "Fine");
  EXPECT_EQ(library.skippedFiles(), std::vector<std::string>{"Huge.qzp"});

  struct Case {
    std::vector<std::string> skipped;
    std::string notice;
  };
  const Case cases[] = {
      {{}, ""},
      {{"Huge.qzp"}, "skipped Huge.qzp: unreadable or larger than 1 MiB"},
      {{"a.qzp", "b.qzp", "c.qzp"}, "skipped 3 files (a.qzp, ...): unreadable or larger than 1 MiB"},
      {{std::string(39, 'x') + "\u00e9.qzp"},  // cut before the two-byte character, not inside
       "skipped " + std::string(39, 'x') + "...: unreadable or larger than 1 MiB"},
  };
  for (const Case& k : cases) EXPECT_EQ(skippedFilesNotice(k.skipped), k.notice);
}

TEST(ProgramLibrary, UserFilesFollowTheFactoryProgramsInByteOrder) {
  TempHome home;
  home.writeProgramFile("b.qzp", "name=b\nvol=0.5\n");
  home.writeProgramFile("A.qzp", "cat=3\nl1on=1\nl2on=1\nl3on=0.4\n");
  home.writeProgramFile("a.qzp", "name=a\ncat=40\n");
  home.writeProgramFile("B.qzp", "name=B\n");
  home.writeProgramFile("skip.txt", "name=skip\n");
  ProgramLibrary& library = ProgramLibrary::instance();
  library.rebuild();
  ASSERT_EQ(library.count(), kFactory + 4);
  const std::vector<std::string> names = {library.name(kFactory), library.name(kFactory + 1),
                                          library.name(kFactory + 2), library.name(kFactory + 3)};
  EXPECT_EQ(names, (std::vector<std::string>{"A", "B", "a", "b"}));
  const ProgramEntry a = library.entry(kFactory);  // no name line: the file name
  EXPECT_TRUE(a.isUser);
  EXPECT_EQ(a.factoryIndex, -1);
  EXPECT_EQ(a.path, home.programs() + "/A.qzp");
  EXPECT_EQ(a.category, 3);
  EXPECT_EQ(a.layerCount, 2);
  EXPECT_EQ(library.entry(kFactory + 1).category, 12);  // no cat line: "Pad"
  EXPECT_EQ(library.entry(kFactory + 1).layerCount, 1);
  EXPECT_EQ(library.entry(kFactory + 2).category, 40);  // listed as stored

  // A file that goes away after the rebuild loads as nothing: false, program "Init".
  ASSERT_EQ(unlink((home.programs() + "/b.qzp").c_str()), 0);
  ProgramRecord program;
  program.name = "Before";
  EXPECT_FALSE(library.loadProgramRow(kFactory + 3, program));
  EXPECT_EQ(program.name, "Init");
  program.name = "Before";
  EXPECT_FALSE(library.loadProgramRow(kFactory + 4, program));
  EXPECT_FALSE(library.loadProgramRow(-1, program));
  EXPECT_EQ(program.name, "Before");
}

TEST(ProgramLibrary, SaveNamesBecomeSafeFileNames) {
  struct Case {
    const char* name;
    const char* file;
  };
  const Case cases[] = {
      {"Bass/Lead: 2?", "Bass_Lead_ 2_"},
      {"   ", "Untitled"},
      {"  Pad  ", "  Pad"},
      {"", "Untitled"},
      {"a\\b*c\"d<e>f|g\th", "a_b_c_d_e_f_g_h"},
      {"..", ".."},
      {"Caf\xC3\xA9", "Caf\xC3\xA9"},
  };
  for (const Case& c : cases) EXPECT_EQ(sanitizeFileName(c.name), c.file) << c.name;

  TempHome home;
  ProgramLibrary& library = ProgramLibrary::instance();
  for (const Case& c : cases) {
    ProgramRecord program;
    initProgram(program);
    program.name = c.name;
    ASSERT_TRUE(library.saveProgram(program)) << c.name;
    std::string text;
    ASSERT_TRUE(readWholeFile(home.programs() + "/" + c.file + ".qzp", text)) << c.name;
    EXPECT_EQ(text, programToText(program, ""));
  }
  // "   " and "" both wrote Untitled.qzp; the later one replaced it.
  EXPECT_EQ(library.count(), kFactory + 6);
}

// A line break in a name or WAV path must not add key=value lines of its own.
TEST(ProgramLibrary, LineBreaksInNamesStayInOneLine) {
  TempHome home;
  ProgramRecord program;
  initProgram(program);
  program.name = "Two\nvol=0.01\rLines";
  program.wavPaths[2] = "/x\nl1on=0.wav";
  ASSERT_TRUE(ProgramLibrary::instance().saveProgram(program));
  std::string text;
  ASSERT_TRUE(readWholeFile(home.programs() + "/Two_vol=0.01_Lines.qzp", text));
  EXPECT_EQ(lineCount(text), 661);
  ProgramRecord reread;
  ASSERT_TRUE(ProgramLibrary::instance().loadProgramRow(kFactory, reread));
  EXPECT_EQ(reread.name, "Two vol=0.01 Lines");
  EXPECT_EQ(reread.values, program.values);
}

TEST(ProgramLibrary, SaveAsSelectsTheEntryOfTheTypedName) {
  TempHome home;
  QzEngine engine{Session::shared()};
  ASSERT_TRUE(engine.saveProgramAs("My Lead"));
  ProgramLibrary& library = ProgramLibrary::instance();
  ASSERT_EQ(library.count(), kFactory + 1);
  EXPECT_EQ(engine.currentProgram.load(), kFactory);
  EXPECT_EQ(engine.currentName(), "My Lead");
  EXPECT_TRUE(library.entry(kFactory).isUser);
  EXPECT_EQ(browserRows(kBrowserUser, ""), std::vector<int>{kFactory});

  // Under a factory name the user file's own entry is chosen, not the factory one.
  engine.selectProgram(5);
  ASSERT_TRUE(engine.saveProgramAs("Royal Concert"));
  EXPECT_EQ(library.count(), kFactory + 2);
  EXPECT_EQ(engine.currentProgram.load(), kFactory + 1);
  EXPECT_TRUE(library.entry(kFactory + 1).isUser);
  EXPECT_EQ(library.name(kFactory + 1), "Royal Concert");
  std::string text;
  EXPECT_TRUE(readWholeFile(home.programs() + "/Royal Concert.qzp", text));
}

TEST(Browser, FiltersAndSearch) {
  TempHome home;
  home.writeProgramFile("Grand Piano.qzp", "name=Grand Piano\ncat=0\nl1on=1\n");
  home.writeProgramFile("piano pad.qzp", "name=piano pad\ncat=12\nl1on=1\nl2on=1\n");
  home.writeProgramFile("Caf\xC3\xA9.qzp", "name=Caf\xC3\xA9 Keys\ncat=2\n");
  home.writeProgramFile("CAF\xC3\x89.qzp", "name=CAF\xC3\x89 Keys\ncat=2\n");
  ProgramLibrary& library = ProgramLibrary::instance();
  library.rebuild();
  const int grand = library.findProgramByName("Grand Piano");
  const int pad = library.findProgramByName("piano pad");
  const int cafe = library.findProgramByName("Caf\xC3\xA9 Keys");
  ASSERT_GE(grand, kFactory);

  const std::vector<int> piano = browserRows(kBrowserUser, "PIANO");
  EXPECT_EQ(piano, (std::vector<int>{grand, pad}));
  // Only A–Z fold: the lower-case accented letter finds only that byte sequence.
  EXPECT_EQ(browserRows(kBrowserUser, "caf\xC3\xA9"), std::vector<int>{cafe});
  EXPECT_EQ(browserRows(kBrowserAll, "").size(), static_cast<size_t>(library.count()));
  EXPECT_TRUE(browserRows(kBrowserAll, "no such program name").empty());
  // Words in any order, anywhere in the name or the category's name.
  struct Case {
    const char* search;
    std::vector<int> rows;
  } cases[] = {
      {"grand pi", {grand}},
      {"  pi   GRAND ", {grand}},
      {"ano pad", {pad}},      // "pad": the name and the category alike
      {"piano pad", {pad}},    // "piano" in the name, or the category of Grand Piano
      {"keys piano", {}},      // no entry has both
      {"pad piano grand", {}},
      {"caf\xC3\xA9 keys", {cafe}},  // "Keys": name and category
  };
  for (const Case& k : cases) EXPECT_EQ(browserRows(kBrowserUser, k.search), k.rows) << k.search;
  EXPECT_EQ(browserRows(kBrowserUser, "   "), browserRows(kBrowserUser, ""));
  EXPECT_TRUE(browserRows(kBrowserFavourites, "").empty());
  EXPECT_TRUE(browserRows(19, "").empty());
  EXPECT_TRUE(browserRows(-6, "").empty());

  // Category, combi and single filters over the whole list.
  const std::vector<ProgramEntry> entries = library.entries();
  for (const int filter : {0, 12, 18, int{kBrowserCombi}, int{kBrowserSingle}}) {
    std::vector<int> expected;
    for (size_t i = 0; i < entries.size(); ++i) {
      const ProgramEntry& e = entries[i];
      const bool listed = filter == kBrowserCombi    ? e.layerCount > 1
                          : filter == kBrowserSingle ? e.layerCount <= 1
                                                     : e.category == filter;
      if (listed) expected.push_back(static_cast<int>(i));
    }
    EXPECT_EQ(browserRows(filter, ""), expected) << filter;
  }
  const std::vector<int> combis = browserRows(kBrowserCombi, "piano");
  EXPECT_NE(std::find(combis.begin(), combis.end(), pad), combis.end());
  EXPECT_EQ(std::find(combis.begin(), combis.end(), grand), combis.end());
}

TEST(Favourites, FileRoundTripAndToggle) {
  struct Case {
    std::string text;
    std::vector<std::string> keys;
  };
  const Case cases[] = {
      {"P:A\r\nP:B\r\n\r\n", {"P:A", "P:B"}},
      {"P:A\nP:A\n P:B \nP:C", {"P:A", "P:A", " P:B ", "P:C"}},
      {"\n\n\r\r\n", {}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(parseFavourites(c.text), c.keys) << c.text;
  EXPECT_EQ(favouritesText({"P:A", "P:B\nP:C", "P:D"}), "P:A\nP:D\n");

  TempHome home;
  Favourites& favourites = Favourites::instance();
  ASSERT_TRUE(writeWholeFile(home.path() + "/f", ""));  // the user folder does not exist yet
  favourites.loadFavourites();
  EXPECT_TRUE(favourites.keys().empty());
  const std::string royal = favouriteKey("Royal Concert");
  EXPECT_EQ(royal, "P:Royal Concert");
  favourites.toggleFavourite("P:Other");
  favourites.toggleFavourite(royal);
  EXPECT_TRUE(favourites.isFavourite(royal));
  EXPECT_EQ(browserRows(kBrowserFavourites, ""), std::vector<int>{0});
  std::string text;
  ASSERT_TRUE(readWholeFile(home.userFolder() + "/favourites.txt", text));
  EXPECT_EQ(text, "P:Other\nP:Royal Concert\n");
  favourites.toggleFavourite(royal);
  ASSERT_TRUE(readWholeFile(home.userFolder() + "/favourites.txt", text));
  EXPECT_EQ(text, "P:Other\n");
  EXPECT_FALSE(favourites.isFavourite(royal));

  ASSERT_TRUE(writeWholeFile(home.userFolder() + "/favourites.txt", "P:Royal Concert\r\n\r\nP:X\r\n"));
  favourites.loadFavourites();
  EXPECT_EQ(favourites.keys(), (std::vector<std::string>{"P:Royal Concert", "P:X"}));
}

}  // namespace
}  // namespace velkor
