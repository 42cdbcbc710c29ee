// Decoder for the version-4 predictive code: per block of 4096 samples a predictor order
// (0–3) and a Rice parameter k, zig-zag residuals with a 24-bit escape, silent blocks (k = 31).
#pragma once

#include <cstddef>
#include <cstdint>

namespace velkor {

inline constexpr int kPredictiveBlockSize = 4096;
inline constexpr int kPredictiveSilentK = 31;
inline constexpr int kPredictiveEscapeOnes = 24;  // this many 1-bits announce a 24-bit raw value

// Decodes `count` samples from `codeLength` bytes of code into `out`. A 12-bit bank's values
// are scaled by 16; outputs are limited to the 16-bit range while the history keeps the
// unlimited values. Never reads beyond the code: reads past its end return no further bits.
void decodePredictive(const uint8_t* code, size_t codeLength, bool sixteenBit, int16_t* out,
                      size_t count);

}  // namespace velkor
