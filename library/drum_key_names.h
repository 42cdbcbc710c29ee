// Key names for hosts that show them in their piano rolls and for the editor's keyboard strip:
// when a program plays a drum kit keymap from the ROM, each key the kit covers is named after
// the instrument the kit's General MIDI percussion layout puts there.
#pragma once

#include <string>
#include <vector>

#include "library/program_record.h"

namespace velkor {

struct KeyName {
  int key = 0;
  std::string name;
};

// The percussion instrument of a General MIDI (with the GS additions) drum key 27–87, else null.
const char* drumKeyName(int key);

// UI thread: the named keys of program in key order, from its switched-on ROM layers whose
// keymap is a drum kit (its name holds "Kit"), each within the layer's key range and moved by
// its transpose. Empty for a program without a kit.
std::vector<KeyName> drumKeyNames(const ProgramRecord& program);

}  // namespace velkor
