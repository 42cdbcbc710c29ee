// A clickable rectangle appended while the editor paints; input handling finds the last one
// under the pointer and acts on its kind and id.
#pragma once

#include <cstdint>

namespace velkor {

// Region kinds; the id of a region means what the comment says.
enum RegionKind : int32_t {
  kRegionKnob = 1,           // parameter row
  kRegionListField = 2,      // parameter row
  kRegionToggle = 3,         // parameter row
  kRegionButton = 4,         // action id
  kRegionKeyboard = 5,       // 0
  kRegionPitchWheel = 6,     // 0
  kRegionModWheel = 7,       // 0
  kRegionVectorPad = 8,      // 0
  kRegionBrowserEntry = 9,   // library index
  kRegionBrowserFilter = 10, // filter value
  kRegionFavouriteStar = 11, // library index
  kRegionTab = 13,           // tab number
  kRegionTextField = 14,     // 0: the entry dialog's drawn text field
  kRegionBrowserScrollBar = 15, // 0: the browser's scroll bar track
  kRegionResizeGrip = 40,    // 0
};

struct HitRegion {
  float x = 0, y = 0, w = 0, h = 0;  // logical
  int32_t kind = 0;
  int32_t id = 0;

  bool contains(float px, float py) const { return x <= px && px < x + w && y <= py && py < y + h; }
};

}  // namespace velkor
