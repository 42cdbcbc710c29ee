// The X11 window host of the editor: window, blit, event mapping, timer work and services.
#include "editor/x11/qz_window.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "editor/controls.h"
#include "editor/x11/wav_chooser.h"
#include "editor/x11/x11_connection.h"
#include "editor/x11/x11_popup_menu.h"
#include "editor/x11/x11_surface.h"
#include "editor/x11/x11_warning_box.h"
#include "engine/qz_engine.h"
#include "library/options.h"
#include "library/platform/file_io.h"
#include "library/platform/user_folder.h"

namespace velkor {

namespace {

constexpr float kMinScale = 0.5f, kMaxScale = 3.0f;
// Two left presses this close in time and space make a double click.
constexpr unsigned long kDoubleClickMs = 500;
constexpr int kDoubleClickSlop = 4;
constexpr long kEditorEventMask = ExposureMask | ButtonPressMask | ButtonReleaseMask |
                                  PointerMotionMask | KeyPressMask | KeyReleaseMask |
                                  FocusChangeMask | StructureNotifyMask | LeaveWindowMask;
// XEmbed: protocol version 0, flags XEMBED_MAPPED.
constexpr long kXEmbedInfo[2] = {0, 1};

// The folder the last chosen WAV came from; the next chooser opens there.
std::string& lastWavFolder() {
  static std::string folder;
  return folder;
}

std::string startFolderForChooser() {
  if (!lastWavFolder().empty()) return lastWavFolder();
  const char* home = std::getenv("HOME");
  return home && *home == '/' ? std::string(home) : std::string("/");
}

}  // namespace

QzWindow::QzWindow(QzEngine& e) : engine(e), ui(e, *this) { syncScale(); }

QzWindow::~QzWindow() { close(); }

int QzWindow::deviceSize(int base, float scale) {
  return static_cast<int>(std::lround(static_cast<double>(base) * scale));  // as Canvas::resize
}
int QzWindow::width() const { return deviceSize(kBaseWidth, currentScale); }
int QzWindow::height() const { return deviceSize(kBaseHeight, currentScale); }

bool QzWindow::isOpen() const { return surface_ && surface_->window() != 0 && !windowGone_; }
int QzWindow::fd() const { return connection_ ? connection_->fd() : -1; }
unsigned long QzWindow::windowId() const { return surface_ ? surface_->window() : 0; }
unsigned long QzWindow::warningWindowId() const {
  return warningBox_ && warningBox_->isOpen() ? warningBox_->window() : 0;
}
unsigned long QzWindow::chooserWindowId() const { return chooser_ ? chooser_->window() : 0; }
bool QzWindow::usesSharedMemory() const { return surface_ && surface_->usesSharedMemory(); }

void QzWindow::syncScale() {
  float s = Options::instance().scale.load();
  if (!(s >= kMinScale && s <= kMaxScale)) s = 1.0f;
  s = std::clamp(s * contentScale_, kMinScale, kMaxScale);
  currentScale = s;
  if (std::fabs(canvas.scale - s) > 0.0001f || canvas.baseWidth != kBaseWidth) {
    canvas.resize(kBaseWidth, kBaseHeight, s);
    damage_.invalidate();
  }
}

void QzWindow::applyScale(float newScale) {
  // The options keep the user's own scale; a host's content scale multiplies it.
  Options::instance().scale = std::clamp(newScale, kMinScale, kMaxScale) / contentScale_;
  syncScale();
}

bool QzWindow::open(unsigned long parent) {
  close();
  syncScale();
  connection_ = std::make_unique<X11Connection>();
  if (!connection_->valid()) {
    connection_.reset();
    return false;
  }
  surface_ = std::make_unique<X11Surface>(*connection_);
  if (!surface_->create(Window(parent), 0, 0, width(), height(), kEditorEventMask, false)) {
    surface_.reset();
    connection_.reset();
    return false;
  }
  Display* d = connection_->display();
  const Window w = surface_->window();
  parent_ = parent;
  windowWidth_ = width();
  windowHeight_ = height();
  XChangeProperty(d, w, connection_->xembedInfo, connection_->xembedInfo, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(kXEmbedInfo), 2);
  XStoreName(d, w, "Velkor");
  XMapWindow(d, w);
  damage_.invalidate();  // a new window shows nothing yet
  paintNow();
  return true;
}

void QzWindow::close() {
  // A gesture still in progress ends here, so that every begin-edit gets its end-edit and a
  // note held on the keyboard strip is released.
  if (ui.dragging) ui.onMouseUp();
  captured = false;
  if (ui.heldNote >= 0) {
    engine.postUiMidi(0x80, uint8_t(ui.heldNote), 0);
    ui.heldNote = -1;
  }
  chooser_.reset();
  chooserRow_ = -1;
  warningBox_.reset();
  pendingWarnings_.clear();
  surface_.reset();
  connection_.reset();
  parent_ = 0;
  windowGone_ = false;
  holdsFocus_ = false;
  inMenu_ = false;
  repaintPending_ = exposePending_ = false;
}

void QzWindow::paintNow() {
  repaintPending_ = exposePending_ = false;
  if (!isOpen()) return;
  lastPaint_ = std::chrono::steady_clock::now();
  if (paintWholeFrame || windowWidth_ != canvas.pixelWidth || windowHeight_ != canvas.pixelHeight) {
    ui.paint(canvas);
    damage_.invalidate();
    blit();
    ++repaints_;
    return;
  }
  // Only what changed is drawn and sent; nothing at all when the picture is the same.
  changed_.clear();
  paintChanged(ui, canvas, damage_, changed_);
  if (changed_.empty()) return;
  surface_->putRects(canvas.pixels.data(), canvas.pixelWidth, canvas.pixelHeight, changed_);
  ++repaints_;
}

void QzWindow::blit() {
  if (!isOpen()) return;
  surface_->put(canvas.pixels.data(), canvas.pixelWidth, canvas.pixelHeight, windowWidth_,
                windowHeight_);
}

void QzWindow::resizeWindow(int w, int h) {
  if (!isOpen()) return;
  XResizeWindow(connection_->display(), surface_->window(), unsigned(std::max(w, 1)),
                unsigned(std::max(h, 1)));
  windowWidth_ = w;
  windowHeight_ = h;
}

namespace {

// The screen's work area (the window manager's _NET_WORKAREA for the current desktop, else the
// whole screen) as x, y, width, height.
void workArea(Display* d, long area[4]) {
  area[0] = area[1] = 0;
  area[2] = DisplayWidth(d, DefaultScreen(d));
  area[3] = DisplayHeight(d, DefaultScreen(d));
  const Window root = DefaultRootWindow(d);
  auto cardinals = [&](const char* name, long count, std::vector<long>& out) {
    out.clear();
    const Atom atom = XInternAtom(d, name, True);
    if (atom == None) return;
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, root, atom, 0, count, False, XA_CARDINAL, &type, &format, &items,
                           &after, &data) == Success && data && format == 32)
      out.assign(reinterpret_cast<long*>(data), reinterpret_cast<long*>(data) + items);
    if (data) XFree(data);
  };
  std::vector<long> desktop, areas;
  cardinals("_NET_CURRENT_DESKTOP", 1, desktop);
  cardinals("_NET_WORKAREA", 4 * 64, areas);
  const size_t index = desktop.empty() || desktop[0] < 0 ? 0 : size_t(desktop[0]);
  if (areas.size() < 4 * (index + 1) || areas[4 * index + 2] <= 0 || areas[4 * index + 3] <= 0) return;
  std::copy_n(areas.begin() + long(4 * index), 4, area);
}

}  // namespace

float QzWindow::screenScaleLimit() const {
  if (!isOpen()) return kMaxScale;
  Display* d = connection_->display();
  long area[4];
  workArea(d, area);
  // Room from where the window sits to the area's far edges keeps the grip on the screen; a
  // window placed late in the area may keep its size but not grow past the area.
  Window child = 0;
  int x = 0, y = 0;
  XTranslateCoordinates(d, surface_->window(), DefaultRootWindow(d), 0, 0, &x, &y, &child);
  const long right = area[0] + area[2], bottom = area[1] + area[3];
  const long roomW = right - std::clamp<long>(x, area[0], right);
  const long roomH = bottom - std::clamp<long>(y, area[1], bottom);
  const float areaLimit = std::min(float(area[2]) / kBaseWidth, float(area[3]) / kBaseHeight);
  const float roomLimit = std::min(float(roomW) / kBaseWidth, float(roomH) / kBaseHeight);
  return std::max({roomLimit, std::min(currentScale, areaLimit), kMinScale});
}

void QzWindow::hostResized(int newWidth) {
  applyScale(float(newWidth) / kBaseWidth);
  resizeWindow(width(), height());
  paintNow();
}

void QzWindow::requestResize(int newWidth, int newHeight) {
  (void)newHeight;
  applyScale(std::min(float(newWidth) / kBaseWidth, screenScaleLimit()));
  const int w = width(), h = height();
  if (resizeCallback) resizeCallback(w, h);
  resizeWindow(w, h);
  repaintPending_ = true;
}

void QzWindow::setContentScale(float factor) {
  if (!(factor >= 0.25f && factor <= 8.0f)) return;
  if (std::fabs(factor - contentScale_) < 0.0001f) return;
  // The user's own scale in the options stays as it is; only the product changes.
  contentScale_ = factor;
  syncScale();
  if (!isOpen()) return;
  if (resizeCallback) resizeCallback(width(), height());
  resizeWindow(width(), height());
  paintNow();
}

bool QzWindow::hostKey(int character, int virtualKey, int modifiers) {
  const int shift = (modifiers & 1) != 0 ? 1 : 0;
  const bool control = (modifiers & (4 | 8)) != 0;
  if (!ui.textEntryActive()) {
    // Undo and redo keys the host passes on; every other key stays the host's.
    if (!control || !ui.onShortcut(character, shift | 2)) return false;
    paintNow();
    return true;
  }
  if (virtualKey == 4 || virtualKey == 19) ui.onKey(kKeyEnter);
  else if (virtualKey == 6) ui.onKey(kKeyEscape);
  else if (virtualKey == 1) ui.onKey(kKeyBackspace);
  else if (virtualKey == 22) ui.onKey(kKeyDelete);
  else if (virtualKey == 9) ui.onKey(kKeyEnd, shift);
  else if (virtualKey == 10) ui.onKey(kKeyHome, shift);
  else if (virtualKey == 11) ui.onKey(kKeyLeft, shift);
  else if (virtualKey == 13) ui.onKey(kKeyRight, shift);
  else if (virtualKey == 12) ui.onKey(kKeyUp);
  else if (virtualKey == 14) ui.onKey(kKeyDown);
  else if (virtualKey == 15) ui.onKey(kKeyPageUp);
  else if (virtualKey == 16) ui.onKey(kKeyPageDown);
  else if (control && (character == 'a' || character == 'A')) ui.onKey(kKeySelectAll);
  else if (character >= 32 && character <= 126) ui.onChar(character);
  syncKeyboardFocus();
  paintNow();
  return true;
}

bool QzWindow::holdsKeyboard() { return ui.textEntryActive(); }

int QzWindow::modifiersOf(unsigned int state) const {
  return ((state & ShiftMask) ? 1 : 0) | ((state & ControlMask) ? 2 : 0) |
         ((state & Mod1Mask) ? 4 : 0);
}

void QzWindow::processEvents() {
  if (!connection_) return;
  Display* d = connection_->display();
  while (connection_ && XPending(d)) {
    XEvent event;
    XNextEvent(d, &event);
    dispatch(event);
  }
  if (!connection_) return;
  syncKeyboardFocus();
  pollWarnings();
  // Repaints keep to the timer's pace: input between two ticks (a drag's motion) is drawn
  // once, at the next tick, unless the last repaint is a whole period ago. A host that calls
  // the timer more often (some VST2 hosts' idle) gets no more than about 40 repaints a second.
  const auto sinceLast = std::chrono::steady_clock::now() - lastPaint_;
  const bool due = sinceLast >= std::chrono::milliseconds(timerTick_ ? kTimerMs * 3 / 4 : kTimerMs);
  if (repaintPending_ && due) paintNow();
  else if (exposePending_) {
    exposePending_ = false;
    blit();
  }
  XFlush(d);
}

void QzWindow::onTimer() {
  if (!connection_) return;
  pollWavChooser();
  engine.collectRetiredPrograms();
  if (ui.needsRepaint()) repaintPending_ = true;
  timerTick_ = true;
  processEvents();
  timerTick_ = false;
}

void QzWindow::dispatch(XEvent& event) {
  if (warningBox_ && warningBox_->handleEvent(event)) return;
  if (chooser_ && chooser_->handleEvent(event)) return;
  if (!surface_ || event.xany.window != surface_->window()) return;
  Display* d = connection_->display();
  const Window w = surface_->window();
  switch (event.type) {
    case Expose:
      exposePending_ = true;
      break;
    case ConfigureNotify:
      if (event.xconfigure.width != windowWidth_ || event.xconfigure.height != windowHeight_) {
        windowWidth_ = event.xconfigure.width;
        windowHeight_ = event.xconfigure.height;
        exposePending_ = true;
      }
      break;
    case DestroyNotify:
      // The host destroyed its window (and ours with it) before closing the editor.
      windowGone_ = true;
      break;
    case MotionNotify: {
      // Only the newest position of a burst of motion matters.
      XEvent next;
      while (XCheckTypedWindowEvent(d, w, MotionNotify, &next)) event = next;
      ui.onMouseMove(float(event.xmotion.x) / currentScale, float(event.xmotion.y) / currentScale,
                     modifiersOf(event.xmotion.state));
      if (ui.needsRepaint()) repaintPending_ = true;
      break;
    }
    case ButtonPress: {
      const float x = float(event.xbutton.x) / currentScale;
      const float y = float(event.xbutton.y) / currentScale;
      const int mods = modifiersOf(event.xbutton.state);
      switch (event.xbutton.button) {
        case Button1: {
          const bool twice = !lastPressWasDouble_ &&
                             event.xbutton.time - lastPressTime_ < kDoubleClickMs &&
                             std::abs(event.xbutton.x - lastPressX_) <= kDoubleClickSlop &&
                             std::abs(event.xbutton.y - lastPressY_) <= kDoubleClickSlop;
          lastPressTime_ = event.xbutton.time;
          lastPressX_ = event.xbutton.x;
          lastPressY_ = event.xbutton.y;
          lastPressWasDouble_ = twice;
          captured = true;
          menuShown_ = false;
          ui.onMouseDown(x, y, 1, mods, twice);
          if (menuShown_ && captured && connection_) {
            // The menu took the pointer; its release went to the menu, so the press ends here
            // unless the button is still held.
            Window root, child;
            int rx, ry, wx, wy;
            unsigned int mask = 0;
            XQueryPointer(d, w, &root, &child, &rx, &ry, &wx, &wy, &mask);
            if (!(mask & Button1Mask)) endCapture();
          }
          break;
        }
        case Button3:
          ui.onMouseDown(x, y, 2, mods, false);
          break;
        case Button4:
        case Button5:
          ui.onWheel(x, y, event.xbutton.button == Button4 ? 1.0f : -1.0f, mods);
          break;
        default:
          return;
      }
      if (!ui.textEntryActive()) handFocusToParent();
      repaintPending_ = true;
      break;
    }
    case ButtonRelease:
      if (event.xbutton.button == Button1 && captured) {
        endCapture();
        repaintPending_ = true;
      }
      break;
    case LeaveNotify:
      // Another client grabbed the pointer: the gesture ends as if the button was released.
      if (event.xcrossing.mode == NotifyGrab && captured) {
        endCapture();
        repaintPending_ = true;
      }
      break;
    case KeyPress:
    case KeyRelease:
      handleKey(event, event.type == KeyPress);
      break;
    case FocusIn:
      if ((event.xfocus.mode == NotifyNormal || event.xfocus.mode == NotifyWhileGrabbed) &&
          !ui.textEntryActive())
        handFocusToParent();
      break;
    default:
      break;
  }
}

void QzWindow::handleKey(XEvent& event, bool press) {
  Display* d = connection_->display();
  if (ui.textEntryActive()) {
    if (!press) return;
    char text[16];
    KeySym sym = 0;
    const int n = XLookupString(&event.xkey, text, sizeof text, &sym, nullptr);
    const int shift = (event.xkey.state & ShiftMask) != 0 ? 1 : 0;
    if (sym == XK_Return || sym == XK_KP_Enter) ui.onKey(kKeyEnter);
    else if (sym == XK_Escape) ui.onKey(kKeyEscape);
    else if (sym == XK_BackSpace) ui.onKey(kKeyBackspace);
    else if (sym == XK_Delete || sym == XK_KP_Delete) ui.onKey(kKeyDelete);
    else if (sym == XK_Left || sym == XK_KP_Left) ui.onKey(kKeyLeft, shift);
    else if (sym == XK_Right || sym == XK_KP_Right) ui.onKey(kKeyRight, shift);
    else if (sym == XK_Home || sym == XK_KP_Home) ui.onKey(kKeyHome, shift);
    else if (sym == XK_End || sym == XK_KP_End) ui.onKey(kKeyEnd, shift);
    else if (sym == XK_Up || sym == XK_KP_Up) ui.onKey(kKeyUp);
    else if (sym == XK_Down || sym == XK_KP_Down) ui.onKey(kKeyDown);
    else if (sym == XK_Page_Up || sym == XK_KP_Page_Up) ui.onKey(kKeyPageUp);
    else if (sym == XK_Page_Down || sym == XK_KP_Page_Down) ui.onKey(kKeyPageDown);
    else if ((event.xkey.state & ControlMask) != 0 && (sym == XK_a || sym == XK_A))
      ui.onKey(kKeySelectAll);
    else
      for (int i = 0; i < n; ++i)
        if (text[i] >= 32 && text[i] <= 126) ui.onChar(text[i]);
    repaintPending_ = true;
    return;
  }
  if ((event.xkey.state & ControlMask) != 0) {
    // Undo and redo are the editor's own keys while it has the focus.
    const KeySym sym = XLookupKeysym(&event.xkey, 0);
    const int character = sym == XK_z ? 'z' : sym == XK_y ? 'y' : 0;
    if (character != 0) {
      if (press) ui.onShortcut(character, modifiersOf(event.xkey.state));
      repaintPending_ = true;
      return;
    }
  }
  // Keys belong to the plug-in host: give it the focus back and hand it this key. A key that
  // was itself sent (send_event) came from a host that forwards keys to its embedded window,
  // as a GTK socket does: sending it back would start it circling between the two windows.
  handFocusToParent();
  if (!parent_ || event.xkey.send_event) return;
  XEvent copy = event;
  copy.xkey.window = Window(parent_);
  copy.xkey.subwindow = None;
  XSendEvent(d, Window(parent_), True, press ? KeyPressMask : KeyReleaseMask, &copy);
}

void QzWindow::handFocusToParent() {
  if (!isOpen() || !parent_) return;
  Display* d = connection_->display();
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(d, &focus, &revert);
  if (focus == surface_->window()) XSetInputFocus(d, Window(parent_), RevertToParent, CurrentTime);
}

void QzWindow::syncKeyboardFocus() {
  // While text entry is active typed keys must reach this window even when the host does not
  // forward them; afterwards the host gets the keyboard back.
  static_assert(sizeof(Window) == sizeof(unsigned long));
  if (!isOpen()) return;
  const bool want = ui.textEntryActive();
  if (want == holdsFocus_) return;
  holdsFocus_ = want;
  if (want) XSetInputFocus(connection_->display(), surface_->window(), RevertToParent, CurrentTime);
  else handFocusToParent();
}

void QzWindow::endCapture() {
  captured = false;
  ui.onMouseUp();
}

bool QzWindow::handleMenuTimeEvent(XEvent& event) {
  // While a menu runs the editor is inside one of its input calls: only keep the picture on
  // the screen and notice a window that went away; input waits for the menu.
  if (warningBox_ && warningBox_->handleEvent(event)) return true;
  if (chooser_ && chooser_->handleEvent(event)) return true;
  if (!surface_ || event.xany.window != surface_->window()) return true;
  switch (event.type) {
    case Expose:
      if (event.xexpose.count == 0) blit();
      break;
    case ConfigureNotify:
      windowWidth_ = event.xconfigure.width;
      windowHeight_ = event.xconfigure.height;
      break;
    case DestroyNotify:
      windowGone_ = true;
      return false;
    default:
      break;
  }
  return true;
}

int QzWindow::popupMenu(const std::vector<MenuItem>& menu, float x, float y) {
  if (!isOpen() || inMenu_) return 0;
  Display* d = connection_->display();
  Window child = 0;
  int rootX = 0, rootY = 0;
  XTranslateCoordinates(d, surface_->window(), DefaultRootWindow(d), int(x * currentScale),
                        int(y * currentScale), &rootX, &rootY, &child);
  menuShown_ = true;
  inMenu_ = true;
  X11PopupMenu popup(*connection_, currentScale, [this](XEvent& e) { return handleMenuTimeEvent(e); });
  const int result = popup.run(menu, rootX, rootY);
  inMenu_ = false;
  repaintPending_ = true;
  return result;
}

unsigned long QzWindow::topLevelOfParent() const {
  if (!connection_ || !parent_) return 0;
  Display* d = connection_->display();
  Window current = Window(parent_);
  for (int depth = 0; depth < 64; ++depth) {
    Window root = 0, up = 0, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(d, current, &root, &up, &children, &count)) return 0;
    if (children) XFree(children);
    if (up == root || up == 0) return current;
    current = up;
  }
  return current;
}

bool QzWindow::chooseWavFile(std::string& path) {
  if (deliveringPick_) {
    path = pickedPath_;
    return true;
  }
  if (!isOpen()) return false;
  Display* d = connection_->display();
  if (chooser_) {
    if (chooser_->window()) XRaiseWindow(d, chooser_->window());
    return false;
  }
  // The pick arrives later, from the timer; it then goes to the list field whose menu asked.
  chooserRow_ = -1;
  chooserTuning_ = 0;
  for (auto it = ui.regions.rbegin(); it != ui.regions.rend(); ++it) {
    if (!it->contains(ui.mouseX, ui.mouseY)) continue;
    if (it->kind == kRegionListField) chooserRow_ = it->id;
    break;
  }
  const Window owner = Window(topLevelOfParent());
  const std::string folder = startFolderForChooser();
  for (const std::string& program : externalChoosers) {
    chooser_ = startProcessChooser(program, owner, folder);
    if (chooser_) return false;
  }
  Window child = 0;
  int cx = 0, cy = 0;
  XTranslateCoordinates(d, surface_->window(), DefaultRootWindow(d), windowWidth_ / 2,
                        windowHeight_ / 2, &cx, &cy, &child);
  chooser_ = startDrawnChooser(*connection_, owner, cx, cy, currentScale, folder);
  return false;
}

bool QzWindow::chooseTuningFile(bool mapping, std::string& path) {
  if (deliveringPick_) {
    path = pickedPath_;
    return true;
  }
  if (!isOpen()) return false;
  Display* d = connection_->display();
  if (chooser_) {
    if (chooser_->window()) XRaiseWindow(d, chooser_->window());
    return false;
  }
  // As for a WAV: the pick arrives from the timer and goes back through the Options action.
  chooserRow_ = -1;
  chooserTuning_ = mapping ? 2 : 1;
  const ChooserFiles& files = mapping ? kMappingFiles : kScaleFiles;
  const Window owner = Window(topLevelOfParent());
  const std::string folder = startFolderForChooser();
  for (const std::string& program : externalChoosers) {
    chooser_ = startProcessChooser(program, owner, folder, files);
    if (chooser_) return false;
  }
  Window child = 0;
  int cx = 0, cy = 0;
  XTranslateCoordinates(d, surface_->window(), DefaultRootWindow(d), windowWidth_ / 2,
                        windowHeight_ / 2, &cx, &cy, &child);
  chooser_ = startDrawnChooser(*connection_, owner, cx, cy, currentScale, folder, files);
  if (!chooser_) chooserTuning_ = 0;
  return false;
}

void QzWindow::pollWavChooser() {
  if (!chooser_) return;
  chooser_->poll();
  const WavChooser::State status = chooser_->state();
  if (status == WavChooser::State::Running) return;
  const std::string path = chooser_->path();
  chooser_.reset();
  const int row = chooserRow_;
  const int tuning = chooserTuning_;
  chooserRow_ = -1;
  chooserTuning_ = 0;
  if (status != WavChooser::State::Picked) return;
  lastWavFolder() = parentFolder(path);
  if (tuning != 0) {
    deliveringPick_ = true;
    pickedPath_ = path;
    ui.loadTuningFile(tuning == 2);
    deliveringPick_ = false;
    pickedPath_.clear();
    ui.dirty = true;
    repaintPending_ = true;
    return;
  }
  if (row < 0) return;
  // Hand the file to the editor through its own menu action, which now gets the answer at once.
  deliveringPick_ = true;
  pickedPath_ = path;
  ui.applyValueMenuChoice(row, kMenuLoadWav);
  deliveringPick_ = false;
  pickedPath_.clear();
  ui.dirty = true;
  repaintPending_ = true;
}

void QzWindow::showWarning(const std::string& title, const std::string& text) {
  if (!isOpen()) return;
  pendingWarnings_.emplace_back(title, text);
  pollWarnings();
}

std::string QzWindow::userFolder() { return velkor::userFolder(); }

bool QzWindow::openUserFolder() { return velkor::openUserFolder(); }

bool QzWindow::readFile(const std::string& path, std::string& text) {
  return readWholeFile(path, text);
}

void QzWindow::pollWarnings() {
  if (warningBox_ && !warningBox_->isOpen()) warningBox_.reset();
  if (warningBox_ || pendingWarnings_.empty() || !isOpen()) return;
  Display* d = connection_->display();
  Window child = 0;
  int cx = 0, cy = 0;
  XTranslateCoordinates(d, surface_->window(), DefaultRootWindow(d), windowWidth_ / 2,
                        windowHeight_ / 2, &cx, &cy, &child);
  const auto [title, text] = pendingWarnings_.front();
  pendingWarnings_.pop_front();
  warningBox_ = std::make_unique<X11WarningBox>(*connection_, Window(topLevelOfParent()), cx, cy,
                                                currentScale, title, text);
}

}  // namespace velkor
