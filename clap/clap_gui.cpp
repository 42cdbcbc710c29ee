// The gui extension: the editor window (QzWindow) embedded in the host's X11 window, sized at
// the host's scale, resizable in the editor's aspect ratio, and driven by the host's run loop:
// a timer at the editor's 33 ms tick (timer-support) and the X connection's descriptor
// (posix-fd-support). All main thread.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "clap/clap_extensions.h"
#include "clap/qz_clap.h"
#include "editor/x11/qz_window.h"

namespace velkor {
namespace {

// Limits on how far guiAdjustSize lets the editor shrink or grow, relative to the host scale: at a
// host scale of 2 the factor stays between 1 and 6 times the base size.
constexpr double kMinScale = 0.5;
constexpr double kMaxScale = 3.0;

// Every wrapper below checks this for null before forwarding, and returns false or does nothing
// when it is null.
QzClap* self(const clap::Plugin* plugin) { return QzClap::fromPlugin(plugin); }

// A null api is rejected before strcmp sees it; floating windows are never accepted.
bool isX11Embedded(const char* api, bool floating) {
  return api != nullptr && std::strcmp(api, clap::kWindowApiX11) == 0 && !floating;
}

bool guiIsApiSupported(const clap::Plugin*, const char* api, bool floating) {
  return isX11Embedded(api, floating);
}

bool guiGetPreferredApi(const clap::Plugin*, const char** api, bool* floating) {
  if (api == nullptr || floating == nullptr) return false;
  *api = clap::kWindowApiX11;
  *floating = false;
  return true;
}

// No exception may reach the host's C caller, so any throw while building the window becomes
// false.
bool guiCreate(const clap::Plugin* plugin, const char* api, bool floating) {
  QzClap* p = self(plugin);
  try {
    return p != nullptr && p->guiCreate(api, floating);
  } catch (...) {
    return false;
  }
}

void guiDestroy(const clap::Plugin* plugin) {
  if (QzClap* p = self(plugin)) p->guiDestroy();
}

bool guiSetScale(const clap::Plugin* plugin, double scale) {
  QzClap* p = self(plugin);
  return p != nullptr && p->guiSetScale(scale);
}

bool guiGetSize(const clap::Plugin* plugin, uint32_t* width, uint32_t* height) {
  const QzClap* p = self(plugin);
  return p != nullptr && width != nullptr && height != nullptr && p->guiGetSize(*width, *height);
}

bool guiCanResize(const clap::Plugin*) { return true; }

// The hints carry the editor's base width and height as the ratio, so the host keeps sizes on that
// ratio when the user drags.
bool guiGetResizeHints(const clap::Plugin*, clap::GuiResizeHints* hints) {
  if (hints == nullptr) return false;
  hints->canResizeHorizontally = true;
  hints->canResizeVertically = true;
  hints->preserveAspectRatio = true;
  hints->aspectRatioWidth = QzWindow::kBaseWidth;
  hints->aspectRatioHeight = QzWindow::kBaseHeight;
  return true;
}

bool guiAdjustSize(const clap::Plugin* plugin, uint32_t* width, uint32_t* height) {
  const QzClap* p = self(plugin);
  return p != nullptr && width != nullptr && height != nullptr && p->guiAdjustSize(*width, *height);
}

bool guiSetSize(const clap::Plugin* plugin, uint32_t width, uint32_t height) {
  QzClap* p = self(plugin);
  return p != nullptr && p->guiSetSize(width, height);
}

bool guiSetParent(const clap::Plugin* plugin, const clap::Window* window) {
  QzClap* p = self(plugin);
  try {
    return p != nullptr && p->guiSetParent(window);
  } catch (...) {
    return false;
  }
}

bool guiSetTransient(const clap::Plugin*, const clap::Window*) { return false; }  // embedded only

void guiSuggestTitle(const clap::Plugin*, const char*) {}

// The editor is a child of the host's window: it shows and hides with it.
bool guiShow(const clap::Plugin* plugin) { return self(plugin) != nullptr; }
bool guiHide(const clap::Plugin* plugin) { return self(plugin) != nullptr; }

// The host's timer callback is passed on; QzClap::onTimer ignores ids other than the one it
// registered.
void timerOnTimer(const clap::Plugin* plugin, clap::Id timerId) {
  if (QzClap* p = self(plugin)) p->onTimer(timerId);
}

void fdOnFd(const clap::Plugin* plugin, int fd, uint32_t flags) {
  if (QzClap* p = self(plugin)) p->onFd(fd, flags);
}

}  // namespace

// Aggregate initialization fills the table by position, so this order must match the fields of
// PluginGui exactly.
const clap::PluginGui kClapGui{guiIsApiSupported, guiGetPreferredApi, guiCreate,     guiDestroy,
                               guiSetScale,       guiGetSize,         guiCanResize,  guiGetResizeHints,
                               guiAdjustSize,     guiSetSize,         guiSetParent,  guiSetTransient,
                               guiSuggestTitle,   guiShow,            guiHide};
const clap::PluginTimerSupport kClapTimerSupport{timerOnTimer};
const clap::PluginPosixFdSupport kClapPosixFdSupport{fdOnFd};

void QzClap::WindowDeleter::operator()(QzWindow* window) const {
  // The window is closed before it is freed, so its connection to the host window is torn down
  // first.
  if (window == nullptr) return;
  window->close();
  delete window;
}

bool QzClap::guiCreate(const char* api, bool floating) {
  if (!instance_ || !isX11Embedded(api, floating)) return false;
  // A second create first drops the earlier window and its timer and descriptor registrations.
  guiDestroy();
  // Held in a unique_ptr with the closing deleter until it is moved into window_, so a throw in
  // the next steps still frees it.
  std::unique_ptr<QzWindow, WindowDeleter> window(new QzWindow(instance_->engine()));
  window->setContentScale(static_cast<float>(guiScale_));
  // Resizes started inside the editor are sent to the host as a request; nothing is sent if the
  // host gave no gui extension.
  window->resizeCallback = [this](int width, int height) {
    if (hostGui_ != nullptr && hostGui_->requestResize != nullptr) {
      hostGui_->requestResize(host_, static_cast<uint32_t>(width), static_cast<uint32_t>(height));
    }
  };
  window_ = std::move(window);
  return true;
}

void QzClap::guiDestroy() {
  // The timer and descriptor are unregistered before the window goes, so the host stops calling in
  // for it; resetting both makes a second destroy do nothing.
  if (timerId_ != clap::kInvalidId && hostTimers_ != nullptr && hostTimers_->unregisterTimer != nullptr) {
    hostTimers_->unregisterTimer(host_, timerId_);
  }
  timerId_ = clap::kInvalidId;
  if (registeredFd_ >= 0 && hostFds_ != nullptr && hostFds_->unregisterFd != nullptr) {
    hostFds_->unregisterFd(host_, registeredFd_);
  }
  registeredFd_ = -1;
  window_.reset();
}

bool QzClap::guiSetScale(double scale) {
  // The negated test also rejects NaN, since every comparison with NaN is false.
  if (!(scale >= 0.25 && scale <= 8.0)) return false;
  guiScale_ = scale;
  if (window_) window_->setContentScale(static_cast<float>(scale));
  return true;
}

bool QzClap::guiGetSize(uint32_t& width, uint32_t& height) const {
  if (!window_) return false;
  width = static_cast<uint32_t>(window_->width());
  height = static_cast<uint32_t>(window_->height());
  return true;
}

// The largest editor size in its aspect ratio that covers the asked one, within the scales the
// editor draws at.
bool QzClap::guiAdjustSize(uint32_t& width, uint32_t& height) const {
  // Takes the larger of the two ratios so the result covers both asked sides: asking for 2× base
  // width and 1.5× base height gives s = 2, so 2× base by 2× base.
  double s = std::max(static_cast<double>(width) / QzWindow::kBaseWidth,
                      static_cast<double>(height) / QzWindow::kBaseHeight);
  // At host scale 1 the factor stays within 0.5 to 3, so a tiny or huge request is pulled back to
  // those bounds before rounding.
  s = std::clamp(s, kMinScale * guiScale_, kMaxScale * guiScale_);
  width = static_cast<uint32_t>(std::lround(QzWindow::kBaseWidth * s));
  height = static_cast<uint32_t>(std::lround(QzWindow::kBaseHeight * s));
  return true;
}

bool QzClap::guiSetSize(uint32_t width, uint32_t height) {
  if (!window_ || width == 0 || height == 0) return false;
  // Only the width is passed on, and only when it differs; the height follows from the editor's
  // own aspect ratio.
  if (static_cast<int>(width) != window_->width()) window_->hostResized(static_cast<int>(width));
  return true;
}

bool QzClap::guiSetParent(const clap::Window* parent) {
  if (!window_ || parent == nullptr || parent->x11 == 0) return false;
  if (window_->isOpen()) return false;  // one parent for the window's life
  // The window is opened inside the parent's X11 window id, read from the union's x11 member.
  if (!window_->open(parent->x11)) return false;
  // Timer and descriptor support are both optional: without them timerId_ stays kInvalidId and
  // registeredFd_ stays −1, and the window still opens.
  if (hostTimers_ != nullptr && hostTimers_->registerTimer != nullptr) {
    clap::Id id = clap::kInvalidId;
    if (hostTimers_->registerTimer(host_, QzWindow::kTimerMs, &id)) timerId_ = id;
  }
  if (hostFds_ != nullptr && hostFds_->registerFd != nullptr && window_->fd() >= 0) {
    if (hostFds_->registerFd(host_, window_->fd(), clap::kPosixFdRead | clap::kPosixFdError)) {
      // The descriptor is remembered so guiDestroy can unregister exactly this one and onFd can
      // ignore others.
      registeredFd_ = window_->fd();
    }
  }
  return true;
}

void QzClap::onTimer(clap::Id timerId) {
  if (window_ && timerId == timerId_) window_->onTimer();
}

void QzClap::onFd(int fd, uint32_t) {
  // When the host reports the X connection ready, the window drains its pending events; the flags
  // are not looked at.
  if (window_ && fd == registeredFd_) window_->processEvents();
}

}  // namespace velkor
