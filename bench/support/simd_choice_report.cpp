// Linked into every benchmark program: before main, says on stderr when the VELKOR_SIMD
// setting was not honoured, so a comparison of paths never measures the wrong one unnoticed.
#include "engine/voice_render_path.h"

namespace {

[[maybe_unused]] const bool kReported = [] {
  velkor::reportVoiceRenderPathChoice("benchmark");
  return true;
}();

}  // namespace
