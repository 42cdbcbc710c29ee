// The picture velkor-snapshot draws for an editor state, read back from its PNG: what a
// window's screenshot must equal pixel for pixel.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace velkor::test {

// Runs velkor-snapshot --scale scale --tab tab into a scratch file and returns its pixels as
// 0xFFRRGGBB (empty when the tool or the file failed); width and height receive the size.
std::vector<uint32_t> snapshotPixels(float scale, int tab, int& width, int& height);

}  // namespace velkor::test
