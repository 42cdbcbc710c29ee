// The editor in a real X11 window under a private Xvfb, driven the way a host drives it: the
// run loop handles the connection's events and calls the 33 ms timer.
//   BM_DragFrame: a knob drag replayed through XTest, one motion per 33 ms tick; one frame is
//     the tick that handles the motion, repaints and has the server take the pixels (wall
//     time, median over the frames).
//   BM_HeldChord: a four-note chord held for 10 s while an audio thread renders in real time
//     (meters, voice count and keys animating); the UI thread's CPU time as % of a core.
//   BM_Idle: the open editor for 10 s with nothing sounding.
// The second argument 1 paints and uploads the whole frame on every repaint (the window host's
// paintWholeFrame), so both ways are measured side by side in one run.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <benchmark/benchmark.h>
#include <poll.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "editor/hit_region.h"
#include "editor/x11/qz_window.h"
#include "engine/midi_event.h"
#include "engine/qz_engine.h"
#include "library/options.h"
#include "library/program_library.h"
#include "library/program_record.h"
#include "library/session.h"
#include "tests/x11/xvfb_server.h"

namespace velkor {
namespace {

using Clock = std::chrono::steady_clock;

void useScratchHome() {
  static const bool done = [] {
    const std::string home = (std::filesystem::temp_directory_path() / "velkor-window-bench").string();
    std::filesystem::create_directories(home);
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
    return true;
  }();
  (void)done;
}

double threadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The host side: its own connection with a parent window, and an editor window in it.
struct WindowRig {
  Display* display = nullptr;
  Window parent = 0;
  std::unique_ptr<QzEngine> engine;
  std::unique_ptr<QzWindow> window;
  Clock::time_point nextTick;

  bool open(float scale, bool whole, int program = 0) {
    useScratchHome();
    if (!test::xvfbRunning()) return false;
    display = XOpenDisplay(nullptr);
    if (!display) return false;
    parent = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 2400, 1600, 0, 0, 0);
    XMapWindow(display, parent);
    XSync(display, False);
    Options::instance().scale = scale;
    engine = std::make_unique<QzEngine>(Session::shared());
    engine->setSampleRate(48000);
    engine->prepareBlockSize(256);
    engine->selectProgram(program);
    window = std::make_unique<QzWindow>(*engine);
    window->paintWholeFrame = whole;
    if (!window->open(parent)) return false;
    nextTick = Clock::now();
    run(std::chrono::milliseconds(300));
    return true;
  }
  ~WindowRig() {
    window.reset();
    if (display) XCloseDisplay(display);
  }
  // A host's run loop until the deadline: events when the connection is readable, the timer.
  void run(Clock::duration length) {
    const auto end = Clock::now() + length;
    while (Clock::now() < end) {
      // Rounded up: a host sleeps until the tick instead of spinning through its last millisecond.
      const auto wait = std::chrono::ceil<std::chrono::milliseconds>(nextTick - Clock::now());
      pollfd p{window->fd(), POLLIN, 0};
      if (poll(&p, 1, int(std::clamp<int64_t>(wait.count(), 0, 33))) > 0) window->processEvents();
      if (Clock::now() >= nextTick) {
        window->onTimer();
        nextTick += std::chrono::milliseconds(QzWindow::kTimerMs);
        if (nextTick < Clock::now()) nextTick = Clock::now();
      }
    }
  }
  void pointerTo(int x, int y) {
    Window child;
    int rx = 0, ry = 0;
    XTranslateCoordinates(display, Window(window->windowId()), DefaultRootWindow(display), x, y,
                          &rx, &ry, &child);
    XTestFakeMotionEvent(display, DefaultScreen(display), rx, ry, CurrentTime);
    XSync(display, False);
  }
};

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void BM_DragFrame(benchmark::State& state) {
  const float scale = float(state.range(0));
  WindowRig rig;
  if (!rig.open(scale, state.range(1) != 0)) {
    state.SkipWithError("Xvfb is not available");
    return;
  }
  const HitRegion* knob = nullptr;
  for (const HitRegion& r : rig.window->editor().regions)
    if (r.kind == kRegionKnob) knob = &r;
  if (!knob) {
    state.SkipWithError("no knob on the page");
    return;
  }
  const int x = int((knob->x + knob->w / 2) * scale), y0 = int((knob->y + knob->h / 2) * scale);
  rig.pointerTo(x, y0);
  XTestFakeButtonEvent(rig.display, 1, True, CurrentTime);
  XSync(rig.display, False);
  rig.run(std::chrono::milliseconds(100));
  std::vector<double> frames, cpu;
  int step = 0;
  for (auto _ : state) {
    // Up and down over 60 pixels, 3 pixels a frame: the value keeps changing.
    const int offset = (step / 20) % 2 == 0 ? step % 20 : 20 - step % 20;
    ++step;
    // At the timer's pace, as a host ticks (the window repaints at most that often).
    std::this_thread::sleep_until(rig.nextTick);
    rig.nextTick = Clock::now() + std::chrono::milliseconds(QzWindow::kTimerMs);
    rig.pointerTo(x, y0 - 3 * offset);
    pollfd p{rig.window->fd(), POLLIN, 0};
    poll(&p, 1, 1000);
    const auto start = Clock::now();
    const double cpuStart = threadCpuSeconds();
    rig.window->onTimer();
    cpu.push_back(threadCpuSeconds() - cpuStart);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    frames.push_back(seconds);
    state.SetIterationTime(seconds);
  }
  XTestFakeButtonEvent(rig.display, 1, False, CurrentTime);
  XSync(rig.display, False);
  rig.run(std::chrono::milliseconds(100));
  state.counters["median_ms"] = median(frames) * 1e3;
  state.counters["cpu_median_ms"] = median(cpu) * 1e3;
}

// One audio thread rendering 256-frame blocks at 48 kHz in real time, the chord starting in
// its first block.
class AudioThread {
 public:
  AudioThread(QzEngine& engine, std::vector<int> chord) : engine_(engine) {
    thread_ = std::thread([this, chord] {
      std::vector<MidiEvent> events;
      for (int key : chord) {
        MidiEvent e;
        e.status = 0x90;
        e.data1 = uint8_t(key);
        e.data2 = 100;
        events.push_back(e);
      }
      float left[256], right[256];
      auto next = Clock::now();
      while (!stop_.load()) {
        engine_.processBlock(left, right, 256, events.data(), int(events.size()), 120.0);
        events.clear();
        next += std::chrono::microseconds(5333);
        std::this_thread::sleep_until(next);
      }
    });
  }
  ~AudioThread() {
    stop_.store(true);
    thread_.join();
  }

 private:
  QzEngine& engine_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// The first factory program of a category.
int firstProgramOf(std::string_view category) {
  const ProgramLibrary& library = ProgramLibrary::instance();
  for (int i = 0; i < library.count(); ++i) {
    const int c = library.entry(i).category;
    if (c >= 0 && c < kCategoryCount && kCategoryNames[size_t(c)] == category) return i;
  }
  return 0;
}

void uiCpu(benchmark::State& state, std::vector<int> chord) {
  const float scale = float(state.range(0));
  WindowRig rig;
  // A string section: it sounds as long as the keys are held, so the meters keep moving.
  if (!rig.open(scale, state.range(1) != 0, firstProgramOf("Strings"))) {
    state.SkipWithError("Xvfb is not available");
    return;
  }
  double percent = 0;
  for (auto _ : state) {
    AudioThread audio(*rig.engine, chord);
    rig.run(std::chrono::milliseconds(500));  // the chord's attack
    const unsigned long repaints = rig.window->repaintCount();
    const auto start = Clock::now();
    const double cpuStart = threadCpuSeconds();
    rig.run(std::chrono::seconds(10));
    const double cpu = threadCpuSeconds() - cpuStart;
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    percent = 100.0 * cpu / wall;
    state.SetIterationTime(wall);
    state.counters["repaints_per_s"] = double(rig.window->repaintCount() - repaints) / wall;
  }
  state.counters["ui_cpu_percent"] = percent;
}

void BM_HeldChord(benchmark::State& state) { uiCpu(state, {48, 52, 55, 60}); }
void BM_Idle(benchmark::State& state) { uiCpu(state, {}); }

BENCHMARK(BM_DragFrame)->ArgsProduct({{1, 2}, {0, 1}})->Iterations(150)->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HeldChord)->ArgsProduct({{1, 2}, {0, 1}})->Iterations(1)->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Idle)->ArgsProduct({{1, 2}, {0}})->Iterations(1)->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velkor
