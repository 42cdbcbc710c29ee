// The plug-in's editor view as hosts see it: size, resizing with the editor's fixed aspect,
// the X11 embedding type and the host frame. The editor window attaches here; until it does,
// attached() refuses and the plug-in's createView offers no view, so hosts show their own
// generic editor. Threads: every call comes from the host's UI thread.
#pragma once

#include <atomic>

#include "vst3/vst3_abi.h"

namespace velkor {

class QzVst3;

// The editor's size at scale 1 and the scales it may take.
inline constexpr int kEditorBaseWidth = 1200;
inline constexpr int kEditorBaseHeight = 790;
inline constexpr double kEditorMinScale = 0.5;
inline constexpr double kEditorMaxScale = 3.0;

// rect resized to the editor's aspect: s = max(height / 790, width / 1200) clamped to
// [0.5, 3], width and height 1200·s and 790·s rounded, measured from rect's left and top.
vst3::ViewRect constrainEditorSize(const vst3::ViewRect& rect);

class QzView final : public vst3::IPlugView {
 public:
  // Holds a reference to plugin for the view's life.
  explicit QzView(QzVst3& plugin);
  QzView(const QzView&) = delete;
  QzView& operator=(const QzView&) = delete;

  vst3::tresult queryInterface(const vst3::TUID iid, void** obj) override;
  vst3::uint32 addRef() override;
  vst3::uint32 release() override;

  // True only for "X11EmbedWindowID".
  vst3::tresult isPlatformTypeSupported(vst3::FIDString type) override;
  // kResultFalse until the editor window can be opened into parent.
  vst3::tresult attached(void* parent, vst3::FIDString type) override;
  vst3::tresult removed() override;
  vst3::tresult onWheel(float distance) override;
  vst3::tresult onKeyDown(vst3::char16 key, vst3::int16 keyCode, vst3::int16 modifiers) override;
  vst3::tresult onKeyUp(vst3::char16 key, vst3::int16 keyCode, vst3::int16 modifiers) override;
  // (0, 0, width, height) at the current scale.
  vst3::tresult getSize(vst3::ViewRect* size) override;
  vst3::tresult onSize(vst3::ViewRect* newSize) override;
  vst3::tresult onFocus(vst3::TBool state) override;
  // Keeps a reference to frame (the host's resize target; on Linux also its IRunLoop).
  vst3::tresult setFrame(vst3::IPlugFrame* frame) override;
  vst3::tresult canResize() override;
  vst3::tresult checkSizeConstraint(vst3::ViewRect* rect) override;

  vst3::IPlugFrame* frame() const { return frame_; }
  QzVst3& plugin() { return plugin_; }

 private:
  ~QzView();

  std::atomic<vst3::uint32> refCount_{1};
  QzVst3& plugin_;
  vst3::IPlugFrame* frame_ = nullptr;
  vst3::ViewRect rect_{0, 0, kEditorBaseWidth, kEditorBaseHeight};
};

}  // namespace velkor
