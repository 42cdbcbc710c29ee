// The factory set's 100 single-cycle waves, analysed from steady notes of the soundfont, and
// its 22 waveform shapes (the container's skipped table).
#pragma once

#include <string>
#include <vector>

#include "rom/writer/rom_writer.h"
#include "tools/rombuild/factory_sources.h"
#include "tools/rombuild/sf2_reader.h"

namespace velkor {

// Appends the waves and shapes to `image`; notes receives a line per skipped note.
bool addFactoryWaves(const Sf2File& sf2, const std::vector<WaveSource>& sources, RomImage& image,
                     std::vector<std::string>& notes, std::string& error);

}  // namespace velkor
