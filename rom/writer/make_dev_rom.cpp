// Writes the small development sound ROM container that the build links into the plug-in
// until the factory sound set is supplied. Usage: velkor_make_dev_rom OUTPUT
#include <cstdio>
#include <string>
#include <vector>

#include "rom/writer/synthetic_rom.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT\n", argv[0]);
    return 2;
  }
  std::vector<uint8_t> bytes;
  std::string error;
  if (!velkor::writeSoundRom(velkor::makeSyntheticRom(velkor::smallRomShape()), 4, bytes, error)) {
    std::fprintf(stderr, "%s: %s\n", argv[0], error.c_str());
    return 1;
  }
  FILE* file = std::fopen(argv[1], "wb");
  if (!file || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() || std::fclose(file) != 0) {
    std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
    return 1;
  }
  return 0;
}
