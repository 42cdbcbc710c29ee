// One entry of a popup menu the editor asks its window host to show.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace velkor {

struct MenuItem {
  std::string text;                // UTF-8; empty for a separator
  int32_t id = 0;                  // returned when chosen; ids start at 1
  bool checked = false;
  bool enabled = true;
  bool separator = false;
  std::vector<MenuItem> children;  // non-empty: a submenu without an id of its own
};

}  // namespace velkor
