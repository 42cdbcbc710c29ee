// The standalone editor window: a top-level X11 window titled "Velkor" that holds the editor
// (QzWindow) as its only child. The editor's resize grip resizes the top-level window, and a
// size the window manager gives it rescales the editor; closing it asks the application to quit.
#pragma once

#include <memory>
#include <string>

#include "editor/x11/qz_window.h"

namespace velkor {

class QzEngine;
class X11Connection;

class MainWindow {
 public:
  // Main thread (the UI thread of the application, all members).
  explicit MainWindow(QzEngine& engine);
  ~MainWindow();
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  // Opens the display named by DISPLAY, the top-level window and the editor in it, and maps
  // them. False, with the reason in error, when the display or a window cannot be made.
  bool open(std::string& error);
  void close();

  // Descriptors to wait on: the window's connection and the editor's (−1 when closed).
  int fd() const;
  int editorFd() const;
  // Handles queued events of both connections.
  void processEvents();
  // The editor's 33 ms tick.
  void onTimer();
  // The user closed the window (window manager's close, or the window was destroyed).
  bool closeRequested() const { return closeRequested_; }

  unsigned long windowId() const { return window_; }
  QzWindow& editor() { return editor_; }

 private:
  void resizeTo(int width, int height);
  void setSizeHints();

  QzWindow editor_;
  std::unique_ptr<X11Connection> connection_;
  unsigned long window_ = 0;
  int width_ = 0, height_ = 0;  // the size last asked for or reported
  bool closeRequested_ = false;
};

}  // namespace velkor
