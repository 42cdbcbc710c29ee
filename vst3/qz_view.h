// The plug-in's editor view as hosts see it: size, resizing with the editor's fixed aspect,
// the X11 embedding type, the host frame and the host's run loop. While attached it holds the
// editor window (QzWindow) in the host's window and drives it from the run loop: an event
// handler on the window's X connection and a 33 ms timer, both given back on removed().
// Threads: every call comes from the host's UI thread, run-loop callbacks included.
#pragma once

#include <atomic>
#include <memory>

#include "editor/frame_layout.h"
#include "vst3/content_scale_support.h"
#include "vst3/vst3_abi.h"

namespace velkor {

class QzVst3;
class QzWindow;

// The editor's size at scale 1 and the scales it may take.
inline constexpr int kEditorBaseWidth = kFrameWidth;
inline constexpr int kEditorBaseHeight = kFrameHeight;
inline constexpr double kEditorMinScale = 0.5;
inline constexpr double kEditorMaxScale = 3.0;

// rect resized to the editor's aspect: s = max(height / 790, width / 1200) clamped to
// [0.5, 3], width and height 1200·s and 790·s rounded, measured from rect's left and top.
vst3::ViewRect constrainEditorSize(const vst3::ViewRect& rect);

class QzView final : public vst3::IPlugView,
                     public vst3::IPlugViewContentScaleSupport,
                     public vst3::IEventHandler,
                     public vst3::ITimerHandler {
 public:
  // Holds a reference to plugin for the view's life; sized as an editor at the current scale.
  explicit QzView(QzVst3& plugin);
  QzView(const QzView&) = delete;
  QzView& operator=(const QzView&) = delete;

  vst3::tresult queryInterface(const vst3::TUID iid, void** obj) override;
  vst3::uint32 addRef() override;
  vst3::uint32 release() override;

  // True only for "X11EmbedWindowID".
  vst3::tresult isPlatformTypeSupported(vst3::FIDString type) override;
  // Opens the editor window as a child of parent (an X window id) and registers with the run
  // loop (from the frame, else from the host context). kResultFalse when the window cannot
  // be made.
  vst3::tresult attached(void* parent, vst3::FIDString type) override;
  // Unregisters from the run loop and closes the window.
  vst3::tresult removed() override;
  vst3::tresult onWheel(float distance) override;
  // Keys the host hands over: used only while the editor takes text; key-ups are claimed while
  // it does.
  vst3::tresult onKeyDown(vst3::char16 key, vst3::int16 keyCode, vst3::int16 modifiers) override;
  vst3::tresult onKeyUp(vst3::char16 key, vst3::int16 keyCode, vst3::int16 modifiers) override;
  // (0, 0, width, height) at the current scale.
  vst3::tresult getSize(vst3::ViewRect* size) override;
  // The host's new size: the editor takes width / 1200 as its scale.
  vst3::tresult onSize(vst3::ViewRect* newSize) override;
  vst3::tresult onFocus(vst3::TBool state) override;
  // Keeps a reference to frame (the host's resize target; on Linux also its IRunLoop).
  vst3::tresult setFrame(vst3::IPlugFrame* frame) override;
  vst3::tresult canResize() override;
  vst3::tresult checkSizeConstraint(vst3::ViewRect* rect) override;

  // IPlugViewContentScaleSupport: the host's HiDPI factor multiplies the editor's scale.
  vst3::tresult setContentScaleFactor(ScaleFactor factor) override;
  // IEventHandler: the window's X connection has input.
  void onFDIsSet(vst3::FileDescriptor fd) override;
  // ITimerHandler: the 33 ms tick.
  void onTimer() override;

  vst3::IPlugFrame* frame() const { return frame_; }
  QzVst3& plugin() { return plugin_; }
  // The open editor window, null while not attached.
  QzWindow* window() { return window_.get(); }

 private:
  ~QzView();
  void registerWithRunLoop();
  void unregisterFromRunLoop();

  std::atomic<vst3::uint32> refCount_{1};
  QzVst3& plugin_;
  vst3::IPlugFrame* frame_ = nullptr;
  vst3::ViewRect rect_{0, 0, kEditorBaseWidth, kEditorBaseHeight};
  std::unique_ptr<QzWindow> window_;
  vst3::IRunLoop* runLoop_ = nullptr;  // referenced while registered
  bool fdRegistered_ = false;
  bool timerRegistered_ = false;
  float contentScale_ = 1.0f;
};

}  // namespace velkor
