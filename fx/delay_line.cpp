// Ring sizing for DelayLine.
#include "fx/delay_line.h"

#include <algorithm>

namespace velkor {

void DelayLine::allocate(int64_t wantedLength) {
  // Lines are at most a few seconds long; 2^26 samples bounds a nonsense request.
  constexpr int64_t kMaxLength = int64_t{1} << 26;
  int64_t length = 1;
  if (wantedLength > 1) {
    const int64_t wanted = std::min(wantedLength, kMaxLength);
    length = 2;
    while (length < wanted) length <<= 1;
  }
  storage_.assign(static_cast<size_t>(length), 0);
  mask_ = static_cast<uint32_t>(length - 1);
  writeIndex_ = 0;
}

void DelayLine::clear() {
  std::fill(storage_.begin(), storage_.end(), 0);
  writeIndex_ = 0;
}

}  // namespace velkor
