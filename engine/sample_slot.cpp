// Sample-layer playback. Not yet built: a slot never starts, so a sample layer is silent.
#include "engine/sample_slot.h"

namespace velkor {

void startSampleSlot(SampleSlot& slot, const SlotContext&, const SlotStart&) { slot.active = false; }

void tickSampleSlot(SampleSlot&, const SlotContext&, const LayerModulation&) {}

void renderSampleSlot(SampleSlot& slot, const SlotContext&, int32_t*, int32_t*, int) { slot.active = false; }

}  // namespace velkor
