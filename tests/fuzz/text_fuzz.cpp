// Feeds arbitrary bytes to the editor's text path: the UTF-8 decoder never reads past the end
// and yields at most one code point per byte, and measuring and drawing any text in any face
// at any scale stays inside the canvas (the sanitizers watch the atlas reads).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "editor/text.h"
#include "tests/fuzz/fuzz_check.h"

using namespace velkor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const Face face = static_cast<Face>(data[0] % 10 - 1);  // −1…8: unknown faces too
  const float scale = 0.5f + static_cast<float>(data[1]) / 255.0f * 2.5f;
  const std::string_view text(reinterpret_cast<const char*>(data + 2), size - 2);

  const std::vector<uint32_t> codePoints = decodeUtf8(text);
  check(codePoints.size() <= text.size());
  check(text.empty() == codePoints.empty());

  static Canvas canvas;
  if (canvas.scale != scale) canvas.resize(60, 30, scale);
  const float width = measureText(canvas, text, face);
  check(width >= 0);
  const float drawn = drawText(canvas, 4 - static_cast<float>(data[1] % 8), 2, text, face, 0xFFFFFFFF,
                               data[0] % 3);
  check(drawn == width);
  return 0;
}
