// Id comparison for the VST3 interface declarations.
#include "vst3/vst3_abi.h"

#include <cstring>

namespace vst3 {

bool uidEquals(const void* iid, const Uid& uid) {
  return iid != nullptr && std::memcmp(iid, uid.bytes, sizeof uid.bytes) == 0;
}

}  // namespace vst3
