// The warning box, drawn by us: a dialog window with a warning sign, the text wrapped to its
// width and an OK button. It does not hold up the host: the editor goes on while it is shown,
// and OK, Return, Escape or the window's close button dismiss it. UI thread only.
#pragma once

#include <X11/Xlib.h>

#include <string>
#include <vector>

#include "editor/canvas.h"
#include "editor/text.h"
#include "editor/x11/x11_surface.h"

namespace velkor {

class X11Connection;

// Breaks text into lines no wider than width (logical) in face at canvas's scale; explicit
// line breaks are kept and over-long words are cut.
std::vector<std::string> wrapText(const Canvas& canvas, const std::string& text, Face face,
                                  float width);

class X11WarningBox {
 public:
  X11WarningBox(X11Connection& connection, Window transientFor, int centreX, int centreY,
                float scale, const std::string& title, const std::string& text);

  bool isOpen() const { return surface_.window() != 0 && !closed_; }
  Window window() const { return surface_.window(); }
  // Handles an event for the box's window; false when it belongs to another window.
  bool handleEvent(XEvent& event);

 private:
  void draw();

  X11Connection& connection_;
  X11Surface surface_;
  Canvas canvas_;
  std::vector<std::string> lines_;
  float scale_;
  bool closed_ = false;
  bool buttonHover_ = false;
};

}  // namespace velkor
