// The view extension through which a host announces its content scale (HiDPI factor), written
// from the published ABI like the rest of vst3_abi.h.
#pragma once

#include "vst3/vst3_abi.h"

namespace vst3 {

namespace iid {
constexpr Uid IPlugViewContentScaleSupport = makeUid(0x65ED9690, 0x8AC44525, 0x8AADEF7A, 0x72EA703F);
}  // namespace iid

class IPlugViewContentScaleSupport : public FUnknown {
 public:
  using ScaleFactor = float;
  virtual tresult setContentScaleFactor(ScaleFactor factor) = 0;
};

}  // namespace vst3
