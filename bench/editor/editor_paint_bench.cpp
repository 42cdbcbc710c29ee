// A full paint of the control sheet (every text face, every control kind, the primitives and
// an open menu) at the editor's scales: the editor later has to paint its whole frame within
// 8 ms at scale 1 and 25 ms at scale 2, so these primitives are its cost floor.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include "cli/control_sheet.h"
#include "engine/qz_engine.h"
#include "library/session.h"

namespace {

void BM_PaintControlSheet(benchmark::State& state) {
  static const bool homeIsTemporary = [] {
    char pattern[] = "/tmp/velkor-bench-XXXXXX";
    const char* dir = mkdtemp(pattern);
    if (dir == nullptr) return false;
    setenv("HOME", dir, 1);
    setenv("XDG_CONFIG_HOME", dir, 1);
    return true;
  }();
  if (!homeIsTemporary) {
    state.SkipWithError("no temporary home folder");
    return;
  }
  static velkor::QzEngine engine{velkor::Session::shared()};
  static const bool prepared = (velkor::prepareControlSheet(engine), true);
  (void)prepared;
  const float scale = static_cast<float>(state.range(0)) / 100.0f;
  velkor::HeadlessHost host;
  host.scaleValue = scale;
  velkor::EditorUI ui(engine, host);
  velkor::Canvas canvas;
  canvas.resize(1200, 790, scale);
  for (auto _ : state) {
    velkor::paintControlSheet(ui, canvas);
    benchmark::DoNotOptimize(canvas.pixels.data());
  }
  state.counters["Mpixel/s"] = benchmark::Counter(
      static_cast<double>(canvas.pixels.size()) * static_cast<double>(state.iterations()) / 1e6,
      benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PaintControlSheet)->Arg(100)->Arg(200)->Arg(300)->Unit(benchmark::kMillisecond);

}  // namespace
