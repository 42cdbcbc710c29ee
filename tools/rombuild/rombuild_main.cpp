// velkor-rombuild: builds the factory sound ROM container from FluidR3_GM.sf2.
// Usage: velkor-rombuild SOUNDFONT SOURCES.tsv KEYMAPS.tsv OUT.qzd OUT_KEYMAPS.tsv [--verbose]
// SOURCES.tsv is the instrument table (tools/rombuild/factory_sources.tsv); the keymaps of
// KEYMAPS.tsv (the committed tools/rombuild/factory_keymaps.tsv) keep their indices.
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

// Replaces the contents of bytes with the whole file; it returns false only when the file cannot
// be opened.
bool readFile(const char* path, std::vector<uint8_t>& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

bool writeFile(const std::string& path, const void* data, size_t size) {
    // Write beside the target, then rename, so an interrupted build never leaves half a file.
    std::string tmp = path + ".tmp";
    FILE* f = std::fopen(tmp.c_str(), "wb");
    if (f == nullptr) return false;
    bool ok = std::fwrite(data, 1, size, f) == size;
    // The close result counts as well, because buffered data may fail to reach the disk only at
    // fclose; the file is closed even when the write fell short, and the rename runs only if both
    // steps succeeded.
    ok = std::fclose(f) == 0 && ok;
    return ok && std::rename(tmp.c_str(), path.c_str()) == 0;
}

}  // namespace

// Each step depends on the one before it: parse the soundfont, read the instrument table, read the
// pinned keymap list, build the set, serialise the ROM, and only then write both outputs.
int main(int argc, char** argv) {
    // Exit status is 2 for a usage error, 1 for any read, parse, build or write failure, and 0 on
    // success.
    if (argc < 6) {
        std::fprintf(stderr, "usage: velkor-rombuild SOUNDFONT SOURCES.tsv KEYMAPS.tsv OUT.qzd OUT_KEYMAPS.tsv [--verbose]\n");
        return 2;
    }
    // The flag is recognised only as exactly the sixth argument; any later arguments are ignored.
    const bool verbose = argc > 6 && std::strcmp(argv[6], "--verbose") == 0;
    std::vector<uint8_t> bytes, table, before;
    if (!readFile(argv[1], bytes)) {
        std::fprintf(stderr, "velkor-rombuild: cannot read %s (install the fluid-soundfont-gm package)\n", argv[1]);
        return 1;
    }
    velkor::Sf2File sf2;
    std::string error;
    if (!velkor::parseSf2(bytes.data(), bytes.size(), sf2, &error)) {
        std::fprintf(stderr, "velkor-rombuild: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    velkor::FactorySources sources;
    // When readFile fails the parser never runs, so an empty error string selects the generic
    // "cannot read" message.
    if (!readFile(argv[2], table) ||
        !velkor::parseFactorySources(std::string(table.begin(), table.end()), sources, error)) {
        std::fprintf(stderr, "velkor-rombuild: %s: %s\n", argv[2], error.empty() ? "cannot read" : error.c_str());
        return 1;
    }
    std::vector<velkor::KeymapListEntry> pinned;
    if (!readFile(argv[3], before) ||
        !velkor::parseKeymapList(std::string(before.begin(), before.end()), pinned, error)) {
        std::fprintf(stderr, "velkor-rombuild: %s: %s\n", argv[3], error.empty() ? "cannot read" : error.c_str());
        return 1;
    }
    velkor::RomImage image;
    std::vector<velkor::KeymapListEntry> list;
    velkor::FactoryBuildStats stats;
    // The pinned entries keep their keymap indices in the new list; on failure the collected build
    // notes go to stderr ahead of the error so the cause can be traced.
    if (!velkor::buildFactorySet(sf2, sources, pinned, image, list, stats, error)) {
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
    // The ROM is written first, so if only the keymap list fails, the ROM on disk has already been
    // replaced.
    if (!writeFile(argv[4], rom.data(), rom.size()) || !writeFile(argv[5], text.data(), text.size())) {
        std::fprintf(stderr, "velkor-rombuild: cannot write the output files\n");
        return 1;
    }
    std::printf("velkor-rombuild: %zu bytes, %zu banks, %zu headers, %zu keymaps, %zu waves\n", rom.size(),
                image.banks.size(), image.sampleHeaders.size(), image.keymaps.size(), image.waves.size());
    if (verbose) {
        std::printf("  samples %zu (%zu looped, %zu seams crossfaded), frames %zu; at 44.1/32/22/16/11 kHz: %zu %zu %zu %zu %zu;"
                    " largest DC %.4f of RMS\n",
                    stats.renderedSamples, stats.loopedSamples, stats.crossfadedLoops, stats.sampleFrames,
                    stats.rateClassSamples[0], stats.rateClassSamples[1], stats.rateClassSamples[2],
                    stats.rateClassSamples[3], stats.rateClassSamples[4], stats.largestDcRatio);
        std::printf("  levels: %zu samples reached their level through the soft knee\n", stats.softLimited);
        std::printf("  pitch: %zu measured, %zu without a clear period, %zu retuned (largest %.1f cents)\n",
                    stats.pitchMeasured, stats.pitchUnclear, stats.pitchCorrected, stats.largestCorrection);
        size_t total = 0;
        // The total adds up the sample counts of every bank, for the memory estimate below.
        for (size_t b = 0; b < image.banks.size(); ++b) {
            total += image.banks[b].samples.size();
            std::printf("  bank %zu: %zu samples, %.0f Hz\n", b, image.banks[b].samples.size(),
                        double(image.banks[b].sampleRate));
        }
        // Multiplies the sample count by 3.5 bytes and divides by 1048576 bytes per MiB; for
        // example, 2,000,000 samples print as 6.7 MiB.
        std::printf("  decoded at three rates: %.1f MiB\n", double(total) * 3.5 / 1048576.0);
        for (const std::string& n : stats.notes) std::printf("  %s\n", n.c_str());
    }
    return 0;
}
