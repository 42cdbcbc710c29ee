// The user-folder services: whole-file writes that never leave a half-written file and follow
// symlinks, folder
// listing order, the XDG documents folder and the hand-off to the file manager.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "library/platform/file_io.h"
#include "library/platform/user_folder.h"
#include "tests/library/temp_home.h"

namespace velkor {
namespace {

std::string contentOf(const std::string& path) {
  std::string text;
  EXPECT_TRUE(readWholeFile(path, text)) << path;
  return text;
}

std::vector<std::string> fileNames(const std::string& folder, std::string_view extension) {
  std::vector<std::string> names;
  for (const FileStamp& stamp : listFileStamps(folder, extension)) names.push_back(stamp.name);
  return names;
}

// Runs body in a forked child and returns its exit status (−1 when it did not exit).
template <typename Body>
int inChild(Body body) {
  const pid_t pid = fork();
  if (pid == 0) _exit(body());
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(WriteWholeFile, ReplacesTheFileAndLeavesNoTemporary) {
  TempHome home;
  const std::string path = home.path() + "/a.txt";
  ASSERT_TRUE(writeWholeFile(path, "old\n"));
  ASSERT_TRUE(writeWholeFile(path, std::string(100000, 'x')));
  EXPECT_EQ(contentOf(path), std::string(100000, 'x'));
  EXPECT_EQ(fileNames(home.path(), ""), std::vector<std::string>{"a.txt"});
  struct stat info{};
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0044, 0044u) << "readable like any document, not 0600";
  EXPECT_FALSE(writeWholeFile(home.path() + "/missing/a.txt", "x"));
  EXPECT_FALSE(writeWholeFile(home.path() + "/", "x"));
}

// A full disk (here a file-size limit) and a folder the writer may not change must both fail
// and keep the old file as it was.
TEST(WriteWholeFile, AFailedWriteKeepsTheOldFile) {
  TempHome home;
  const std::string folder = home.path() + "/docs";
  ASSERT_TRUE(ensureFolder(folder));
  chmod(folder.c_str(), 0777);
  const std::string path = folder + "/options.ini";
  ASSERT_TRUE(writeWholeFile(path, "scale=1.00\n"));

  const int sizeLimited = inChild([&] {
    signal(SIGXFSZ, SIG_IGN);  // the write then fails with EFBIG instead of killing
    const rlimit limit{4, 4};
    setrlimit(RLIMIT_FSIZE, &limit);
    return writeWholeFile(path, "scale=2.00\noversample=1\n") ? 1 : 0;
  });
  EXPECT_EQ(sizeLimited, 0);
  EXPECT_EQ(contentOf(path), "scale=1.00\n");

  chmod(folder.c_str(), 0555);
  const int readOnly = inChild([&] {
    if (geteuid() == 0) {
      // root writes anywhere; drop to an ordinary user for this check.
      const passwd* nobody = getpwnam("nobody");
      if (nobody == nullptr || setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0) {
        return 2;
      }
    }
    return writeWholeFile(path, "scale=2.00\n") ? 1 : 0;
  });
  chmod(folder.c_str(), 0755);
  EXPECT_EQ(readOnly, 0);
  EXPECT_EQ(contentOf(path), "scale=1.00\n");
  EXPECT_EQ(fileNames(folder, ""), std::vector<std::string>{"options.ini"});
}

// Saves go through symlinks (dotfile managers, synced folders): the link stays a link, its
// target gets the bytes and keeps its permissions. A FIFO is written as a stream; a folder is
// refused.
TEST(WriteWholeFile, WritesThroughSymlinksAndIntoStreams) {
  TempHome home;
  const std::string folder = home.path() + "/real";
  ASSERT_TRUE(ensureFolder(folder));
  const std::string target = folder + "/favourites.txt";
  ASSERT_TRUE(writeWholeFile(target, "old\n"));
  ASSERT_EQ(chmod(target.c_str(), 0640), 0);
  // A relative link to a relative link, as a dotfile manager makes them.
  const std::string inner = home.path() + "/inner.txt", outer = home.path() + "/favourites.txt";
  ASSERT_EQ(symlink("real/favourites.txt", inner.c_str()), 0);
  ASSERT_EQ(symlink("inner.txt", outer.c_str()), 0);
  ASSERT_TRUE(writeWholeFile(outer, "new\n"));
  struct stat info{};
  ASSERT_EQ(lstat(outer.c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode)) << "the link itself is kept";
  ASSERT_EQ(lstat(inner.c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
  ASSERT_EQ(stat(target.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_EQ(contentOf(target), "new\n");
  EXPECT_EQ(fileNames(folder, ""), std::vector<std::string>{"favourites.txt"}) << "no temporary left";

  // A dangling link creates its target.
  const std::string dangling = home.path() + "/options.ini";
  ASSERT_EQ(symlink("real/options.ini", dangling.c_str()), 0);
  ASSERT_TRUE(writeWholeFile(dangling, "scale=1.00\n"));
  EXPECT_EQ(contentOf(folder + "/options.ini"), "scale=1.00\n");

  const std::string loop = home.path() + "/loop";
  ASSERT_EQ(symlink("loop", loop.c_str()), 0);
  EXPECT_FALSE(writeWholeFile(loop, "x"));

  const std::string fifo = home.path() + "/pipe";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // Held open for reading and writing, the FIFO takes the few bytes without a reader thread.
  const int end = open(fifo.c_str(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(end, 0);
  EXPECT_TRUE(writeWholeFile(fifo, "streamed\n"));
  char block[64];
  const ssize_t n = read(end, block, sizeof block);
  close(end);
  const std::string received(block, static_cast<size_t>(std::max<ssize_t>(n, 0)));
  EXPECT_EQ(received, "streamed\n");
  ASSERT_EQ(lstat(fifo.c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode)) << "still a FIFO";

  EXPECT_FALSE(writeWholeFile(folder, "x"));
  ASSERT_EQ(lstat(folder.c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
}

TEST(FileHelpers, ListReadAndCreate) {
  TempHome home;
  const std::string folder = home.path() + "/deep/er/folder";
  ASSERT_TRUE(ensureFolder(folder));
  EXPECT_TRUE(ensureFolder(folder));
  for (const char* name : {"b.qzp", "A.qzp", "a.qzp", "B.qzp", "x.txt", "noext", "c.qzp.bak"}) {
    ASSERT_TRUE(writeWholeFile(folder + "/" + name, name));
  }
  ASSERT_TRUE(ensureFolder(folder + "/dir.qzp"));  // folders are not files
  ASSERT_EQ(symlink("b.qzp", (folder + "/link.qzp").c_str()), 0);  // links are followed
  const timespec times[2] = {{0, UTIME_OMIT}, {1234567890, 987654321}};
  ASSERT_EQ(utimensat(AT_FDCWD, (folder + "/a.qzp").c_str(), times, 0), 0);
  const std::vector<FileStamp> stamps = listFileStamps(folder, ".qzp");
  EXPECT_EQ(fileNames(folder, ".qzp"), (std::vector<std::string>{"A.qzp", "B.qzp", "a.qzp", "b.qzp", "link.qzp"}));
  ASSERT_EQ(stamps.size(), 5u);
  EXPECT_EQ(stamps[2], (FileStamp{"a.qzp", 5, 1234567890987654321}));
  EXPECT_EQ(stamps[4].size, 5u);
  EXPECT_TRUE(fileNames(home.path() + "/none", ".qzp").empty());
  std::string text = "unchanged";
  EXPECT_FALSE(readWholeFile(folder + "/dir.qzp", text));
  EXPECT_FALSE(readWholeFile(folder + "/none", text));
  EXPECT_EQ(text, "unchanged");
  EXPECT_EQ(contentOf(folder + "/x.txt"), "x.txt");
  ASSERT_TRUE(writeWholeFile(folder + "/blank", ""));
  EXPECT_EQ(contentOf(folder + "/blank"), "");
  EXPECT_FALSE(ensureFolder(folder + "/x.txt/sub"));
}

TEST(UserFolder, FollowsTheXdgDocumentsFolder) {
  TempHome home;
  const std::string& h = home.path();
  struct Case {
    const char* userDirs;  // nullptr: no user-dirs.dirs
    std::string expected;
  };
  const Case cases[] = {
      {nullptr, h + "/Documents/Velkor"},
      {"XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n", h + "/Dokumente/Velkor"},
      {"# comment\nXDG_MUSIC_DIR=\"$HOME/M\"\r\nXDG_DOCUMENTS_DIR=\"/srv/docs/\"\n", "/srv/docs/Velkor"},
      {"XDG_DOCUMENTS_DIR=\"$HOME/My \\\"Docs\\\"\"\n", h + "/My \"Docs\"/Velkor"},
      {"XDG_DOCUMENTS_DIR=relative\nXDG_DOCUMENTS_DIR=\"docs\"\n", h + "/Documents/Velkor"},
      {"XDG_DOCUMENTS_DIR=\"$HOMEX/d\"\n", h + "/Documents/Velkor"},
  };
  for (const Case& c : cases) {
    unlink((h + "/.config/user-dirs.dirs").c_str());
    if (c.userDirs != nullptr) {
      ensureFolder(h + "/.config");
      ASSERT_TRUE(writeWholeFile(h + "/.config/user-dirs.dirs", c.userDirs));
    }
    EXPECT_EQ(userFolder(), c.expected) << (c.userDirs ? c.userDirs : "(no file)");
  }
  EXPECT_EQ(programsFolder(), userFolder() + "/Programs");
  EXPECT_EQ(combisFolder(), userFolder() + "/Combis");
}

// xdg-open is found on PATH. The stand-in records its argument, then waits for a release
// file before it ends: a call that waited for it would only return after it gave up.
TEST(UserFolder, OpenUserFolderStartsXdgOpenWithoutWaiting) {
  TempHome home;
  const std::string bin = home.path() + "/bin";
  ASSERT_TRUE(ensureFolder(bin));
  const std::string record = home.path() + "/opened.txt";
  const std::string release = home.path() + "/release";
  const std::string done = home.path() + "/done";
  ASSERT_TRUE(writeWholeFile(bin + "/xdg-open",
                             "#!/bin/sh\nprintf '%s|%s' \"$1\" \"$#\" > '" + record + ".tmp'\n"
                             "mv '" + record + ".tmp' '" + record + "'\n"
                             "i=0; while [ ! -e '" + release + "' ] && [ $i -lt 300 ]; do sleep 0.1; i=$((i+1)); done\n"
                             "touch '" + done + "'\n"));
  chmod((bin + "/xdg-open").c_str(), 0755);
  const std::string oldPath = std::getenv("PATH");
  setenv("PATH", (bin + ":" + oldPath).c_str(), 1);
  const bool opened = openUserFolder();
  setenv("PATH", oldPath.c_str(), 1);
  ASSERT_TRUE(opened);
  struct stat info{};
  EXPECT_NE(stat(done.c_str(), &info), 0) << "openUserFolder waited for xdg-open";
  std::string text;
  for (int i = 0; i < 500 && !readWholeFile(record, text); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(text, home.userFolder() + "|1");
  ASSERT_TRUE(writeWholeFile(release, ""));
  for (int i = 0; i < 500 && stat(done.c_str(), &info) != 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(stat((home.userFolder() + "/Programs").c_str(), &info), 0);
  EXPECT_EQ(stat((home.userFolder() + "/Combis").c_str(), &info), 0);

  setenv("PATH", home.path().c_str(), 1);  // no xdg-open anywhere
  EXPECT_FALSE(openUserFolder());
  setenv("PATH", oldPath.c_str(), 1);
}

}  // namespace
}  // namespace velkor
