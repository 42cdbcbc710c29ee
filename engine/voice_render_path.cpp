// Run-time choice of the voice rendering path from the processor's features and VELKOR_SIMD.
#include "engine/voice_render_path.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string_view>

namespace velkor {

namespace {

// Picks the widest grouped path the processor's features allow. AVX-512 needs both the avx2 and
// avx512f flags, and AVX2 needs only avx2. Other architectures, and x86 without AVX2, get
// kGrouped, so kReference is never returned here.
VoiceRenderPath fastestPath() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_cpu_init();  // may run before the runtime's own constructors
  if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("avx512f")) return VoiceRenderPath::kGroupedAvx512;
  if (__builtin_cpu_supports("avx2")) return VoiceRenderPath::kGroupedAvx2;
#endif
  return VoiceRenderPath::kGrouped;
}

// Given fastestPath's result, tells whether a path can run. Reference and grouped run anywhere.
// AVX2 runs when fastest is either AVX path, and AVX-512 only when fastest is AVX-512.
bool pathRunsOn(VoiceRenderPath path, VoiceRenderPath fastest) {
  switch (path) {
    case VoiceRenderPath::kReference:
    case VoiceRenderPath::kGrouped:
      return true;
    case VoiceRenderPath::kGroupedAvx2:
      return fastest != VoiceRenderPath::kGrouped;
    case VoiceRenderPath::kGroupedAvx512:
      return fastest == VoiceRenderPath::kGroupedAvx512;
  }
  // Reached only for a value outside the enumerators, such as one cast from an int.
  return false;
}

// Read once, by the first caller; a function-local static is initialised exactly once even
// when two engines start on two threads.
const VoiceRenderPathChoice& environmentChoice() {
  static const VoiceRenderPathChoice choice = chooseVoiceRenderPath(std::getenv("VELKOR_SIMD"), fastestPath());
  return choice;
}

// Starts from the environment's choice and is then overwritten by setVoiceRenderPath. The path is
// held as an int, and relaxed ordering suffices because readers need only the value itself.
std::atomic<int>& chosenPath() {
  static std::atomic<int> path{static_cast<int>(environmentChoice().path)};
  return path;
}

}  // namespace

// Names are matched exactly. For example, "avx512" on a processor whose fastest is kGroupedAvx2
// matches a name but fails pathRunsOn, so the path stays kGroupedAvx2 with a note. "sse2" maps to
// kGrouped, which always runs. "avx" matches nothing and gets the note listing the accepted words.
VoiceRenderPathChoice chooseVoiceRenderPath(const char* setting, VoiceRenderPath fastest) {
  VoiceRenderPathChoice choice{fastest, {}};
  if (setting == nullptr || *setting == '\0') return choice;
  const std::string_view value(setting);
  struct Name {
    std::string_view name;
    VoiceRenderPath path;
  };
  static constexpr Name kNames[] = {{"sse2", VoiceRenderPath::kGrouped},
                                    {"avx2", VoiceRenderPath::kGroupedAvx2},
                                    {"avx512", VoiceRenderPath::kGroupedAvx512}};
  // "auto" behaves like unset: the fastest path, with an empty note.
  if (value == "auto") return choice;
  for (const Name& n : kNames) {
    if (value != n.name) continue;
    if (pathRunsOn(n.path, fastest)) {
      choice.path = n.path;
    } else {
      choice.note = "VELKOR_SIMD=" + std::string(value) + ": this processor lacks it, using " +
                    voiceRenderPathName(fastest);
    }
    return choice;
  }
  choice.note = "VELKOR_SIMD=" + std::string(value) + " is not one of sse2, avx2, avx512, auto; using " +
                voiceRenderPathName(fastest);
  return choice;
}

// Asks fastestPath again on every call instead of using the cached environment choice.
bool voiceRenderPathAvailable(VoiceRenderPath path) { return pathRunsOn(path, fastestPath()); }

VoiceRenderPath voiceRenderPath() { return static_cast<VoiceRenderPath>(chosenPath().load(std::memory_order_relaxed)); }

// Because unavailable paths are refused, voiceRenderPath only returns paths that pathRunsOn
// accepts. The note from the environment stays as it was.
bool setVoiceRenderPath(VoiceRenderPath path) {
  if (!voiceRenderPathAvailable(path)) return false;
  chosenPath().store(static_cast<int>(path), std::memory_order_relaxed);
  return true;
}

const std::string& voiceRenderPathNote() { return environmentChoice().note; }

// call_once prints at most once per process, even from several threads. Nothing is printed when
// the setting was honoured or unset.
void reportVoiceRenderPathChoice(const char* program) {
  static std::once_flag once;
  std::call_once(once, [program] {
    if (!voiceRenderPathNote().empty()) std::fprintf(stderr, "%s: %s\n", program, voiceRenderPathNote().c_str());
  });
}

// "?" is returned only for values outside the enumerators.
const char* voiceRenderPathName(VoiceRenderPath path) {
  switch (path) {
    case VoiceRenderPath::kReference: return "reference";
    case VoiceRenderPath::kGrouped: return "grouped";
    case VoiceRenderPath::kGroupedAvx2: return "grouped-avx2";
    case VoiceRenderPath::kGroupedAvx512: return "grouped-avx512";
  }
  return "?";
}

}  // namespace velkor
