// Run-time choice of the voice rendering path from the processor's features.
#include "engine/voice_render_path.h"

#include <atomic>

namespace velkor {

namespace {

VoiceRenderPath fastestPath() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_cpu_init();  // may run before the runtime's own constructors
  if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("avx512f")) return VoiceRenderPath::kGroupedAvx512;
  if (__builtin_cpu_supports("avx2")) return VoiceRenderPath::kGroupedAvx2;
#endif
  return VoiceRenderPath::kGrouped;
}

std::atomic<int>& chosenPath() {
  static std::atomic<int> path{static_cast<int>(fastestPath())};
  return path;
}

}  // namespace

bool voiceRenderPathAvailable(VoiceRenderPath path) {
  switch (path) {
    case VoiceRenderPath::kReference:
    case VoiceRenderPath::kGrouped:
      return true;
    case VoiceRenderPath::kGroupedAvx2:
      return fastestPath() != VoiceRenderPath::kGrouped;
    case VoiceRenderPath::kGroupedAvx512:
      return fastestPath() == VoiceRenderPath::kGroupedAvx512;
  }
  return false;
}

VoiceRenderPath voiceRenderPath() { return static_cast<VoiceRenderPath>(chosenPath().load(std::memory_order_relaxed)); }

bool setVoiceRenderPath(VoiceRenderPath path) {
  if (!voiceRenderPathAvailable(path)) return false;
  chosenPath().store(static_cast<int>(path), std::memory_order_relaxed);
  return true;
}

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
