// The cubic soft clipper shared by the drive effects and the output stage: the input is
// limited to ±1.5 full scale and bent by y = x − 4x³/27, so ±1.5 lands exactly on ±1.0.
#pragma once

#include <cstdint>

#include "dsp/fixed_point.h"

namespace velkor {

// 0xC00000: 1.5 full scale in Q23, the clipper's knee-to-flat point.
constexpr int32_t kSoftClipLimit = 0xC00000;

// Q23 in (any 64-bit value), Q23 out within ±2^23.
constexpr q23 softClip(int64_t x) {
  const int64_t v = x < -kSoftClipLimit ? -kSoftClipLimit : (x > kSoftClipLimit ? kSoftClipLimit : x);
  const int64_t cube = (((v * v) >> 23) * v) >> 23;
  const int64_t y = v - (cube * 4) / 27;
  // The truncating shifts can land one step above full scale just below the knee.
  return static_cast<q23>(y > kQ23One ? kQ23One : (y < -kQ23One ? -kQ23One : y));
}

}  // namespace velkor
