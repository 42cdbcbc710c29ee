// Which code renders the sample voices: the per-slot scalar path (the reference every other
// path must equal sample for sample), or the grouped paths that render many slots' taps side
// by side, in plain x86-64 code (SSE2 kernel), with AVX2, or with AVX-512 filters where the
// processor has them.
#pragma once

#include <string>

namespace velkor {

enum class VoiceRenderPath : int {
  kReference = 0,  // one slot after another, as renderSampleSlot
  kGrouped = 1,    // slots grouped in fours, SSE2 kernel, interleaved scalar filters
  kGroupedAvx2 = 2,  // slots grouped in fours, AVX2 kernel and filters
  kGroupedAvx512 = 3,  // as kGroupedAvx2, with eight lanes' filters in one AVX-512 register
};

// The processor supports the path (the reference and grouped paths run everywhere).
bool voiceRenderPathAvailable(VoiceRenderPath path);

// What a VELKOR_SIMD setting selects: sse2, avx2, avx512 or auto (the fastest); a path the
// processor lacks, or any other word, gives the fastest with a note saying so. Unset or empty
// is auto without a note.
struct VoiceRenderPathChoice {
  VoiceRenderPath path;
  std::string note;  // empty when the setting was honoured
};
VoiceRenderPathChoice chooseVoiceRenderPath(const char* setting, VoiceRenderPath fastest);

// The path the engines use: the one VELKOR_SIMD selects (read once per process), the fastest
// available when it is unset, unless one was chosen since. Any thread.
VoiceRenderPath voiceRenderPath();

// Chooses the path for every engine in the process (tests and benchmarks compare them); false
// and no change when the processor lacks it. Any thread; takes effect at the next tick.
bool setVoiceRenderPath(VoiceRenderPath path);

const char* voiceRenderPathName(VoiceRenderPath path);

// Why the process's VELKOR_SIMD setting was not honoured; empty when it was (or is unset).
const std::string& voiceRenderPathNote();

// Command-line tools: prints that note once on stderr as "PROGRAM: note". Plug-in modules stay
// quiet and just render on the path they fell back to.
void reportVoiceRenderPathChoice(const char* program);

}  // namespace velkor
