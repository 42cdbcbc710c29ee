// The plug-in's editor view.
#include "vst3/qz_view.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "vst3/qz_vst3.h"

namespace velkor {

using namespace vst3;

ViewRect constrainEditorSize(const ViewRect& rect) {
  const double width = static_cast<double>(rect.right) - rect.left;
  const double height = static_cast<double>(rect.bottom) - rect.top;
  double s = std::max(height / kEditorBaseHeight, width / kEditorBaseWidth);
  s = std::clamp(std::isnan(s) ? kEditorMinScale : s, kEditorMinScale, kEditorMaxScale);
  ViewRect out = rect;
  out.right = rect.left + static_cast<int32>(std::lround(kEditorBaseWidth * s));
  out.bottom = rect.top + static_cast<int32>(std::lround(kEditorBaseHeight * s));
  return out;
}

QzView::QzView(QzVst3& plugin) : plugin_(plugin) {
  static_cast<IEditController&>(plugin_).addRef();
}

QzView::~QzView() {
  if (frame_ != nullptr) frame_->release();
  static_cast<IEditController&>(plugin_).release();
}

tresult QzView::queryInterface(const TUID iid, void** obj) {
  if (obj == nullptr) return kInvalidArgument;
  if (uidEquals(iid, iid::FUnknown) || uidEquals(iid, iid::IPlugView)) {
    *obj = static_cast<IPlugView*>(this);
    addRef();
    return kResultOk;
  }
  *obj = nullptr;
  return kNoInterface;
}

uint32 QzView::addRef() { return refCount_.fetch_add(1, std::memory_order_relaxed) + 1; }

uint32 QzView::release() {
  const uint32 left = refCount_.fetch_sub(1, std::memory_order_acq_rel) - 1;
  if (left == 0) delete this;
  return left;
}

tresult QzView::isPlatformTypeSupported(FIDString type) {
  return type != nullptr && std::strcmp(type, kPlatformTypeX11EmbedWindowID) == 0 ? kResultTrue
                                                                                   : kResultFalse;
}

tresult QzView::attached(void* parent, FIDString type) {
  if (parent == nullptr || isPlatformTypeSupported(type) != kResultTrue) return kResultFalse;
  return kResultFalse;  // no editor window yet
}

tresult QzView::removed() { return kResultOk; }

tresult QzView::onWheel(float) { return kResultFalse; }

tresult QzView::onKeyDown(char16, int16, int16) { return kResultFalse; }

tresult QzView::onKeyUp(char16, int16, int16) { return kResultFalse; }

tresult QzView::getSize(ViewRect* size) {
  if (size == nullptr) return kInvalidArgument;
  *size = ViewRect{0, 0, rect_.right - rect_.left, rect_.bottom - rect_.top};
  return kResultOk;
}

tresult QzView::onSize(ViewRect* newSize) {
  if (newSize == nullptr) return kInvalidArgument;
  rect_ = *newSize;
  return kResultOk;
}

tresult QzView::onFocus(TBool) { return kResultOk; }

tresult QzView::setFrame(IPlugFrame* frame) {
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
