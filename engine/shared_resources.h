// The process-wide data every engine reads: the parameter registry, the lookup tables, the
// built-in sound ROM (unless a ROM is already loaded) and the wavetables, which take the ROM's
// waves. Prepared once, by the session or by the first engine.
#pragma once

namespace velkor {

// Any thread but audio; the first call prepares, the others wait for it and return.
void prepareEngineResources();

}  // namespace velkor
