// A whole editor without a window for tests: a fresh engine, the test host, an EditorUI and
// a canvas, with the engine's edit notifications and the MIDI it receives from the editor
// recorded. Every test program runs with HOME in a temporary folder (tests/support/test_home.cpp), so the
// user folder (programs, favourites, options) is a scratch folder.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "editor/canvas.h"
#include "editor/editor_ui.h"
#include "engine/midi_event.h"
#include "engine/qz_engine.h"
#include "tests/editor/test_editor_host.h"

namespace velkor::test {

// One engine notification: 'B' begin edit, 'E' end edit, 'P' parameter edit.
struct EditCall {
  char what = 0;
  int row = 0;
  float value = 0;
  bool operator==(const EditCall& o) const { return what == o.what && row == o.row; }
};

class EditorFixture : public ::testing::Test {
 protected:
  EditorFixture();

  // Renders one short block so that the editor's queued MIDI reaches the engine; returns the
  // messages in order (status, data1, data2).
  std::vector<MidiEvent> drainMidi();
  // Paints the frame at scale into canvas.
  void paint(float scale = 1.0f);
  // The begin/end brackets recorded so far, without the parameter edits.
  std::vector<EditCall> brackets() const;
  // Pixel of the canvas at device (x, y).
  Color pixel(int x, int y) const;
  // Pushes a region as a page would (after the last paint).
  void pushRegion(float x, float y, float w, float h, int kind, int id) {
    ui->pushRegion(x, y, w, h, kind, id);
  }

  std::unique_ptr<QzEngine> engine;
  TestEditorHost host;
  std::unique_ptr<EditorUI> ui;
  Canvas canvas;
  std::vector<EditCall> edits;
};

}  // namespace velkor::test
