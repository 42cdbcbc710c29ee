// The editor inside the plug-in host's window on X11: one child window of the parent the host
// gives, showing the editor's canvas, turning X events into the editor's input calls and
// offering the editor its window-host services (drawn popup menus, a drawn warning box, a WAV
// chooser, resizing). Everything runs on the host's UI thread and talks to the server through
// this editor's own connection; the plug-in shell drives it from the host's run loop (VST3) or
// from effEditIdle (VST2), so no thread of ours ever calls Xlib.
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "editor/canvas.h"
#include "editor/editor_host.h"
#include "editor/editor_ui.h"
#include "editor/frame_layout.h"
#include "editor/frame_damage.h"

union _XEvent;

namespace velkor {

class QzEngine;
class X11Connection;
class X11Surface;
class X11WarningBox;
class WavChooser;

class QzWindow final : public EditorHost {
 public:
  static constexpr int kBaseWidth = kFrameWidth;
  static constexpr int kBaseHeight = kFrameHeight;
  static constexpr int kTimerMs = 33;

  // UI thread. Builds the editor state for engine at the scale the options hold.
  explicit QzWindow(QzEngine& engine);
  ~QzWindow() override;
  QzWindow(const QzWindow&) = delete;
  QzWindow& operator=(const QzWindow&) = delete;

  // Installed by the plug-in shell: asks the plug-in host to resize the view (device pixels).
  std::function<void(int width, int height)> resizeCallback;

  // UI thread. Device size of the window at the current scale: the size the canvas draws,
  // so that what is reported to the host and what is drawn agree to the pixel.
  int width() const;
  int height() const;
  // The device size of base logical pixels at scale, as the canvas rounds it. A window whose
  // width is w has scale w / 1200 and the height deviceSize(790, w / 1200.0f).
  static int deviceSize(int base, float scale);

  // UI thread. Opens this editor's X connection and a child window of parent (an X window id)
  // at (0, 0) with width() × height(), and paints it. False when the display cannot be opened
  // or the window cannot be made (e.g. parent is not a window).
  bool open(unsigned long parent);
  // UI thread. Ends a gesture still in progress (a held keyboard-strip note is released),
  // closes the menus, dialogs and the WAV chooser, destroys the window and the connection.
  // Safe to call twice, and after the host destroyed the parent window.
  void close();
  bool isOpen() const;

  // UI thread. The host changed the view's size: scale = width / 1200 (0.5…3), the window
  // follows; the resize callback is not called.
  void hostResized(int width);
  // UI thread. A key the host hands to the view (VST3 onKeyDown, VST2 effEditKeyDown), with
  // the VST virtual key codes (1 back, 4 return, 6 escape, 9 end, 10 home, 11 left, 12 up,
  // 13 right, 14 down, 15 page up, 16 page down, 22 delete) and modifier bits (1 shift, 4 and 8
  // the control keys). True when the editor used it: text entry and browser keys, and Ctrl+Z,
  // Ctrl+Shift+Z and Ctrl+Y (undo, redo) at any time.
  bool hostKey(int character, int virtualKey, int modifiers = 0);
  // UI thread. True while text entry takes the keyboard (entry dialog, browser search).
  bool holdsKeyboard();

  // UI thread. A host's content scale factor (HiDPI); multiplies the options' scale.
  void setContentScale(float factor);

  // The run-loop side. fd() is the connection's file descriptor for an event handler (−1 when
  // closed); processEvents() drains and handles every queued X event; onTimer() is the 33 ms
  // tick: events, the WAV chooser, the warning box and the repaint check. UI thread.
  int fd() const;
  void processEvents();
  void onTimer();

  // EditorHost (UI thread, called by the editor while it handles input).
  int popupMenu(const std::vector<MenuItem>& menu, float x, float y) override;
  void requestResize(int width, int height) override;
  float scale() override { return currentScale; }
  bool chooseWavFile(std::string& path) override;
  bool chooseTuningFile(bool mapping, std::string& path) override;
  void showWarning(const std::string& title, const std::string& text) override;
  std::string userFolder() override;
  bool openUserFolder() override;
  bool readFile(const std::string& path, std::string& text) override;

  // Paints and uploads the whole frame on every repaint instead of only what changed (so that
  // benchmarks can compare the two in one run).
  bool paintWholeFrame = false;

  // The desktop file choosers tried in order before the drawn one (program names looked up
  // in PATH). Tests empty the list to get the drawn chooser.
  std::vector<std::string> externalChoosers{"zenity", "kdialog"};

  // For tests and tools: the editor state, the canvas, the X window id (0 when closed), the
  // warning box and chooser windows (0 when none) and whether shared memory is in use.
  EditorUI& editor() { return ui; }
  Canvas& picture() { return canvas; }
  unsigned long windowId() const;
  unsigned long warningWindowId() const;
  unsigned long chooserWindowId() const;
  bool usesSharedMemory() const;
  // Repaints that changed what the window shows since it was made.
  unsigned long repaintCount() const { return repaints_; }

 private:
  void syncScale();
  void applyScale(float newScale);
  void paintNow();
  void blit();
  void dispatch(_XEvent& event);
  bool handleMenuTimeEvent(_XEvent& event);
  void handleKey(_XEvent& event, bool press);
  int modifiersOf(unsigned int state) const;
  void handFocusToParent();
  void syncKeyboardFocus();
  void endCapture();
  void pollWavChooser();
  void pollWarnings();
  unsigned long topLevelOfParent() const;
  void resizeWindow(int w, int h);
  float screenScaleLimit() const;

  QzEngine& engine;
  std::unique_ptr<X11Connection> connection_;
  std::unique_ptr<X11Surface> surface_;
  unsigned long parent_ = 0;
  EditorUI ui;
  Canvas canvas;
  FrameDamage damage_;
  std::vector<ClipRect> changed_;
  std::chrono::steady_clock::time_point lastPaint_{};
  bool timerTick_ = false;
  unsigned long repaints_ = 0;       // processEvents runs for the timer: a pending repaint is due
  float currentScale = 1.0f;
  float contentScale_ = 1.0f;
  bool captured = false;
  bool repaintPending_ = false;
  bool exposePending_ = false;
  bool windowGone_ = false;
  int windowWidth_ = 0, windowHeight_ = 0;  // the window's actual size
  unsigned long lastPressTime_ = 0;
  int lastPressX_ = -100, lastPressY_ = -100;
  bool lastPressWasDouble_ = false;
  bool menuShown_ = false;       // a popup menu ran during the current press
  bool inMenu_ = false;
  bool holdsFocus_ = false;      // the window took the keyboard for text entry
  std::unique_ptr<X11WarningBox> warningBox_;
  std::deque<std::pair<std::string, std::string>> pendingWarnings_;
  std::unique_ptr<WavChooser> chooser_;
  int chooserRow_ = -1;          // the list field whose menu asked for the WAV
  int chooserTuning_ = 0;        // the chooser is for a scale (1) or a mapping (2), not a WAV
  bool deliveringPick_ = false;  // chooseWavFile and chooseTuningFile answer with pickedPath_ at once
  std::string pickedPath_;
};

}  // namespace velkor
