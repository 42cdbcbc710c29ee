// velkor-render's --state and --write-state: a written chunk loads back to the same chunk, and
// a refused chunk exits with status 2 and writes nothing.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "library/platform/file_io.h"
#include "tests/library/temp_home.h"

namespace velkor {
namespace {

// A format-0 MIDI file with one short note.
const char kOneNote[] =
    "MThd\0\0\0\x06\0\0\0\x01\x01\xE0"
    "MTrk\0\0\0\x0C\0\x90\x3C\x64\x60\x80\x3C\0\0\xFF\x2F\0";

// The test runs the built velkor-render binary through the shell with its output discarded. It
// returns the exit status, or -1 when the process did not exit normally.
int render(const std::string& arguments) {
  const std::string command = std::string(VELKOR_RENDER) + " " + arguments + " >/dev/null 2>&1";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool exists(const std::string& path) {
  struct stat info{};
  return stat(path.c_str(), &info) == 0;
}

TEST(RenderState, WritesAndLoadsChunks) {
  TempHome home;
  const std::string dir = home.path();
  // Subtracting 1 drops the literal's terminating NUL. Building the string from a length keeps the
  // MIDI data's embedded zero bytes.
  ASSERT_TRUE(writeWholeFile(dir + "/n.mid", std::string(kOneNote, sizeof kOneNote - 1)));
  ASSERT_EQ(render("--tail 0 --program 3 --write-state " + dir + "/a.chunk " + dir + "/n.mid " + dir + "/a.wav"), 0);
  std::string first;
  ASSERT_TRUE(readWholeFile(dir + "/a.chunk", first));
  EXPECT_TRUE(first.starts_with("VELKORSTATE=1\nmode=0\nprog=3\n"));
  ASSERT_EQ(render("--tail 0 --state " + dir + "/a.chunk --write-state " + dir + "/b.chunk " + dir +
                   "/n.mid " + dir + "/b.wav"), 0);
  std::string second;
  ASSERT_TRUE(readWholeFile(dir + "/b.chunk", second));
  // Loading chunk a and writing b must reproduce a byte for byte.
  EXPECT_EQ(second, first);
  EXPECT_TRUE(exists(dir + "/b.wav"));

  // The cases are an empty chunk, text without the header, and the header in lower case. c.wav and
  // c.chunk are never made by an earlier run, so their absence shows a refused run writes nothing.
  for (const char* refused : {"", "hello", "velkorstate=1\n"}) {
    ASSERT_TRUE(writeWholeFile(dir + "/bad.chunk", refused));
    EXPECT_EQ(render("--state " + dir + "/bad.chunk --write-state " + dir + "/c.chunk " + dir +
                     "/n.mid " + dir + "/c.wav"), 2) << refused;
    EXPECT_FALSE(exists(dir + "/c.wav"));
    EXPECT_FALSE(exists(dir + "/c.chunk"));
  }
  // A state file that cannot be read also gives status 2, even when a program is given.
  EXPECT_EQ(render("--state " + dir + "/missing --program 1 " + dir + "/n.mid " + dir + "/c.wav"), 2);
}

}  // namespace
}  // namespace velkor
