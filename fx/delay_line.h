// A power-of-two ring of Q23 samples with integer and 16.16 fractional reads. The ring is
// sized once (off the audio thread); reads and writes wrap with a mask.
#pragma once

#include <cstdint>
#include <vector>

namespace velkor {

class DelayLine {
 public:
  // Ring of the smallest power of two ≥ wantedLength (at least 2; 1 for a wanted length ≤ 1).
  void allocate(int64_t wantedLength);
  void clear();
  int size() const { return static_cast<int>(mask_) + 1; }

  void write(int32_t value) {
    ++writeIndex_;
    storage_[writeIndex_ & mask_] = value;
  }
  // The sample written `back` samples before the most recent one (0 = the most recent).
  int32_t read(uint32_t back) const { return storage_[(writeIndex_ - back) & mask_]; }
  // A 16.16 delay: linear interpolation between the samples k and k + 1 back.
  int32_t readFrac(int64_t back16) const {
    const uint32_t k = static_cast<uint32_t>(back16 >> 16);
    const int64_t f = back16 & 0xFFFF;
    const int32_t a = read(k);
    const int32_t b = read(k + 1);
    return static_cast<int32_t>(a + ((f * (static_cast<int64_t>(b) - a)) >> 16));
  }

 private:
  std::vector<int32_t> storage_ = std::vector<int32_t>(1, 0);
  uint32_t mask_ = 0;
  uint32_t writeIndex_ = 0;
};

}  // namespace velkor
