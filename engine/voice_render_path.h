// Which code renders the sample voices: the per-slot scalar path (the reference every other
// path must equal sample for sample), or the grouped paths that render many slots' taps side
// by side, in plain x86-64 code (SSE2 kernel), with AVX2, or with AVX-512 filters where the
// processor has them.
#pragma once

namespace velkor {

enum class VoiceRenderPath : int {
  kReference = 0,  // one slot after another, as renderSampleSlot
  kGrouped = 1,    // slots grouped in fours, SSE2 kernel, interleaved scalar filters
  kGroupedAvx2 = 2,  // slots grouped in fours, AVX2 kernel and filters
  kGroupedAvx512 = 3,  // as kGroupedAvx2, with eight lanes' filters in one AVX-512 register
};

// The processor supports the path (the reference and grouped paths run everywhere).
bool voiceRenderPathAvailable(VoiceRenderPath path);

// The path the engines use: the fastest available unless one was chosen. Any thread.
VoiceRenderPath voiceRenderPath();

// Chooses the path for every engine in the process (tests and benchmarks compare them); false
// and no change when the processor lacks it. Any thread; takes effect at the next tick.
bool setVoiceRenderPath(VoiceRenderPath path);

const char* voiceRenderPathName(VoiceRenderPath path);

}  // namespace velkor
