// velkor: the instrument as a standalone JACK application, with the editor in its own window
// or headless. The main thread waits on one descriptor set (signals and JACK's shutdown arrive
// through a pipe, X events through the window's connections) and wakes for the editor's 33 ms
// tick only while a window is open; a headless session wakes once a second.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "editor/x11/qz_window.h"
#include "plugin/plugin_instance.h"
#include "standalone/command_line.h"
#include "standalone/jack_host.h"
#include "standalone/main_window.h"
#include "standalone/session.h"

namespace velkor {
namespace {

using Clock = std::chrono::steady_clock;
constexpr int kExitFailure = 2;
constexpr auto kRetryInterval = std::chrono::seconds(2);
constexpr auto kCollectInterval = std::chrono::seconds(1);

int wakeWrite = -1;
volatile sig_atomic_t quitSignal = 0;

void onQuitSignal(int) {
  quitSignal = 1;
  const char byte = 'q';
  [[maybe_unused]] const ssize_t written = ::write(wakeWrite, &byte, 1);
}

bool makeWakePipe(int fds[2]) {
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  wakeWrite = fds[1];
  struct sigaction action {};
  action.sa_handler = onQuitSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  signal(SIGPIPE, SIG_IGN);
  return true;
}

void drain(int fd) {
  char bytes[64];
  while (::read(fd, bytes, sizeof bytes) > 0) {
  }
}

int run(int argc, char** argv) {
  StandaloneSettings settings;
  try {
    settings = parseCommandLine(argc, argv);
  } catch (const CommandLineError& e) {
    std::fprintf(stderr, "velkor: %s\n%s", e.what(), kStandaloneUsage);
    return kExitFailure;
  }
  if (settings.help) {
    std::fputs(kStandaloneUsage, stdout);
    return 0;
  }
  int wake[2];
  if (!makeWakePipe(wake)) {
    std::fputs("velkor: cannot make the wake pipe\n", stderr);
    return kExitFailure;
  }

  auto instance = std::make_unique<PluginInstance>();
  try {
    startSession(*instance, settings);
  } catch (const SessionError& e) {
    std::fprintf(stderr, "velkor: %s\n", e.what());
    return kExitFailure;
  }
  if (settings.writeState && !writeStateFile(*instance, *settings.writeState)) {
    std::fprintf(stderr, "velkor: cannot write state %s\n", settings.writeState->c_str());
    return kExitFailure;
  }

  std::unique_ptr<MainWindow> window;
  if (!settings.headless) {
    window = std::make_unique<MainWindow>(instance->engine());
    std::string error;
    if (!window->open(error)) {
      std::fprintf(stderr, "velkor: %s\n", error.c_str());
      return kExitFailure;
    }
  }

  JackHost jack(*instance, wake[1]);
  auto nextAttempt = Clock::now();
  auto nextTick = Clock::now();
  bool outageReported = false;
  while (quitSignal == 0 && !(window && window->closeRequested())) {
    if (jack.isOpen() && jack.serverGone()) {
      jack.close();
      std::fputs("velkor: the JACK server went away; retrying every 2 s\n", stderr);
      outageReported = true;
      nextAttempt = Clock::now() + kRetryInterval;
    }
    if (!jack.isOpen() && Clock::now() >= nextAttempt) {
      std::string error;
      if (jack.open(settings.autoConnect, error)) {
        std::fprintf(stderr, "velkor: running as JACK client \"%s\" at %u Hz, %u frames\n",
                     jack.clientName().c_str(), jack.sampleRate(), jack.bufferSize());
        outageReported = false;
      } else {
        if (!outageReported) std::fprintf(stderr, "velkor: %s; retrying every 2 s\n", error.c_str());
        outageReported = true;
        nextAttempt = Clock::now() + kRetryInterval;
      }
    }

    // Sleep until a signal, JACK's shutdown, X input, the editor tick or the next attempt.
    // Without a window, once a second is often enough to free the program records that MIDI
    // program changes retired on the audio thread (the editor's tick does it otherwise).
    auto deadline = window ? nextTick : Clock::now() + kCollectInterval;
    if (!jack.isOpen()) deadline = std::min(deadline, nextAttempt);
    // Rounded up: a deadline less than 1 ms away must not turn into a busy loop.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    const int timeoutMs = static_cast<int>(std::max<long long>(left.count(), 0));
    pollfd fds[3] = {{wake[0], POLLIN, 0}, {-1, POLLIN, 0}, {-1, POLLIN, 0}};
    if (window) {
      fds[1].fd = window->fd();
      fds[2].fd = window->editorFd();
    }
    ::poll(fds, 3, timeoutMs);
    if ((fds[0].revents & POLLIN) != 0) drain(wake[0]);
    if (!window) instance->engine().collectRetiredPrograms();
    if (window) {
      if (Clock::now() >= nextTick) {
        window->onTimer();
        nextTick = Clock::now() + std::chrono::milliseconds(QzWindow::kTimerMs);
      } else if ((fds[1].revents | fds[2].revents) != 0) {
        window->processEvents();
      }
    }
  }

  // Quit: the window first (a note held on the keyboard strip is released), then the audio,
  // then the session's chunk.
  if (window) window->close();
  jack.close();
  int status = 0;
  if (!saveSession(*instance)) {
    std::fprintf(stderr, "velkor: cannot save the session to %s\n", sessionStatePath().c_str());
    status = kExitFailure;
  }
  if (settings.writeState && !writeStateFile(*instance, *settings.writeState)) {
    std::fprintf(stderr, "velkor: cannot write state %s\n", settings.writeState->c_str());
    status = kExitFailure;
  }
  return status;
}

}  // namespace
}  // namespace velkor

int main(int argc, char** argv) { return velkor::run(argc, argv); }
