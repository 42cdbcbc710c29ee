// velkor-rom: prints what a sound ROM container holds and exports single samples as WAV files.
// Usage: velkor-rom COMMAND [ARGS] [--file CONTAINER]; without --file it reads the container
// built into the plug-in. A container that breaks a format rule ends with exit status 2.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "rom/builtin_rom.h"
#include "rom/sound_rom.h"
#include "tools/rombuild/rom_audit.h"

namespace {

using velkor::SoundRom;

// Exit 1 covers bad arguments, unreadable files, failed writes and a failed audit (main returns a
// literal 1 there); only a container that parse() rejects gives 2.
constexpr int kExitUsage = 1;
constexpr int kExitRejected = 2;

void usage() {
  std::fprintf(stderr,
               "usage: velkor-rom COMMAND [ARGS] [--file CONTAINER]\n"
               "  info                       summary of the container\n"
               "  keymaps                    index, name and zone count of every keymap\n"
               "  waves                      index, name and harmonic count of every wave\n"
               "  export-sample INDEX OUT    one sample header as a 16-bit WAV file at its bank rate\n"
               "  audit [--keymaps LIST] [--soundfont SF2|--no-source]\n"
               "                             checks coverage, pitch, loop seams, levels, DC and kit\n"
               "                             distinctness against the keymap list (default: the factory\n"
               "                             list), and loops, decays and bandwidth against the soundfont\n"
               "                             the set was built from (default: the factory's); exit 0 if all pass\n"
               "Without --file the container built into the plug-in is read.\n");
}

// Reads the file as raw bytes; an empty file succeeds with an empty vector, and an unopenable file
// returns false before bytes is touched.
bool readFile(const std::string& path, std::vector<uint8_t>& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// Writes the lowest-order bytes first: 0x12345678 over 4 bytes writes 78 56 34 12, and over 2
// bytes only 78 56.
void putLe(std::FILE* f, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) std::fputc(static_cast<int>((value >> (8 * i)) & 0xFF), f);
}

// A mono 16-bit PCM WAV file.
bool writeWav(const std::string& path, const int16_t* samples, size_t count, uint32_t rate) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  // The RIFF size is 36 + data: 4 for "WAVE", 24 for the fmt chunk with its header, 8 for the data
  // header. 1000 samples give 2000 data bytes and a RIFF size of 2036.
  const uint32_t dataBytes = static_cast<uint32_t>(count * 2);
  std::fwrite("RIFF", 1, 4, f);
  putLe(f, 36 + dataBytes, 4);
  std::fwrite("WAVEfmt ", 1, 8, f);
  putLe(f, 16, 4);
  putLe(f, 1, 2);  // PCM
  putLe(f, 1, 2);  // mono
  putLe(f, rate, 4);
  // Byte rate and block alignment follow from one channel of 2-byte samples: a 32000 Hz bank gives
  // 64000 bytes per second.
  putLe(f, rate * 2, 4);
  putLe(f, 2, 2);
  putLe(f, 16, 2);
  std::fwrite("data", 1, 4, f);
  putLe(f, dataBytes, 4);
  // The cast to uint16_t keeps the two's-complement bits, so −1 is written as FF FF.
  for (size_t i = 0; i < count; ++i) putLe(f, static_cast<uint16_t>(samples[i]), 2);
  // Only fclose's result is returned, so the success reported is that of the final close.
  return std::fclose(f) == 0;
}

void printInfo(const SoundRom& rom, size_t containerBytes) {
  std::printf("Source: %s\n", rom.sourceName().c_str());
  std::printf("Container size: %zu bytes\n", containerBytes);
  std::printf("Version: %d\n", rom.version());
  std::printf("Banks: %d\n", rom.bankCount());
  // The per-bank sample counts shown are those of level 0.
  for (int b = 0; b < rom.bankCount(); ++b)
    std::printf("  bank %2d: %8zu samples, %d-bit, %g Hz\n", b, rom.bankSamples(0, b).size(),
                rom.bankBits(b), static_cast<double>(rom.bankRate(b)));
  // Decoded memory sums every bank at every level from 0 to kRomLevels − 1, two bytes a sample.
  size_t decoded = 0;
  for (int level = 0; level < velkor::kRomLevels; ++level)
    for (int b = 0; b < rom.bankCount(); ++b) decoded += rom.bankSamples(level, b).size() * sizeof(int16_t);
  std::printf("Decoded banks in memory (all three rates): %.1f MiB\n", static_cast<double>(decoded) / (1 << 20));
  std::printf("Sample headers: %zu\n", rom.sampleHeaders().size());
  // Indexed by zoneCount, so every keymap's count must lie in 0..kMaxZones; keymaps with zero
  // zones are counted but not printed, since the printing loop starts at 1.
  int histogram[velkor::kMaxZones + 1] = {};
  for (const velkor::Keymap& keymap : rom.keymaps()) ++histogram[keymap.zoneCount];
  std::printf("Keymaps: %zu (", rom.keymaps().size());
  for (int z = 1; z <= velkor::kMaxZones; ++z)
    std::printf("%s%d with %d zone%s", z > 1 ? ", " : "", histogram[z], z, z > 1 ? "s" : "");
  std::printf(")\n");
  std::printf("Skipped records: %u\n", rom.skippedCount());
  std::printf("Waves: %zu\n", rom.waves().size());
  std::printf("Built into the plugin: %d sample banks, %d keymaps, %d waves\n", rom.bankCount(),
              static_cast<int>(rom.keymaps().size()), static_cast<int>(rom.waves().size()));
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args;
  std::string file;
  std::string keymapList = VELKOR_DEFAULT_KEYMAP_LIST;
  std::string soundfont = VELKOR_DEFAULT_SOUNDFONT;
  // Options may appear anywhere; every other argument is positional, the first naming the command.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--file") == 0) {
      if (i + 1 >= argc) return usage(), kExitUsage;
      file = argv[++i];
    } else if (std::strcmp(argv[i], "--keymaps") == 0) {
      if (i + 1 >= argc) return usage(), kExitUsage;
      keymapList = argv[++i];
    } else if (std::strcmp(argv[i], "--soundfont") == 0) {
      if (i + 1 >= argc) return usage(), kExitUsage;
      soundfont = argv[++i];
    } else if (std::strcmp(argv[i], "--no-source") == 0) {
      soundfont.clear();
    } else {
      args.emplace_back(argv[i]);
    }
  }
  if (args.empty()) return usage(), kExitUsage;
  const std::string& command = args[0];
  const bool known = command == "info" || command == "keymaps" || command == "waves" || command == "export-sample" ||
                     command == "audit";
  // export-sample needs exactly INDEX and OUT; every other command, audit included, takes no
  // positional argument.
  if (!known || (command == "export-sample" ? args.size() != 3 : args.size() != 1)) return usage(), kExitUsage;

  std::vector<uint8_t> bytes;
  std::string source = "(built-in)";
  if (file.empty()) {
    const auto builtIn = velkor::builtInRomData();
    // The built-in data is copied into bytes so both sources go through the same parse and size
    // report.
    bytes.assign(builtIn.begin(), builtIn.end());
  } else {
    if (!readFile(file, bytes)) {
      std::fprintf(stderr, "velkor-rom: cannot read %s\n", file.c_str());
      return kExitUsage;
    }
    source = file;
  }

  SoundRom rom;
  std::string rule;
  // On failure parse() describes the broken rule in rule, which is printed before exiting 2.
  if (!rom.parse(bytes.data(), bytes.size(), source, &rule)) {
    std::fprintf(stderr, "velkor-rom: %s: container rejected: %s\n", source.c_str(), rule.c_str());
    return kExitRejected;
  }

  if (command == "audit") {
    std::vector<uint8_t> text;
    std::vector<velkor::KeymapListEntry> list;
    std::string error;
    // The keymap list is read only for audit; if reading the file fails, error is still empty and
    // the message ends with no reason.
    if (!readFile(keymapList, text) ||
        !velkor::parseKeymapList(std::string(text.begin(), text.end()), list, error)) {
      std::fprintf(stderr, "velkor-rom: cannot read the keymap list %s: %s\n", keymapList.c_str(), error.c_str());
      return kExitUsage;
    }
    // The soundfont's sample data stays in sf2Bytes while the audit reads it.
    std::vector<uint8_t> sf2Bytes;
    velkor::Sf2File sf2;
    if (!soundfont.empty() && (!readFile(soundfont, sf2Bytes) || !velkor::parseSf2(sf2Bytes.data(), sf2Bytes.size(), sf2, &error))) {
      std::fprintf(stderr, "velkor-rom: cannot read the soundfont %s %s\n", soundfont.c_str(), error.c_str());
      return kExitUsage;
    }
    // The audit report goes to stdout; exit 0 when every check passes, otherwise 1.
    return velkor::auditSoundRom(rom, list, stdout, nullptr, soundfont.empty() ? nullptr : &sf2) ? 0 : 1;
  }
  if (command == "info") {
    printInfo(rom, bytes.size());
  } else if (command == "keymaps") {
    for (size_t i = 0; i < rom.keymaps().size(); ++i)
      std::printf("%4zu  %-15s  %d\n", i, rom.keymaps()[i].name.c_str(), rom.keymaps()[i].zoneCount);
  } else if (command == "waves") {
    for (size_t i = 0; i < rom.waves().size(); ++i)
      std::printf("%4zu  %-15s  %zu harmonics\n", i, rom.waves()[i].name.c_str(), rom.waves()[i].amplitudes.size());
  } else {
    char* parsedEnd = nullptr;
    // Trailing characters, negative values and indices past the header count are refused: "3x"
    // fails, as does 10 when there are 10 headers.
    const long index = std::strtol(args[1].c_str(), &parsedEnd, 10);
    if (*parsedEnd != '\0' || index < 0 || static_cast<size_t>(index) >= rom.sampleHeaders().size()) {
      std::fprintf(stderr, "velkor-rom: no sample header %s (the container has %zu)\n", args[1].c_str(),
                   rom.sampleHeaders().size());
      return kExitUsage;
    }
    const velkor::SampleHeader& h = rom.sampleHeaders()[static_cast<size_t>(index)];
    // Samples come from level 0 of the header's bank.
    const auto samples = rom.bankSamples(0, h.bank);
    // Valid after loading unless neutralised; a neutral header over an empty ROM has no data.
    const size_t end = std::min<size_t>(h.end, samples.size());
    // Clamping end to the bank and start to end keeps the length non-negative: a 1000-sample bank
    // with a header of 900–1200 writes 100 samples, and a start past the end writes none.
    const size_t start = std::min<size_t>(h.start, end);
    const double rate = static_cast<double>(rom.bankRate(h.bank));
    // Rounds the bank rate to whole hertz (22050.4 gives 22050); a rate below 1 Hz, at or above 10
    // MHz, or NaN falls back to 44100.
    const uint32_t wavRate = rate >= 1.0 && rate < 1e7 ? static_cast<uint32_t>(rate + 0.5) : 44100;
    if (!writeWav(args[2], samples.data() + start, end - start, wavRate)) {
      std::fprintf(stderr, "velkor-rom: cannot write %s\n", args[2].c_str());
      return kExitUsage;
    }
    // The frame range printed is the header's own, before clamping, so it can differ from the
    // sample count written.
    std::printf("Wrote %s: %zu samples at %u Hz (bank %d, frames %u-%u, root %d cents%s)\n", args[2].c_str(),
                end - start, wavRate, h.bank, h.start, h.end, h.rootCents, h.loops ? ", loops" : "");
  }
  return 0;
}
