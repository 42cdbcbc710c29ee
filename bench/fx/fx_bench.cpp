// Effect chain cost at 48 kHz; items are stereo samples, so ns per stereo sample = 1e9 / items_per_second: the whole chain with Chorus,
// Tape Echo and Hall, the chain with every effect off (output stage only), and the
// overdrive's 2x path alone.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "fx/effect_chain.h"
#include "fx/fx1.h"

namespace velkor {
namespace {

constexpr double kRate = 48000.0;
constexpr int kBlock = 512;

struct Buffers {
  std::vector<int32_t> l, r, srcL, srcR;
  Buffers() : l(kBlock), r(kBlock), srcL(kBlock), srcR(kBlock) {
    std::mt19937 rng(5);
    std::uniform_int_distribution<int32_t> d(-(1 << 22), 1 << 22);
    for (int i = 0; i < kBlock; ++i) {
      srcL[i] = d(rng);
      srcR[i] = d(rng);
    }
  }
  void refill() {
    l = srcL;
    r = srcR;
  }
};

void runChain(benchmark::State& state, const EffectParams& p) {
  EffectChain chain;
  chain.prepare(kRate);
  Buffers b;
  for (auto _ : state) {
    b.refill();
    chain.process(b.l.data(), b.r.data(), kBlock, p, 120.0);
    benchmark::DoNotOptimize(b.l.data());
  }
  state.SetItemsProcessed(state.iterations() * kBlock);
}

void BM_ChainChorusTapeEchoHall(benchmark::State& state) {
  EffectParams p;
  p.fx1Type = 1;  // Chorus
  p.fx1Rate = 0.4f;
  p.fx1Depth = 0.6f;
  p.fx1Color = 0.3f;
  p.fx1Mix = 0.5f;
  p.delayType = 3;  // Tape Echo
  p.delayTime = 0.35f;
  p.delayFeedback = 0.5f;
  p.delayDamp = 0.4f;
  p.delayMix = 0.3f;
  p.reverbType = 2;  // Hall
  p.reverbSize = 0.6f;
  p.reverbDamp = 0.4f;
  p.reverbPredelay = 0.02f;
  p.reverbMix = 0.25f;
  p.eqLow = 3.0f;
  p.eqMid = -2.0f;
  p.eqHigh = 2.0f;
  p.maximizer = 0.3f;
  p.width = 1.2f;
  runChain(state, p);
}
BENCHMARK(BM_ChainChorusTapeEchoHall);

void BM_ChainOutputStageOnly(benchmark::State& state) { runChain(state, EffectParams{}); }
BENCHMARK(BM_ChainOutputStageOnly);

void BM_OverdriveAlone(benchmark::State& state) {
  Fx1 fx1;
  fx1.prepare(kRate);
  EffectParams p;
  p.fx1Type = 8;
  p.fx1Rate = 0.7f;
  p.fx1Depth = 0.5f;
  p.fx1Mix = 1.0f;
  Buffers b;
  for (auto _ : state) {
    b.refill();
    fx1.process(b.l.data(), b.r.data(), kBlock, p);
    benchmark::DoNotOptimize(b.l.data());
  }
  state.SetItemsProcessed(state.iterations() * kBlock);
}
BENCHMARK(BM_OverdriveAlone);

}  // namespace
}  // namespace velkor
