// The user folder's summary index: its text, and a rebuild that takes unchanged files from it,
// reads changed ones again, ignores a damaged index and lists exactly what it lists without one.
#include "library/program_index.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "library/browser_rows.h"
#include "library/factory_bank.h"
#include "library/platform/file_io.h"
#include "library/program_library.h"
#include "tests/library/temp_home.h"

namespace velkor {
namespace {

constexpr int kFactory = kFactoryProgramCount;
// An hour ago: long settled, so a rebuild stores the file in the index.
const int64_t kSettledNs = std::chrono::duration_cast<std::chrono::nanoseconds>(
                               std::chrono::system_clock::now().time_since_epoch() - std::chrono::hours(1))
                               .count();

void setMtime(const std::string& path, int64_t ns) {
  const timespec times[2] = {{0, UTIME_OMIT}, {ns / 1'000'000'000, ns % 1'000'000'000}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// Writes a program file with a settled modification time (the same for every call).
void writeSettled(const TempHome& home, const std::string& file, const std::string& text) {
  home.writeProgramFile(file, text);
  setMtime(home.programs() + "/" + file, kSettledNs);
}

std::string indexPath(const TempHome& home) { return home.programs() + "/.index"; }

// The file names the index on disk holds; "(unusable)" when it does not parse.
std::vector<std::string> indexedFiles(const TempHome& home) {
  std::string text;
  if (!readWholeFile(indexPath(home), text)) return {"(missing)"};
  const auto index = parseProgramIndex(text);
  if (!index) return {"(unusable)"};
  std::vector<std::string> files;
  for (const IndexedProgram& program : *index) files.push_back(program.stamp.name);
  return files;
}

std::vector<std::string> userNames() {
  std::vector<std::string> names;
  const ProgramLibrary& library = ProgramLibrary::instance();
  for (int i = kFactory; i < library.count(); ++i) names.push_back(library.name(i));
  return names;
}

IndexedProgram indexed(std::string file, uint64_t size, int64_t mtimeNs, std::string name, int32_t category,
                       int32_t layers, uint64_t longestWavPath) {
  IndexedProgram program;
  program.stamp = {std::move(file), size, mtimeNs};
  program.name = std::move(name);
  program.category = category;
  program.layerCount = layers;
  program.longestWavPath = longestWavPath;
  return program;
}

TEST(ProgramIndex, TextRoundTripAndRejectsEverythingElse) {
  std::vector<IndexedProgram> programs;
  programs.push_back(indexed("A b.qzp", 812, kSettledNs, "Name with spaces 12 3:4", 4, 3, 0));
  programs.push_back(indexed("Z", 0, -1'500'000'000, "", -7, 1, 0));  // no name, a stamp before 1970
  programs.push_back(indexed("a.qzp", 1 << 20, 0, std::string(255, 'n'), 2147483647, 9, 1 << 20));
  programs.push_back(
      indexed("caf\xC3\xA9\n:1.qzp", 40, 1, "line\nbreak\r\t\xC3\xA9", -2147483647 - 1, 2147483647, 39));
  const std::string text = programIndexText(programs);
  const auto parsed = parseProgramIndex(text);
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ(*parsed, programs);
  EXPECT_EQ(parseProgramIndex(programIndexText({})), std::vector<IndexedProgram>{});

  for (size_t length = 0; length < text.size(); ++length) {
    ASSERT_FALSE(parseProgramIndex(text.substr(0, length)).has_value()) << "truncated to " << length;
  }
  const std::string one = programIndexText({indexed("a.qzp", 20, 5, "Alpha", 3, 2, 7)});
  ASSERT_EQ(one, "velkor-program-index 1 1\n5:a.qzp 20 5 3 2 7 5:Alpha\n");
  const char* const damaged[] = {
      "",
      "velkor-program-index 2 1\n5:a.qzp 20 5 3 2 7 5:Alpha\n",    // a newer version
      "velkor-program-index 1 2\n5:a.qzp 20 5 3 2 7 5:Alpha\n",    // fewer entries than counted
      "velkor-program-index 1 0\n5:a.qzp 20 5 3 2 7 5:Alpha\n",    // more
      "velkor-program-index 1 1\n5:a.qzp 20 5 3 2 7 5:Alpha\nx",   // trailing bytes
      "velkor-program-index 1 1\n5:a.qzp 20 5 3 2 7 6:Alpha\n",    // a length past its string
      "velkor-program-index 1 1\n5:a.qzp 020 5 3 2 7 5:Alpha\n",   // a leading zero
      "velkor-program-index 1 1\n5:a.qzp 20 -0 3 2 7 5:Alpha\n",   // "-0"
      "velkor-program-index 1 1\n5:a.qzp 20 5 3 0 7 5:Alpha\n",    // no layer
      "velkor-program-index 1 1\n5:a.qzp 20 5 3 2 21 5:Alpha\n",   // a WAV path longer than the file
      "velkor-program-index 1 1\n5:a.qzp 1048577 5 3 2 7 5:Alpha\n",   // over the file cap
      "velkor-program-index 1 1\n5:a.qzp 20 5 2147483648 2 7 5:Alpha\n",  // category past int32
      "velkor-program-index 1 1\n5:a.qzp 20 9223372036854775808 3 2 7 5:Alpha\n",
      "velkor-program-index 1 1\n2:.. 20 5 3 2 7 5:Alpha\n",       // a folder
      "velkor-program-index 1 1\n5:a/qzp 20 5 3 2 7 5:Alpha\n",    // a path, not a name
      "velkor-program-index 1 1\n0: 20 5 3 2 7 5:Alpha\n",
      "velkor-program-index 1 2\n5:b.qzp 20 5 3 2 7 1:B\n5:a.qzp 20 5 3 2 7 1:A\n",  // out of order
      "velkor-program-index 1 2\n5:a.qzp 20 5 3 2 7 1:A\n5:a.qzp 20 5 3 2 7 1:A\n",  // twice
      "velkor-program-index 1 99999999999999999999\n",
      "\x7f" "ELF\x02\x01\x01",
  };
  for (const char* bad : damaged) EXPECT_FALSE(parseProgramIndex(bad).has_value()) << bad;
  const std::string longName = "velkor-program-index 1 1\n5:a.qzp 20 5 3 2 7 256:" + std::string(256, 'n') + "\n";
  EXPECT_FALSE(parseProgramIndex(longName).has_value());
  const std::string longFile = "velkor-program-index 1 1\n256:" + std::string(256, 'f') + " 20 5 3 2 7 1:A\n";
  EXPECT_FALSE(parseProgramIndex(longFile).has_value());
}

// A file whose size and modification time are as indexed is not read again (here its bytes
// changed behind a restored stamp, and the list keeps the indexed name); any change of either
// is seen. A file modified just now is not indexed, so a second change within the same clock
// tick, which keeps its stamp, is seen too.
TEST(ProgramIndex, OnlyFilesWhoseStampChangedAreReadAgain) {
  TempHome home;
  ProgramLibrary& library = ProgramLibrary::instance();
  writeSettled(home, "a.qzp", "name=Alpha\ncat=3\n");
  writeSettled(home, "b.qzp", "name=Bravo\n");
  library.rebuild();
  ASSERT_EQ(indexedFiles(home), (std::vector<std::string>{"a.qzp", "b.qzp"}));
  const std::string a = home.programs() + "/a.qzp";

  struct Case {
    const char* text;
    int64_t mtimeNs;
    const char* listed;
  } cases[] = {
      {"name=Gamma\ncat=3\n", kSettledNs, "Alpha"},        // same stamp: taken from the index
      {"name=Gammas\ncat=3\n", kSettledNs, "Gammas"},      // size changed
      {"name=Delta\ncat=3\n", kSettledNs + 1, "Delta"},  // one nanosecond later
  };
  for (const Case& k : cases) {
    ASSERT_TRUE(writeWholeFile(a, k.text));
    setMtime(a, k.mtimeNs);
    library.rebuild();
    EXPECT_EQ(userNames(), (std::vector<std::string>{k.listed, "Bravo"})) << k.text;
  }
  // Modified now: listed, and kept out of the index until it has settled.
  ASSERT_TRUE(writeWholeFile(a, "name=Echo\ncat=3\n"));
  library.rebuild();
  EXPECT_EQ(userNames(), (std::vector<std::string>{"Echo", "Bravo"}));
  EXPECT_EQ(indexedFiles(home), std::vector<std::string>{"b.qzp"});
  struct stat echo{};
  ASSERT_EQ(stat(a.c_str(), &echo), 0);
  ASSERT_TRUE(writeWholeFile(a, "name=Fifi\ncat=3\n"));  // within the same tick: the same stamp
  setMtime(a, echo.st_mtim.tv_sec * int64_t{1'000'000'000} + echo.st_mtim.tv_nsec);
  library.rebuild();
  EXPECT_EQ(userNames(), (std::vector<std::string>{"Fifi", "Bravo"}));
}

// A damaged, truncated, foreign or newer index is not trusted: the files are read again (here
// a trusted index would list the stale name "Alpha") and the index is written anew.
TEST(ProgramIndex, ADamagedIndexIsIgnoredAndRewritten) {
  TempHome home;
  ProgramLibrary& library = ProgramLibrary::instance();
  writeSettled(home, "a.qzp", "name=Alpha\n");
  library.rebuild();
  std::string good;
  ASSERT_TRUE(readWholeFile(indexPath(home), good));
  writeSettled(home, "a.qzp", "name=Bravo\n");  // same size, same stamp

  const std::string damaged[] = {
      good.substr(0, good.size() - 1),                                   // truncated
      "velkor-program-index 2" + good.substr(good.find(' ', 21)),        // newer version
      good + good,                                                       // doubled
      std::string(good.size(), '\0'),                                    // foreign bytes
  };
  for (const std::string& text : damaged) {
    ASSERT_TRUE(writeWholeFile(indexPath(home), text));
    library.rebuild();
    EXPECT_EQ(userNames(), std::vector<std::string>{"Bravo"});
    std::string rewritten;
    ASSERT_TRUE(readWholeFile(indexPath(home), rewritten));
    const auto index = parseProgramIndex(rewritten);
    ASSERT_TRUE(index.has_value());
    ASSERT_EQ(index->size(), 1u);
    EXPECT_EQ((*index)[0].name, "Bravo");
  }
  // An index the rebuild cannot read at all (a folder in its place) is left alone.
  ASSERT_EQ(unlink(indexPath(home).c_str()), 0);
  ASSERT_TRUE(ensureFolder(indexPath(home)));
  library.rebuild();
  EXPECT_EQ(userNames(), std::vector<std::string>{"Bravo"});
}

// Files removed and added between two rebuilds leave and join both the list and the index;
// the index itself is never a program, a program file whose name starts with a dot is.
TEST(ProgramIndex, FilesRemovedAndAddedBetweenRebuilds) {
  TempHome home;
  ProgramLibrary& library = ProgramLibrary::instance();
  writeSettled(home, "a.qzp", "name=A\n");
  writeSettled(home, "b.qzp", "name=B\n");
  writeSettled(home, "c.qzp", "name=C\n");
  library.rebuild();
  ASSERT_EQ(indexedFiles(home), (std::vector<std::string>{"a.qzp", "b.qzp", "c.qzp"}));
  ASSERT_EQ(unlink((home.programs() + "/b.qzp").c_str()), 0);
  writeSettled(home, "d.qzp", "name=D\n");
  writeSettled(home, ".e.qzp", "name=E\n");
  library.rebuild();
  EXPECT_EQ(userNames(), (std::vector<std::string>{"E", "A", "C", "D"}));
  EXPECT_EQ(indexedFiles(home), (std::vector<std::string>{".e.qzp", "a.qzp", "c.qzp", "d.qzp"}));
  EXPECT_EQ(library.entry(kFactory + 3).path, home.programs() + "/d.qzp");
  for (const char* file : {".e.qzp", "a.qzp", "c.qzp", "d.qzp"}) {
    ASSERT_EQ(unlink((home.programs() + "/" + file).c_str()), 0);
  }
  library.rebuild();
  EXPECT_EQ(library.count(), kFactory);
  EXPECT_EQ(indexedFiles(home), std::vector<std::string>{});
}

// Everything the list and the browser show comes out the same from the files as from the index.
TEST(ProgramIndex, TheListIsTheSameWithAndWithoutTheIndex) {
  TempHome home;
  writeSettled(home, "Grand.qzp", "name=Grand Piano\ncat=0\nl1on=1\nl2on=1\n");
  writeSettled(home, "Nameless.qzp", "l1on=0\nson=1\nl3wav=/some/where/" + std::string(90, 'w') + ".wav\n");
  writeSettled(home, "Odd.qzp", "name=Odd; name\r\ncat=-4\n");
  writeSettled(home, "Huge.qzp", "name=Huge\n");
  ASSERT_EQ(truncate((home.programs() + "/Huge.qzp").c_str(), off_t{2} << 20), 0);
  setMtime(home.programs() + "/Huge.qzp", kSettledNs);
  ProgramLibrary& library = ProgramLibrary::instance();

  struct Listing {
    std::vector<std::string> entries;
    std::vector<int> combis;
    std::vector<int> pads;
    std::vector<std::string> skipped;
    size_t pathCapacity;
    bool operator==(const Listing&) const = default;
  };
  const auto listing = [&library] {
    Listing seen;
    for (const ProgramEntry& e : library.entries()) {
      seen.entries.push_back(e.name + "|" + std::to_string(e.category) + "|" + std::to_string(e.layerCount) + "|" +
                             e.path + "|" + std::to_string(e.isUser) + std::to_string(e.factoryIndex));
    }
    seen.combis = browserRows(kBrowserCombi, "");
    seen.pads = browserRows(12, "");
    seen.skipped = library.skippedFiles();
    seen.pathCapacity = library.readyPathCapacity();
    return seen;
  };
  ASSERT_FALSE(pathExists(indexPath(home)));
  library.rebuild();
  const Listing fromFiles = listing();
  ASSERT_EQ(indexedFiles(home), (std::vector<std::string>{"Grand.qzp", "Nameless.qzp", "Odd.qzp"}));
  library.rebuild();
  EXPECT_EQ(listing(), fromFiles);
  ASSERT_EQ(fromFiles.entries.size(), static_cast<size_t>(kFactory + 3));
  EXPECT_EQ(fromFiles.entries[kFactory + 1], "Nameless|12|1|" + home.programs() + "/Nameless.qzp|1-1");
  EXPECT_EQ(fromFiles.skipped, std::vector<std::string>{"Huge.qzp"});
  EXPECT_GE(fromFiles.pathCapacity, 106u);
}

}  // namespace
}  // namespace velkor
