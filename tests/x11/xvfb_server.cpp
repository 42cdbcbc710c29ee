/*
 * Starts one Xvfb server the first time its state is asked for, and ends it when the program
 * exits. The server writes its display number into a pipe given by -displayfd, and the constructor
 * reads that number and exports it as DISPLAY. The two accessors read the same function-local
 * instance, so whichever is called first triggers the start-up.
 */
#include "tests/x11/xvfb_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace velkor::test {

namespace {

struct Server {
  pid_t pid = 0;
  std::string display;
  bool running = false;

  Server() {
    const char* candidates[] = {"/usr/bin/Xvfb", "/usr/local/bin/Xvfb"};
    const char* program = nullptr;
    // Every candidate is checked and the last executable one wins, so /usr/local/bin is used when
    // both exist.
    for (const char* c : candidates)
      if (access(c, X_OK) == 0) program = c;
    if (!program) return;
    int fds[2];
    if (pipe(fds) != 0) return;
    // Only the write end is meant for the child, so the read end is marked close-on-exec.
    fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    const std::string fd = std::to_string(fds[1]);
    std::vector<std::string> args{program, "-displayfd", fd, "-screen", "0", "2400x1600x24",
                                  "-nolisten", "tcp", "-noreset"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const int rc = posix_spawn(&pid, program, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent drops its copy of the write end, so the read below sees end of file if the server
    // quits without writing.
    close(fds[1]);
    if (rc != 0) {
      close(fds[0]);
      pid = 0;
      return;
    }
    std::string number;
    // Each poll waits at most 100 ms and a timeout just retries. A newline, end of file or a read
    // error ends the number.
    for (int waited = 0; waited < 100; ++waited) {  // up to 10 s
      pollfd p{fds[0], POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      char c;
      const ssize_t n = read(fds[0], &c, 1);
      if (n <= 0 || c == '\n') break;
      number += c;
    }
    close(fds[0]);
    // An empty number leaves running false, but pid stays set, so the destructor still stops the
    // process.
    if (number.empty()) return;
    display = ":" + number;
    setenv("DISPLAY", display.c_str(), 1);
    running = true;
  }

  ~Server() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
  }
};

Server& server() {
  static Server s;
  return s;
}

}  // namespace

bool xvfbRunning() { return server().running; }
const std::string& xvfbDisplay() { return server().display; }

}  // namespace velkor::test
