// The plug-in's editor view: the editor window in the host's window, driven by its run loop.
#include "vst3/qz_view.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

#include "editor/x11/qz_window.h"
#include "vst3/qz_vst3.h"

namespace velkor {

using namespace vst3;

ViewRect constrainEditorSize(const ViewRect& rect) {
  // The window's size follows from its width alone (scale = width / 1200, the height rounded
  // as the canvas rounds it), so the answer is the narrowest such size at least as wide and as
  // high as asked, within the scale limits. Sizes of that form come back unchanged.
  const auto heightOf = [](int width) {
    return QzWindow::deviceSize(kEditorBaseHeight, static_cast<float>(width) / kEditorBaseWidth);
  };
  const int minWidth = static_cast<int>(kEditorBaseWidth * kEditorMinScale);
  const int maxWidth = static_cast<int>(kEditorBaseWidth * kEditorMaxScale);
  // The arithmetic is done in 64 bits so that right − left and bottom − top cannot overflow for
  // extreme host rects.
  const int64_t askedWidth = static_cast<int64_t>(rect.right) - rect.left;
  const int64_t askedHeight = static_cast<int64_t>(rect.bottom) - rect.top;
  // The asked height is turned into a width, minus 2 so that rounding cannot start the search
  // above the narrowest fitting width. The loop below then walks up from there. Example: asked
  // 0×395 gives 395·1200/790 − 2 = 598, which is clamped up to the 600 minimum (0.5 scale), where
  // the height 790·0.5 = 395 already suffices.
  const int64_t fromHeight = askedHeight * kEditorBaseWidth / kEditorBaseHeight - 2;
  int width = static_cast<int>(std::clamp<int64_t>(std::max(askedWidth, fromHeight), minWidth, maxWidth));
  while (width < maxWidth && heightOf(width) < askedHeight) ++width;
  ViewRect out = rect;
  // left and top stay where the host put them; only right and bottom are recomputed.
  out.right = rect.left + width;
  out.bottom = rect.top + heightOf(width);
  return out;
}

QzView::QzView(QzVst3& plugin) : plugin_(plugin) {
  // The view keeps the plug-in alive for its whole life, and the destructor gives this reference
  // back.
  static_cast<IEditController&>(plugin_).addRef();
  // An editor window measured at the current interface scale gives the view's first size.
  const QzWindow measure(plugin_.instance().engine());
  rect_ = ViewRect{0, 0, measure.width(), measure.height()};
}

QzView::~QzView() {
  // removed() runs first, so the run loop stops calling into this object before the frame and
  // plug-in references are dropped.
  removed();
  if (frame_ != nullptr) frame_->release();
  static_cast<IEditController&>(plugin_).release();
}

tresult QzView::queryInterface(const TUID iid, void** obj) {
  if (obj == nullptr) return kInvalidArgument;
  if (uidEquals(iid, iid::FUnknown) || uidEquals(iid, iid::IPlugView)) {
    *obj = static_cast<IPlugView*>(this);
  } else if (uidEquals(iid, iid::IPlugViewContentScaleSupport)) {
    *obj = static_cast<IPlugViewContentScaleSupport*>(this);
  } else if (uidEquals(iid, iid::IEventHandler)) {
    *obj = static_cast<IEventHandler*>(this);
  } else if (uidEquals(iid, iid::ITimerHandler)) {
    *obj = static_cast<ITimerHandler*>(this);
  } else {
    *obj = nullptr;
    return kNoInterface;
  }
  addRef();
  return kResultOk;
}

uint32 QzView::addRef() { return refCount_.fetch_add(1, std::memory_order_relaxed) + 1; }

uint32 QzView::release() {
  const uint32 left = refCount_.fetch_sub(1, std::memory_order_acq_rel) - 1;
  // The destructor is private, so only this path deletes a view. The count starts at 1, which is
  // the creator's reference.
  if (left == 0) delete this;
  return left;
}

tresult QzView::isPlatformTypeSupported(FIDString type) {
  return type != nullptr && std::strcmp(type, kPlatformTypeX11EmbedWindowID) == 0 ? kResultTrue
                                                                                   : kResultFalse;
}

tresult QzView::attached(void* parent, FIDString type) {
  if (parent == nullptr || isPlatformTypeSupported(type) != kResultTrue) return kResultFalse;
  // A second attached call without removed in between closes the previous window and its run-loop
  // registrations first.
  removed();
  auto window = std::make_unique<QzWindow>(plugin_.instance().engine());
  window->setContentScale(contentScale_);
  // When the window changes its own size, the view records it and asks the frame to resize. A copy
  // is passed so that whatever the frame writes through the pointer leaves rect_ alone.
  window->resizeCallback = [this](int width, int height) {
    rect_ = ViewRect{0, 0, width, height};
    if (frame_ != nullptr) {
      ViewRect asked = rect_;
      frame_->resizeView(this, &asked);
    }
  };
  // The parent pointer carries an X window id. If open fails, the local unique_ptr destroys the
  // window and window_ stays null.
  if (!window->open(static_cast<unsigned long>(reinterpret_cast<uintptr_t>(parent)))) {
    return kResultFalse;
  }
  window_ = std::move(window);
  rect_ = ViewRect{0, 0, window_->width(), window_->height()};
  // Registration comes only after window_ is set, because the event handler is registered on the
  // window's fd.
  registerWithRunLoop();
  return kResultOk;
}

tresult QzView::removed() {
  unregisterFromRunLoop();
  if (window_) {
    window_->close();
    window_.reset();
  }
  return kResultOk;
}

void QzView::registerWithRunLoop() {
  // The frame offers the run loop; some hosts offer it only through their context.
  void* found = nullptr;
  // The frame's run loop is used only when its query succeeds and returns a non-null pointer.
  // Otherwise the plug-in's host context is asked.
  if (frame_ != nullptr && frame_->queryInterface(reinterpret_cast<const char*>(iid::IRunLoop.bytes), &found) == kResultOk && found != nullptr) {
    runLoop_ = static_cast<IRunLoop*>(found);
  } else if (FUnknown* context = plugin_.hostContext(); context != nullptr) {
    found = nullptr;
    if (context->queryInterface(reinterpret_cast<const char*>(iid::IRunLoop.bytes), &found) == kResultOk && found != nullptr)
      runLoop_ = static_cast<IRunLoop*>(found);
  }
  // Without a run loop the window stays open but receives neither input callbacks nor timer ticks.
  if (runLoop_ == nullptr || !window_) return;
  // Each registration is tracked on its own, so unregisterFromRunLoop undoes only the ones that
  // succeeded.
  fdRegistered_ = runLoop_->registerEventHandler(static_cast<IEventHandler*>(this), window_->fd()) == kResultOk;
  timerRegistered_ = runLoop_->registerTimer(static_cast<ITimerHandler*>(this), QzWindow::kTimerMs) == kResultOk;
}

void QzView::unregisterFromRunLoop() {
  if (runLoop_ == nullptr) return;
  if (fdRegistered_) runLoop_->unregisterEventHandler(static_cast<IEventHandler*>(this));
  if (timerRegistered_) runLoop_->unregisterTimer(static_cast<ITimerHandler*>(this));
  fdRegistered_ = timerRegistered_ = false;
  // This releases the reference that queryInterface added when the run loop was found. The pointer
  // is nulled in the same step.
  std::exchange(runLoop_, nullptr)->release();
}

void QzView::onFDIsSet(FileDescriptor) {
  if (window_) window_->processEvents();
}

void QzView::onTimer() {
  if (window_) window_->onTimer();
  // Each tick also hands the plug-in's deferred notifications (restartComponent, program-list
  // changes) to the host from this UI-thread call.
  plugin_.tellHostAboutChanges();
}

tresult QzView::setContentScaleFactor(ScaleFactor factor) {
  // The range is written negated so that NaN fails it as well.
  if (!(factor >= 0.25f && factor <= 8.0f)) return kResultFalse;
  contentScale_ = factor;
  if (window_) {
    window_->setContentScale(factor);
    // Changing the scale resizes an open window, so rect_ is read back from it.
    rect_ = ViewRect{0, 0, window_->width(), window_->height()};
  }
  return kResultOk;
}

tresult QzView::onWheel(float) { return kResultFalse; }

tresult QzView::onKeyDown(char16 key, int16 keyCode, int16 modifiers) {
  return window_ && window_->hostKey(static_cast<int>(key), keyCode, modifiers) ? kResultTrue
                                                                                : kResultFalse;
}

tresult QzView::onKeyUp(char16, int16, int16) {
  return window_ && window_->holdsKeyboard() ? kResultTrue : kResultFalse;
}

tresult QzView::getSize(ViewRect* size) {
  if (size == nullptr) return kInvalidArgument;
  // While not attached, the size comes from a throwaway window measured at the current content
  // scale.
  if (window_) {
    *size = ViewRect{0, 0, window_->width(), window_->height()};
  } else {
    QzWindow measure(plugin_.instance().engine());
    measure.setContentScale(contentScale_);
    *size = ViewRect{0, 0, measure.width(), measure.height()};
  }
  return kResultOk;
}

tresult QzView::onSize(ViewRect* newSize) {
  if (newSize == nullptr) return kInvalidArgument;
  rect_ = *newSize;
  const int width = newSize->right - newSize->left;
  // Only the width is passed on, because the window derives its height from it. Zero or negative
  // widths are ignored, and so is the width the window already has, which is the one its own
  // resize request reports back.
  if (window_ && width > 0 && width != window_->width()) window_->hostResized(width);
  return kResultOk;
}

tresult QzView::onFocus(TBool) { return kResultOk; }

tresult QzView::setFrame(IPlugFrame* frame) {
  // addRef comes before release, so passing the frame that is already set never frees it in
  // between.
  if (frame != nullptr) frame->addRef();
  if (frame_ != nullptr) frame_->release();
  frame_ = frame;
  return kResultOk;
}

tresult QzView::canResize() { return kResultTrue; }

tresult QzView::checkSizeConstraint(ViewRect* rect) {
  if (rect == nullptr) return kInvalidArgument;
  *rect = constrainEditorSize(*rect);
  return kResultTrue;
}

}  // namespace velkor
