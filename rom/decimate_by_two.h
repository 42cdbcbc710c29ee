// The portable form of decimateByTwo (declared in rom/sound_rom.h), which uses SSE2 where the
// target has it; the two give identical samples, and the tests compare them.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace velkor {

std::vector<int16_t> decimateByTwoPortable(std::span<const int16_t> input);

}  // namespace velkor
