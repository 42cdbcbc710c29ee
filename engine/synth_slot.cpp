// Synthesis-layer playback. Not yet built: a slot never starts, so a synth layer is silent.
#include "engine/synth_slot.h"

namespace velkor {

void startSynthSlot(SynthSlot& slot, const SlotContext&, const SlotStart&) { slot.active = false; }

void tickSynthSlot(SynthSlot&, const SlotContext&, const LayerModulation&) {}

void renderSynthSlot(SynthSlot& slot, const SlotContext&, int32_t*, int32_t*, int) { slot.active = false; }

}  // namespace velkor
