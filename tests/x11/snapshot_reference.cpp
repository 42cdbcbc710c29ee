/*
 * Runs the velkor-snapshot tool with a shell command to write a PNG into a per-process scratch
 * file under $HOME. It then decodes the file with libpng's simplified API into 32-bit words and
 * deletes it.
 */
#include "tests/x11/snapshot_reference.h"

#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace velkor::test {

std::vector<uint32_t> snapshotPixels(float scale, int tab, int& width, int& height) {
  // The sizes are zeroed first, so any failure returns empty pixels with a 0×0 size.
  width = height = 0;
  const std::string out = std::string(std::getenv("HOME")) + "/snapshot-" + std::to_string(getpid()) + ".png";
  char scaleText[32];
  // %.9g prints enough digits to round-trip the float, so 1.5 becomes "1.5".
  std::snprintf(scaleText, sizeof scaleText, "%.9g", double(scale));
  const std::string command = std::string("\"") + VELKOR_SNAPSHOT + "\" --scale " + scaleText +
                              " --tab " + std::to_string(tab) + " \"" + out + "\" >/dev/null";
  const int status = std::system(command.c_str());
  // A failed shell, a signal or a nonzero exit all return empty.
  if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  std::vector<uint32_t> pixels;
  if (png_image_begin_read_from_file(&image, out.c_str())) {
    image.format = PNG_FORMAT_BGRA;  // 0xAARRGGBB words on a little-endian machine
    pixels.resize(size_t(image.width) * image.height);
    if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
      width = int(image.width);
      height = int(image.height);
    } else {
      pixels.clear();
    }
  }
  png_image_free(&image);
  // The scratch file is removed whether or not decoding succeeded.
  std::remove(out.c_str());
  return pixels;
}

}  // namespace velkor::test
