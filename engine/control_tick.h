// The longest control tick in internal samples: modulation and the arpeggiator step at tick starts.
#pragma once

namespace velkor {

constexpr int kMaxTickSamples = 16;

}  // namespace velkor
