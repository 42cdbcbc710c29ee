// The XDG documents folder and the file manager hand-off.
#include "library/platform/user_folder.h"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "library/platform/file_io.h"

extern char** environ;

namespace velkor {
namespace {

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

std::string homeFolder() {
  std::string home = environment("HOME");
  if (!home.empty()) return home;
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
      found != nullptr && found->pw_dir != nullptr) {
    home = found->pw_dir;
  }
  return home;
}

// XDG_DOCUMENTS_DIR="$HOME/…" or an absolute path in double quotes; backslash escapes the
// next character. Empty when the file has no usable line.
std::string documentsFromUserDirs(const std::string& home) {
  std::string configHome = environment("XDG_CONFIG_HOME");
  if (configHome.empty() || configHome[0] != '/') {
    if (home.empty()) return "";
    configHome = home + "/.config";
  }
  std::string text;
  if (!readWholeFile(configHome + "/user-dirs.dirs", text)) return "";
  std::string documents;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + start, end - start);
    start = end + 1;
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    constexpr std::string_view kKey = "XDG_DOCUMENTS_DIR=\"";
    if (!line.starts_with(kKey)) continue;
    line.remove_prefix(kKey.size());
    std::string value;
    bool closed = false;
    for (size_t i = 0; i < line.size(); ++i) {
      if (line[i] == '\\' && i + 1 < line.size()) {
        value += line[++i];
      } else if (line[i] == '"') {
        closed = true;
        break;
      } else {
        value += line[i];
      }
    }
    if (!closed) continue;
    if (value.starts_with("$HOME")) {
      if (home.empty()) continue;
      const std::string_view rest = std::string_view(value).substr(5);
      if (!rest.empty() && rest[0] != '/') continue;
      value = home + std::string(rest);
    } else if (value.empty() || value[0] != '/') {
      continue;
    }
    documents = value;  // a later line wins, as in the XDG tools
  }
  while (documents.size() > 1 && documents.back() == '/') documents.pop_back();
  return documents;
}

}  // namespace

std::string userFolder() {
  const std::string home = homeFolder();
  std::string documents = documentsFromUserDirs(home);
  if (documents.empty() && !home.empty()) documents = home + "/Documents";
  if (documents.empty()) return "/tmp/Velkor-" + std::to_string(::getuid());
  return documents + "/Velkor";
}

std::string programsFolder() { return userFolder() + "/Programs"; }

std::string combisFolder() { return userFolder() + "/Combis"; }

bool openUserFolder() {
  const std::string folder = userFolder();
  ensureFolder(folder + "/Programs");
  ensureFolder(folder + "/Combis");
  if (!ensureFolder(folder)) return false;

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  if (posix_spawn_file_actions_init(&actions) != 0) return false;
  if (posix_spawnattr_init(&attributes) != 0) {
    posix_spawn_file_actions_destroy(&actions);
    return false;
  }
  // The child gets no terminal of the host: standard streams on /dev/null, its own session,
  // default signal handling and an empty signal mask.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  sigset_t none;
  sigemptyset(&none);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGTERM);
  sigaddset(&defaults, SIGHUP);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);

  std::string program = "xdg-open";
  std::string argument = folder;
  char* argv[] = {program.data(), argument.data(), nullptr};
  pid_t pid = -1;
  const int failed = posix_spawnp(&pid, "xdg-open", &actions, &attributes, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (failed != 0) return false;
  // xdg-open may run for as long as the file manager it starts; a detached thread reaps it so
  // that the caller never waits and no zombie stays behind.
  std::thread([pid] {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return true;
}

}  // namespace velkor
