/*
 * Drives a live X server connection for tests. It opens a display and can map a large parent
 * window that receives key events. Pointer and key input is injected through XTest, and window
 * trees, attributes and pixels are read back. Each injecting call ends with XSync, so the server
 * has handled it before the test goes on. Events reach a QzWindow through deliver or pumpUntil,
 * which poll its descriptor and call processEvents; pumpUntil also fires onTimer every
 * QzWindow::kTimerMs.
 */
#include "tests/x11/x11_test_host.h"

#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace velkor::test {

const std::string& x11ScratchHome() {
  // The test programs' common start-up points HOME at a fresh folder of this process.
  static const std::string home = std::getenv("HOME");
  return home;
}

X11TestHost::X11TestHost(bool withParent) {
  display_ = XOpenDisplay(nullptr);
  // When XOpenDisplay fails, display_ stays null, no parent is made, and the destructor does
  // nothing.
  if (!display_ || !withParent) return;
  parent_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 2000, 1400, 0, 0,
                                0x202020);
  XSelectInput(display_, parent_, KeyPressMask | KeyReleaseMask);
  XMapWindow(display_, parent_);
  XSync(display_, False);
}

X11TestHost::~X11TestHost() {
  if (!display_) return;
  if (parent_) XDestroyWindow(display_, parent_);
  XCloseDisplay(display_);
}

void X11TestHost::destroyParent() {
  XDestroyWindow(display_, parent_);
  XSync(display_, False);
  // Zeroing parent_ stops the destructor from destroying the same window a second time.
  parent_ = 0;
}

void X11TestHost::deliver(QzWindow& window) {
  XSync(display_, False);
  pollfd p{window.fd(), POLLIN, 0};
  // Waits at most 50 ms for input, then processes events whether or not poll reported any.
  poll(&p, 1, 50);
  window.processEvents();
}

void X11TestHost::pump(QzWindow& window, int ms) {
  pumpUntil(window, [] { return false; }, ms);
}

bool X11TestHost::pumpUntil(QzWindow& window, const std::function<bool()>& done, int ms) {
  using clock = std::chrono::steady_clock;
  const auto end = clock::now() + std::chrono::milliseconds(ms);
  // tick starts at the current time, so the first iteration calls onTimer at once.
  auto tick = clock::now();
  XSync(display_, False);
  while (!done() && clock::now() < end) {
    // As a host's run loop: sleep until the connection has input or the next tick is due.
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(tick - clock::now());
    pollfd p{window.fd(), POLLIN, 0};
    // The timeout is the time left until the next tick, clamped to 0..33 ms. For example, a tick
    // due in 10 ms gives a 10 ms poll, and an overdue tick gives 0. A negative fd polls zero
    // descriptors, so poll only sleeps.
    if (poll(&p, window.fd() >= 0 ? 1 : 0, int(std::clamp<int64_t>(wait.count(), 0, 33))) > 0)
      window.processEvents();
    if (clock::now() >= tick) {
      window.onTimer();
      // tick advances in fixed steps from its old value, not from now, so a loop that falls behind
      // calls onTimer on successive iterations until it catches up.
      tick += std::chrono::milliseconds(QzWindow::kTimerMs);
    }
  }
  return done();
}

void X11TestHost::moveTo(Window w, int x, int y) {
  Window child;
  int rx = 0, ry = 0;
  // XTestFakeMotionEvent takes screen coordinates, so the window-relative point is first
  // translated to root coordinates.
  XTranslateCoordinates(display_, w, DefaultRootWindow(display_), x, y, &rx, &ry, &child);
  XTestFakeMotionEvent(display_, DefaultScreen(display_), rx, ry, CurrentTime);
  XSync(display_, False);
}

void X11TestHost::button(int number, bool down) {
  XTestFakeButtonEvent(display_, unsigned(number), down ? True : False, CurrentTime);
  XSync(display_, False);
}

void X11TestHost::click(Window w, int x, int y, int buttonNumber) {
  moveTo(w, x, y);
  button(buttonNumber, true);
  button(buttonNumber, false);
}

void X11TestHost::key(const std::string& name) {
  const KeySym sym = XStringToKeysym(name.c_str());
  const KeyCode code = XKeysymToKeycode(display_, sym);
  XTestFakeKeyEvent(display_, code, True, CurrentTime);
  XTestFakeKeyEvent(display_, code, False, CurrentTime);
  XSync(display_, False);
}

void X11TestHost::type(const std::string& text) {
  for (char c : text) {
    // Characters whose keysym name differs from the character are mapped by hand. Every other
    // character is used as its own one-letter keysym name.
    if (c == '.') key("period");
    else if (c == '-') key("minus");
    else if (c == '/') key("slash");
    else key(std::string(1, c));
  }
}

std::vector<uint32_t> X11TestHost::screenshot(Window w, int width, int height) {
  std::vector<uint32_t> pixels;
  XImage* image = XGetImage(display_, w, 0, 0, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
  // A failed XGetImage yields an empty vector rather than width*height pixels.
  if (!image) return pixels;
  pixels.resize(size_t(width) * height);
  // When the image already holds 32-bit little-endian 0xRRGGBB words, rows are read directly;
  // otherwise each pixel goes through XGetPixel. Either way, alpha is forced to 0xFF.
  const bool direct = image->bits_per_pixel == 32 && image->byte_order == LSBFirst &&
                      image->red_mask == 0xFF0000 && image->blue_mask == 0xFF;
  for (int y = 0; y < height; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(image->data + size_t(y) * image->bytes_per_line);
    for (int x = 0; x < width; ++x)
      pixels[size_t(y) * width + x] =
          (direct ? row[x] : uint32_t(XGetPixel(image, x, y))) | 0xFF000000u;
  }
  XDestroyImage(image);
  return pixels;
}

std::vector<Window> X11TestHost::children(Window w) {
  Window root = 0, up = 0, *list = nullptr;
  unsigned int count = 0;
  std::vector<Window> out;
  if (XQueryTree(display_, w, &root, &up, &list, &count)) {
    out.assign(list, list + count);
    if (list) XFree(list);
  }
  return out;
}

std::vector<Window> X11TestHost::menuWindows() {
  std::vector<Window> out;
  for (Window w : children(DefaultRootWindow(display_))) {
    XWindowAttributes a{};
    // Only override-redirect, viewable children of the root count as menu windows.
    if (XGetWindowAttributes(display_, w, &a) && a.override_redirect && a.map_state == IsViewable)
      out.push_back(w);
  }
  return out;
}

void X11TestHost::geometry(Window w, int& x, int& y, int& width, int& height) {
  XWindowAttributes a{};
  XGetWindowAttributes(display_, w, &a);
  Window child;
  // x and y become the root coordinates of the window's origin, while width and height come from
  // its attributes.
  XTranslateCoordinates(display_, w, DefaultRootWindow(display_), 0, 0, &x, &y, &child);
  width = a.width;
  height = a.height;
}

}  // namespace velkor::test
