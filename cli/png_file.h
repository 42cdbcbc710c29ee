// Writes a canvas as an 8-bit RGB PNG file (libpng).
#pragma once

#include <cstdint>
#include <string>

#include "editor/color.h"

namespace velkor {

// width × height pixels 0xAARRGGBB, rows top-down with the given stride; alpha is dropped.
// False when the file cannot be written.
bool writePng(const std::string& path, const Color* pixels, int32_t width, int32_t height,
              int32_t stride);

}  // namespace velkor
