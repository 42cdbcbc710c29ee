// The top-level window around the editor: WM hints, close requests and resizing both ways.
#include "standalone/main_window.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstring>

#include "editor/x11/x11_connection.h"

namespace velkor {

namespace {

// The editor scales from 0.5 to 3 and keeps its proportions.
constexpr float kMinScale = 0.5f, kMaxScale = 3.0f;

}  // namespace

MainWindow::MainWindow(QzEngine& engine) : editor_(engine) {}

MainWindow::~MainWindow() { close(); }

bool MainWindow::open(std::string& error) {
  // Closing first lets open() be called again: it drops any earlier window and connection.
  close();
  connection_ = std::make_unique<X11Connection>();
  if (!connection_->valid()) {
    connection_.reset();
    error = "cannot open the X display (use --headless to run without a window)";
    return false;
  }
  Display* d = connection_->display();
  // The window starts at the editor's current size, so the two agree before the first
  // ConfigureNotify arrives.
  width_ = editor_.width();
  height_ = editor_.height();
  const int screen = DefaultScreen(d);
  window_ = XCreateSimpleWindow(d, RootWindow(d, screen), 0, 0, unsigned(width_),
                                unsigned(height_), 0, BlackPixel(d, screen), BlackPixel(d, screen));
  // StructureNotifyMask brings ConfigureNotify and DestroyNotify. The close request is a
  // ClientMessage, which X delivers without any mask.
  XSelectInput(d, Window(window_), StructureNotifyMask);
  XStoreName(d, Window(window_), "Velkor");
  const char* title = "Velkor";
  // This sets _NET_WM_NAME as UTF-8 next to the older name from XStoreName. Format 8 means the
  // length is counted in bytes.
  XChangeProperty(d, Window(window_), connection_->netWmName, connection_->utf8String, 8,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(title),
                  int(std::strlen(title)));
  // XClassHint takes non-const char*. The name "velkor" and class "Velkor" are only read.
  XClassHint classHint{const_cast<char*>("velkor"), const_cast<char*>("Velkor")};
  XSetClassHint(d, Window(window_), &classHint);
  Atom protocols[] = {connection_->wmDeleteWindow};
  // With WM_DELETE_WINDOW registered, the window manager's close sends a ClientMessage instead of
  // killing the connection.
  XSetWMProtocols(d, Window(window_), protocols, 1);
  setSizeHints();
  // The editor's own connection makes its child window in ours, so ours must exist first.
  XSync(d, False);
  if (!editor_.open(window_)) {
    close();
    error = "cannot open the editor window";
    return false;
  }
  // The callback is set only after the editor opened. close() clears it before anything is torn
  // down, so the editor never resizes a destroyed window.
  editor_.resizeCallback = [this](int w, int h) { resizeTo(w, h); };
  XMapWindow(d, Window(window_));
  XFlush(d);
  return true;
}

void MainWindow::close() {
  editor_.resizeCallback = nullptr;
  editor_.close();
  if (connection_ && window_ != 0) XDestroyWindow(connection_->display(), Window(window_));
  // The sync makes the destroy reach the server before the connection is dropped below.
  if (connection_) XSync(connection_->display(), False);
  window_ = 0;
  connection_.reset();
}

int MainWindow::fd() const { return connection_ ? connection_->fd() : -1; }
int MainWindow::editorFd() const { return editor_.fd(); }

void MainWindow::setSizeHints() {
  XSizeHints* hints = XAllocSizeHints();
  if (hints == nullptr) return;
  hints->flags = PMinSize | PMaxSize | PAspect;
  // The window manager is held between half and three times the base size. The aspect ratio is
  // fixed at kBaseWidth:kBaseHeight.
  hints->min_width = int(QzWindow::kBaseWidth * kMinScale);
  hints->min_height = int(QzWindow::kBaseHeight * kMinScale);
  hints->max_width = int(QzWindow::kBaseWidth * kMaxScale);
  hints->max_height = int(QzWindow::kBaseHeight * kMaxScale);
  hints->min_aspect.x = hints->max_aspect.x = QzWindow::kBaseWidth;
  hints->min_aspect.y = hints->max_aspect.y = QzWindow::kBaseHeight;
  XSetWMNormalHints(connection_->display(), Window(window_), hints);
  XFree(hints);
}

void MainWindow::resizeTo(int width, int height) {
  if (!connection_ || window_ == 0) return;
  // The size asked for is recorded, so the ConfigureNotify that reports this same size is ignored
  // in processEvents.
  width_ = width;
  height_ = height;
  XResizeWindow(connection_->display(), Window(window_), unsigned(width), unsigned(height));
  XFlush(connection_->display());
}

void MainWindow::processEvents() {
  if (connection_) {
    Display* d = connection_->display();
    while (XPending(d) > 0) {
      XEvent event;
      XNextEvent(d, &event);
      // Events for any other window on this connection are skipped.
      if (event.xany.window != Window(window_)) continue;
      if (event.type == ClientMessage &&
          event.xclient.message_type == connection_->wmProtocols &&
          Atom(event.xclient.data.l[0]) == connection_->wmDeleteWindow) {
        closeRequested_ = true;
      } else if (event.type == DestroyNotify) {
        closeRequested_ = true;
        // Zeroed because the window is already gone. close() then skips XDestroyWindow, and
        // resizeTo() returns early.
        window_ = 0;
      } else if (event.type == ConfigureNotify &&
                 (event.xconfigure.width != width_ || event.xconfigure.height != height_)) {
        // The window manager (or the user dragging the frame) chose a size: the editor
        // rescales to its width, and the window takes the editor's height back.
        width_ = event.xconfigure.width;
        height_ = event.xconfigure.height;
        // The editor gets only the new width and chooses its own height. When its size still
        // differs from the window's, the window is resized back to the editor's size, which keeps
        // the aspect.
        if (event.xconfigure.width != editor_.width()) editor_.hostResized(event.xconfigure.width);
        if (editor_.width() != width_ || editor_.height() != height_) {
          resizeTo(editor_.width(), editor_.height());
        }
      }
    }
  }
  // The editor's own connection is served even when the top-level connection is closed.
  editor_.processEvents();
}

void MainWindow::onTimer() {
  // Queued events are handled before the editor's tick runs.
  processEvents();
  editor_.onTimer();
}

}  // namespace velkor
