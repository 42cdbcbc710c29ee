// PNG output through libpng's simplified write interface.
#include "cli/png_file.h"

#include <png.h>

#include <vector>

namespace velkor {

bool writePng(const std::string& path, const Color* pixels, int32_t width, int32_t height,
              int32_t stride) {
  // Returns false for an empty or negative size without creating a file.
  if (width <= 0 || height <= 0) return false;
  // Repacks the pixels into tightly packed 3-byte RGB; stride counts source pixels per row, so
  // with stride 1200 row y starts at y × 1200.
  std::vector<uint8_t> rgb(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      const Color c = pixels[static_cast<size_t>(y) * static_cast<size_t>(stride) + static_cast<size_t>(x)];
      uint8_t* p = &rgb[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3];
      // Bits 16–23 become red, 8–15 green and 0–7 blue; the top byte is dropped, so the file has
      // no alpha.
      p[0] = static_cast<uint8_t>(c >> 16);
      p[1] = static_cast<uint8_t>(c >> 8);
      p[2] = static_cast<uint8_t>(c);
    }
  }
  // The simplified API needs a zeroed png_image with version set before any call.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGB;
  // The row stride is width × 3 bytes; 0 means the data is 8-bit, and nullptr means there is no
  // colormap.
  const int ok = png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), width * 3, nullptr);
  // Frees whatever libpng kept in the image; a nonzero result from the write call means the file
  // was written.
  png_image_free(&image);
  return ok != 0;
}

}  // namespace velkor
