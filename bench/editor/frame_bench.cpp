// A full paint of the editor's frame (top bar, tab header, the current tab's page, keyboard
// strip, resize grip) into the canvas, as the window host runs it on every repaint, at scales
// 1 and 2. The engine holds a loaded program, three sounding keys and moving meters.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "editor/canvas.h"
#include "editor/editor_host.h"
#include "editor/editor_ui.h"
#include "editor/frame_damage.h"
#include "engine/qz_engine.h"
#include "library/session.h"

namespace velkor {
namespace {

class BenchHost : public EditorHost {
 public:
  int popupMenu(const std::vector<MenuItem>&, float, float) override { return 0; }
  void requestResize(int, int) override {}
  float scale() override { return 1.0f; }
  bool chooseWavFile(std::string&) override { return false; }
  void showWarning(const std::string&, const std::string&) override {}
};

// The benchmark's user folder is a scratch folder: no user programs, favourites or options.
void useScratchHome() {
  static const bool done = [] {
    const std::string home = (std::filesystem::temp_directory_path() / "velkor-frame-bench").string();
    std::filesystem::create_directories(home);
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
    return true;
  }();
  (void)done;
}

void paintFrame(benchmark::State& state, int tab, int overlay = kOverlayNone) {
  useScratchHome();
  const float scale = static_cast<float>(state.range(0));
  auto engine = std::make_unique<QzEngine>(Session::shared());
  engine->selectProgram(0);
  for (int key : {48, 52, 55}) engine->keyDown[static_cast<size_t>(key)].store(true);
  engine->activeVoices.store(3);
  engine->peakL.store(0.5f);
  engine->peakR.store(0.3f);
  BenchHost host;
  EditorUI ui(*engine, host);
  ui.tab = tab;
  ui.overlay = overlay;
  Canvas canvas;
  canvas.resize(1200, 790, scale);
  for (auto _ : state) {
    ui.paint(canvas);
    benchmark::DoNotOptimize(canvas.pixels.data());
  }
  state.counters["pixels"] = static_cast<double>(canvas.pixels.size());
}

void BM_PaintFrameLayersTab(benchmark::State& state) { paintFrame(state, 0); }
void BM_PaintFrameSynthTab(benchmark::State& state) { paintFrame(state, 1); }

BENCHMARK(BM_PaintFrameLayersTab)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintFrameSynthTab)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_PaintFrameModVectorTab(benchmark::State& state) { paintFrame(state, 2); }
void BM_PaintFrameEffectsTab(benchmark::State& state) { paintFrame(state, 3); }
void BM_PaintFrameBrowser(benchmark::State& state) { paintFrame(state, 0, kOverlayBrowser); }
void BM_PaintFrameOptions(benchmark::State& state) { paintFrame(state, 0, kOverlayOptions); }

BENCHMARK(BM_PaintFrameModVectorTab)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintFrameEffectsTab)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintFrameBrowser)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintFrameOptions)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The repaint of a playing editor: each frame the meters move and only what changed is painted
// (a recording pass that draws nothing, then the changed rectangles).
void BM_RepaintMovingMeters(benchmark::State& state) {
  useScratchHome();
  const float scale = static_cast<float>(state.range(0));
  auto engine = std::make_unique<QzEngine>(Session::shared());
  engine->selectProgram(0);
  for (int key : {48, 52, 55}) engine->keyDown[static_cast<size_t>(key)].store(true);
  engine->activeVoices.store(3);
  BenchHost host;
  EditorUI ui(*engine, host);
  Canvas canvas;
  canvas.resize(1200, 790, scale);
  FrameDamage damage;
  std::vector<ClipRect> changed;
  int frame = 0;
  for (auto _ : state) {
    engine->peakL.store(0.2f + 0.01f * static_cast<float>(frame % 40));
    engine->peakR.store(0.15f + 0.01f * static_cast<float>(frame % 30));
    ++frame;
    changed.clear();
    paintChanged(ui, canvas, damage, changed);
    benchmark::DoNotOptimize(canvas.pixels.data());
  }
}
BENCHMARK(BM_RepaintMovingMeters)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace velkor
