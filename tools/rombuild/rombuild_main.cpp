// velkor-rombuild: builds the factory sound ROM container from FluidR3_GM.sf2.
// Usage: velkor-rombuild SOUNDFONT OUT.qzd OUT_KEYMAPS.tsv [--verbose]
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "rom/writer/rom_writer.h"
#include "tools/rombuild/factory_set.h"
#include "tools/rombuild/keymap_list.h"
#include "tools/rombuild/sf2_reader.h"

namespace {

bool writeFile(const std::string& path, const void* data, size_t size) {
    // Write beside the target, then rename, so an interrupted build never leaves half a file.
    std::string tmp = path + ".tmp";
    FILE* f = std::fopen(tmp.c_str(), "wb");
    if (f == nullptr) return false;
    bool ok = std::fwrite(data, 1, size, f) == size;
    ok = std::fclose(f) == 0 && ok;
    return ok && std::rename(tmp.c_str(), path.c_str()) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: velkor-rombuild SOUNDFONT OUT.qzd OUT_KEYMAPS.tsv [--verbose]\n");
        return 2;
    }
    const bool verbose = argc > 4 && std::strcmp(argv[4], "--verbose") == 0;
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "velkor-rombuild: cannot read %s (install the fluid-soundfont-gm package)\n", argv[1]);
        return 1;
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    velkor::Sf2File sf2;
    std::string error;
    if (!velkor::parseSf2(bytes.data(), bytes.size(), sf2, &error)) {
        std::fprintf(stderr, "velkor-rombuild: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    velkor::RomImage image;
    std::vector<velkor::KeymapListEntry> list;
    velkor::FactoryBuildStats stats;
    if (!velkor::buildFactorySet(sf2, image, list, stats, error)) {
        for (const std::string& n : stats.notes) std::fprintf(stderr, "  %s\n", n.c_str());
        std::fprintf(stderr, "velkor-rombuild: %s\n", error.c_str());
        return 1;
    }
    std::vector<uint8_t> rom;
    if (!velkor::writeSoundRom(image, 4, rom, error)) {
        std::fprintf(stderr, "velkor-rombuild: writer: %s\n", error.c_str());
        return 1;
    }
    const std::string text = velkor::formatKeymapList(list);
    if (!writeFile(argv[2], rom.data(), rom.size()) || !writeFile(argv[3], text.data(), text.size())) {
        std::fprintf(stderr, "velkor-rombuild: cannot write the output files\n");
        return 1;
    }
    std::printf("velkor-rombuild: %zu bytes, %zu banks, %zu headers, %zu keymaps, %zu waves\n", rom.size(),
                image.banks.size(), image.sampleHeaders.size(), image.keymaps.size(), image.waves.size());
    if (verbose) {
        std::printf("  samples %zu (%zu looped, %zu loops recut, %zu loops made one-shots, %zu one-shots faded, %zu seams crossfaded),"
                    " frames %zu, length scale %.3f (12-bit), %.3f %.3f %.3f (16-bit)\n",
                    stats.renderedSamples, stats.loopedSamples, stats.recutLoops, stats.shortenedLoops, stats.fadedOneShots,
                    stats.crossfadedLoops, stats.sampleFrames, stats.twelveBitScale, stats.sixteenBitScale[0],
                    stats.sixteenBitScale[1], stats.sixteenBitScale[2]);
        std::printf("  levels: %zu samples reached their level through the soft knee\n", stats.softLimited);
        std::printf("  pitch: %zu measured, %zu without a clear period, %zu retuned (largest %.1f cents)\n",
                    stats.pitchMeasured, stats.pitchUnclear, stats.pitchCorrected, stats.largestCorrection);
        for (size_t b = 0; b < image.banks.size(); ++b)
            std::printf("  bank %zu: %zu samples, %s, %.0f Hz\n", b, image.banks[b].samples.size(),
                        image.banks[b].sixteenBit ? "16-bit" : "12-bit", double(image.banks[b].sampleRate));
        for (const std::string& n : stats.notes) std::printf("  %s\n", n.c_str());
    }
    return 0;
}
