// The four notifications the engine sends to its shell: parameter edits from the editor with
// their gesture brackets (so the host records automation) and whole-program changes.
#pragma once

#include <functional>

namespace velkor {

// Each callable may be left empty; the engine then skips it.
struct EngineCallbacks {
  std::function<void(int row, float value)> onParamEdit;
  std::function<void(int row)> onBeginEdit;
  std::function<void(int row)> onEndEdit;
  std::function<void()> onProgramChanged;
};

}  // namespace velkor
