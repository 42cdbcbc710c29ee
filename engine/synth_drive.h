// The synthesis voice's drive: a gain of 1 + 6·amount, a hard limit at 1.5 full scale and a
// cubic soft clip y − 4y³/27 that maps ±1.5 onto ±1.0.
#pragma once

#include <cstdint>

#include "dsp/fixed_point.h"

namespace velkor {

constexpr int32_t kDriveLimit = 0xC00000;  // 1.5 · 2^23

// x is Q23; driveQ15 = (int)(6 · amount · 32768). The clip's truncating shifts can land one
// step above full scale just below the limit, so the result is held to ±2^23.
inline int32_t driveSample(int32_t x, int32_t driveQ15) {
  int64_t y = static_cast<int64_t>(x) + ((static_cast<int64_t>(x) * driveQ15) >> 15);
  y = y < -kDriveLimit ? -kDriveLimit : (y > kDriveLimit ? kDriveLimit : y);
  y -= ((((y * y) >> 23) * y) >> 23) * 4 / 27;
  return clamp32(y, -kQ23One, kQ23One);
}

}  // namespace velkor
