// The X error handler chain and the connection of one editor.
#include "editor/x11/x11_connection.h"

#include <X11/Xatom.h>

#include <algorithm>
#include <mutex>
#include <vector>

namespace velkor {

namespace {

// Our open connections, the handler that was there before ours, and which of our connections
// has seen an error. Guarded by a mutex because Xlib may call the handler on whichever thread
// the host uses for its own connection.
struct ErrorChain {
  std::mutex mutex;
  std::vector<Display*> displays;
  std::vector<Display*> failed;
  XErrorHandler previous = nullptr;
  bool installed = false;
};

ErrorChain& chain() {
  static ErrorChain c;
  return c;
}

int onXError(Display* display, XErrorEvent* event) {
  XErrorHandler previous;
  {
    std::lock_guard<std::mutex> lock(chain().mutex);
    auto& c = chain();
    if (std::find(c.displays.begin(), c.displays.end(), display) != c.displays.end()) {
      if (std::find(c.failed.begin(), c.failed.end(), display) == c.failed.end())
        c.failed.push_back(display);
      return 0;
    }
    previous = c.previous;
  }
  return previous ? previous(display, event) : 0;
}

void registerDisplay(Display* display) {
  auto& c = chain();
  std::lock_guard<std::mutex> lock(c.mutex);
  c.displays.push_back(display);
  if (!c.installed) {
    c.previous = XSetErrorHandler(onXError);
    c.installed = true;
  }
}

void unregisterDisplay(Display* display) {
  auto& c = chain();
  std::lock_guard<std::mutex> lock(c.mutex);
  std::erase(c.displays, display);
  std::erase(c.failed, display);
  if (c.displays.empty() && c.installed) {
    // Put the earlier handler back so that nothing points into this module once it unloads.
    // When somebody installed a handler after ours, theirs stays in place.
    XErrorHandler current = XSetErrorHandler(c.previous);
    if (current != onXError) XSetErrorHandler(current);
    c.installed = false;
  }
}

}  // namespace

X11Connection::X11Connection() {
  // Xlib is told nothing about threads: this connection is used on one thread only.
  display_ = XOpenDisplay(nullptr);
  if (!display_) return;
  registerDisplay(display_);
  xembedInfo = XInternAtom(display_, "_XEMBED_INFO", False);
  xembed = XInternAtom(display_, "_XEMBED", False);
  wmProtocols = XInternAtom(display_, "WM_PROTOCOLS", False);
  wmDeleteWindow = XInternAtom(display_, "WM_DELETE_WINDOW", False);
  netWmName = XInternAtom(display_, "_NET_WM_NAME", False);
  netWmWindowType = XInternAtom(display_, "_NET_WM_WINDOW_TYPE", False);
  netWmWindowTypeDialog = XInternAtom(display_, "_NET_WM_WINDOW_TYPE_DIALOG", False);
  utf8String = XInternAtom(display_, "UTF8_STRING", False);
}

X11Connection::~X11Connection() {
  if (!display_) return;
  XSync(display_, False);
  unregisterDisplay(display_);
  XCloseDisplay(display_);
}

int X11Connection::fd() const { return display_ ? ConnectionNumber(display_) : -1; }

bool X11Connection::syncAndTakeError() {
  if (!display_) return true;
  XSync(display_, False);
  auto& c = chain();
  std::lock_guard<std::mutex> lock(c.mutex);
  auto it = std::find(c.failed.begin(), c.failed.end(), display_);
  if (it == c.failed.end()) return false;
  c.failed.erase(it);
  return true;
}

}  // namespace velkor
