// Writes small containers of every version into a folder, as the parse fuzzer's seed corpus.
// Usage: make_rom_fuzz_seeds DIR
#include <cstdio>
#include <string>
#include <vector>

#include "rom/writer/synthetic_rom.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
    return 2;
  }
  velkor::SyntheticRomShape shape;
  shape.twelveBitBanks = {3000};
  shape.sixteenBitBanks = {1200};
  shape.sampleHeaders = 6;
  shape.keymapsByZoneCount = {1, 1, 1, 1, 1};
  shape.skipped = 1;
  shape.waves = 2;
  shape.harmonics = 8;
  int written = 0;
  for (int variant = 0; variant < 3; ++variant) {
    velkor::RomImage image = velkor::makeSyntheticRom(shape);
    if (variant == 1) {  // silent stretches and a spike: silent blocks and escapes
      for (size_t i = 0; i < 2000; ++i) image.banks[0].samples[i] = 0;
      image.banks[1].samples[600] = 32767;
    }
    if (variant == 2) {  // no banks, no waves: the smallest valid containers
      image.banks.clear();
      image.waves.clear();
      image.writeWaveTable = false;
    }
    for (int version = 1; version <= 4; ++version) {
      std::vector<uint8_t> bytes;
      std::string error;
      if (!velkor::writeSoundRom(image, version, bytes, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
      }
      const std::string path = std::string(argv[1]) + "/seed_v" + std::to_string(version) + "_" + std::to_string(variant) + ".qzd";
      FILE* f = std::fopen(path.c_str(), "wb");
      if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return 1;
      }
      ++written;
    }
  }
  std::printf("%d seeds\n", written);
  return 0;
}
