// The Options overlay's tuning and MPE actions: a Scala scale or keyboard mapping picked in the
// host's chooser is read and put in force (a file that does not load is named in a warning and
// the tuning stays), "12-TET" goes back to equal temperament, MPE is switched and its per-note
// bend range chosen.
#include <string>

#include "editor/editor_ui.h"
#include "engine/qz_engine.h"

namespace velkor {

namespace {

// Twelve equal steps: the scale a mapping loaded on its own applies to.
constexpr const char* kEqualTemperedScale = "12-TET\n12\n100.\n200.\n300.\n400.\n500.\n600.\n700.\n800.\n"
                                            "900.\n1000.\n1100.\n2/1\n";

std::string fileName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string stem(const std::string& path) {
  const std::string name = fileName(path);
  const size_t dot = name.find_last_of('.');
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

}  // namespace

void EditorUI::loadTuningFile(bool mapping) {
  std::string path;
  if (!host.chooseTuningFile(mapping, path)) return;
  std::string text;
  std::string error;
  if (!host.readFile(path, text)) {
    error = "the file cannot be read";
  } else {
    const PlayingSettings now = engine.playingSettings();
    const bool loaded =
        mapping ? engine.setTuning(now.tuningScl.empty() ? kEqualTemperedScale : now.tuningScl, text,
                                   now.tuningName.empty() ? stem(path) : now.tuningName, &error)
                : engine.setTuning(text, now.tuningKbm, stem(path), &error);
    if (loaded) return;
  }
  host.showWarning("Velkor", "Could not load " + fileName(path) + ": " + error);
}

void EditorUI::resetTuning() { engine.resetTuning(); }

void EditorUI::setMpe(bool on, int bendRange) {
  engine.setMpe(on, engine.mpeMembers.load(), bendRange > 0 ? bendRange : engine.mpeBendRange.load());
}

}  // namespace velkor
