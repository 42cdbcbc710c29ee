// The embedding test host: its own X connection to the private Xvfb, a parent window standing
// in for a plug-in host's editor frame, synthetic input through XTest, screenshots through
// XGetImage, and a run loop that drives an editor's window the way a host's run loop does
// (events when the connection's descriptor is readable, a 33 ms timer).
#pragma once

// gtest before Xlib: Xlib's macros (None, Bool) would break gtest's templates.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "editor/x11/qz_window.h"

namespace velkor::test {

// $HOME of the test program: a scratch folder set up before main.
const std::string& x11ScratchHome();

class X11TestHost {
 public:
  // Opens the connection and, with a parent, maps a 2000 × 1400 parent window at (0, 0).
  explicit X11TestHost(bool withParent = true);
  ~X11TestHost();

  Display* display() const { return display_; }
  Window parent() const { return parent_; }
  // Destroys the parent window, as a host that closes its frame before the editor does.
  void destroyParent();

  // Runs the editor's run loop for ms milliseconds.
  void pump(QzWindow& window, int ms);
  // Handles the events that arrived, without a timer tick (so without a repaint that would
  // rebuild the editor's regions before the input reaches them).
  void deliver(QzWindow& window);
  // Runs it until done() holds, at most ms milliseconds; returns done().
  bool pumpUntil(QzWindow& window, const std::function<bool()>& done, int ms = 3000);

  // Synthetic input at device coordinates of window w (converted to the screen).
  void moveTo(Window w, int x, int y);
  void button(int button, bool down);
  void click(Window w, int x, int y, int buttonNumber = 1);
  // Types one ASCII character or presses a named key ("Return", "Escape", "BackSpace").
  void key(const std::string& keyName);
  void type(const std::string& text);

  // The window's pixels as 0xFFRRGGBB.
  std::vector<uint32_t> screenshot(Window w, int width, int height);
  // Direct children of w.
  std::vector<Window> children(Window w);
  // Mapped override-redirect windows on the root (open menus).
  std::vector<Window> menuWindows();
  void geometry(Window w, int& x, int& y, int& width, int& height);

 private:
  Display* display_ = nullptr;
  Window parent_ = 0;
};

// Logical → device of an editor at scale.
inline int dev(float logical, float scale) { return int(logical * scale + 0.5f); }

}  // namespace velkor::test
