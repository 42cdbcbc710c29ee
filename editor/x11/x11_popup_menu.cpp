// Layout, drawing and the modal loop of the drawn popup menus.
#include "editor/x11/x11_popup_menu.h"

#include <X11/keysym.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "editor/color.h"
#include "editor/text.h"
#include "editor/x11/x11_connection.h"
#include "editor/x11/x11_surface.h"

namespace velkor {

namespace {

// Sizes in logical pixels; toDevice and the canvas scale them.
constexpr float kItemHeight = 20;
constexpr float kSeparatorHeight = 7;
constexpr float kPadding = 4;
constexpr float kCheckColumn = 22;   // room for the check mark left of the text
constexpr float kArrowColumn = 26;   // room for the submenu arrow right of the text
constexpr float kMinWidth = 120;
constexpr Face kMenuFace = kFace11;
// A release within this time of opening belongs to the click that opened the menu.
constexpr auto kArmDelay = std::chrono::milliseconds(250);

// Rounds to the nearest device pixel: 20 at scale 1.5 is 30, 7 at 1.25 is 8.75, so 9.
int toDevice(float logical, float scale) { return int(std::lround(logical * scale)); }

}  // namespace

// Stacks items from the top padding: heights 20, 7, 20 give tops 4, 24, 31 and a height of 55.
// Text is measured on a canvas set to the menu's scale.
MenuLayout layoutMenu(const std::vector<MenuItem>& menu, float scale) {
  Canvas measure;
  measure.scale = scale;
  MenuLayout layout;
  float y = kPadding, widest = 0;
  for (const MenuItem& item : menu) {
    const float h = item.separator ? kSeparatorHeight : kItemHeight;
    layout.itemTop.push_back(y);
    layout.itemHeight.push_back(h);
    y += h;
    if (!item.separator) widest = std::max(widest, measureText(measure, item.text, kMenuFace));
  }
  layout.height = y + kPadding;
  // The widest text plus both columns, rounded up, at least 120: text 80.3 wide gives 129.
  layout.width = std::max(kMinWidth, std::ceil(widest + kCheckColumn + kArrowColumn));
  return layout;
}

// y is in layout coordinates with scroll already added; a separator or a point outside every item
// gives −1.
int menuItemAt(const std::vector<MenuItem>& menu, const MenuLayout& layout, float y) {
  for (size_t i = 0; i < menu.size(); ++i)
    if (y >= layout.itemTop[i] && y < layout.itemTop[i] + layout.itemHeight[i])
      return menu[i].separator ? -1 : int(i);
  return -1;
}

// The canvas is resized only when the menu's size or scale changed; items are clipped to the band
// between the paddings, and those wholly outside the visible height are skipped.
void drawMenu(Canvas& canvas, const std::vector<MenuItem>& menu, const MenuLayout& layout,
              float scale, int hover, float scroll, float visibleHeight) {
  const int baseW = int(std::ceil(layout.width)), baseH = int(std::ceil(visibleHeight));
  if (canvas.baseWidth != baseW || canvas.baseHeight != baseH || canvas.scale != scale)
    canvas.resize(baseW, baseH, scale);
  canvas.clear(kColorWindow);
  const float w = layout.width;
  canvas.pushClip(0, kPadding, w, visibleHeight - 2 * kPadding);
  for (size_t i = 0; i < menu.size(); ++i) {
    const MenuItem& item = menu[i];
    const float top = layout.itemTop[i] - scroll, h = layout.itemHeight[i];
    if (top + h < 0 || top > visibleHeight) continue;
    if (item.separator) {
      canvas.fillRect(6, top + 3, w - 12, 1, kColorOutline);
      continue;
    }
    const bool enabled = item.enabled;
    // Disabled items never show the hover highlight.
    if (int(i) == hover && enabled) canvas.fillRect(2, top, w - 4, h, kColorSelected);
    const float textY = top + (h - lineHeight(canvas, kMenuFace)) / 2;
    const Color textColor =
        enabled ? (int(i) == hover ? kColorLight : kColorBright) : kColorGreyedText;
    if (item.checked) {
      drawText(canvas, 11, textY, "\u2022", kMenuFace, enabled ? kColorAccent : kColorGreyedText,
               kAlignCenter);
    }
    drawText(canvas, kCheckColumn, textY, item.text, kMenuFace, textColor, kAlignLeft);
    if (!item.children.empty())
      drawText(canvas, w - 12, top + (h - lineHeight(canvas, kFace10)) / 2, "\u25B6", kFace10,
               enabled ? kColorGrey : kColorGreyedText, kAlignCenter);
  }
  canvas.popClip();
  // Scroll hints when the level is taller than the screen.
  if (scroll > 0) canvas.fillRect(0, 0, w, 2, kColorAccent);
  // The bottom hint shows while layout rows lie below the visible part; the 0.5 absorbs float
  // rounding.
  if (scroll + visibleHeight < layout.height - 0.5f)
    canvas.fillRect(0, visibleHeight - 2, w, 2, kColorAccent);
  // Border.
  canvas.fillRect(0, 0, w, 1, kColorOutline);
  canvas.fillRect(0, visibleHeight - 1, w, 1, kColorOutline);
  canvas.fillRect(0, 0, 1, visibleHeight, kColorOutline);
  canvas.fillRect(w - 1, 0, 1, visibleHeight, kColorOutline);
}

// One open level, the top menu or a submenu, with its own window placed at rootX and rootY in
// device pixels.
struct X11PopupMenu::Level {
  explicit Level(X11Connection& c) : surface(c) {}
  const std::vector<MenuItem>* items = nullptr;
  MenuLayout layout;
  X11Surface surface;
  Canvas canvas;
  int rootX = 0, rootY = 0, deviceWidth = 0, deviceHeight = 0;
  float visibleHeight = 0;
  float scroll = 0;
  int hover = -1;
  int openChild = -1;  // item whose submenu is the next level
};

// The screen size is read once; otherEvent gets events for windows that are not menu levels, and
// its false ends the menu.
X11PopupMenu::X11PopupMenu(X11Connection& connection, float scale,
                           std::function<bool(XEvent&)> otherEvent)
    : connection_(connection), scale_(scale), otherEvent_(std::move(otherEvent)) {
  Display* d = connection_.display();
  screenWidth_ = DisplayWidth(d, DefaultScreen(d));
  screenHeight_ = DisplayHeight(d, DefaultScreen(d));
}

X11PopupMenu::~X11PopupMenu() { closeLevelsFrom(0); }

void X11PopupMenu::openLevel(const std::vector<MenuItem>* items, int rootX, int rootY,
                             int parentLeft) {
  Display* d = connection_.display();
  auto level = std::make_unique<Level>(connection_);
  level->items = items;
  level->layout = layoutMenu(*items, scale_);
  // A level taller than the screen is cut to the screen's height and scrolls with the wheel.
  level->visibleHeight = std::min(level->layout.height, float(screenHeight_) / scale_);
  level->deviceWidth = toDevice(std::ceil(level->layout.width), scale_);
  level->deviceHeight = toDevice(std::ceil(level->visibleHeight), scale_);
  // Keep the level on the screen: a submenu that does not fit on the right opens to the left
  // of its parent; anything too low moves up.
  if (rootX + level->deviceWidth > screenWidth_)
    rootX = parentLeft >= 0 ? parentLeft - level->deviceWidth : screenWidth_ - level->deviceWidth;
  rootX = std::max(0, rootX);
  if (rootY + level->deviceHeight > screenHeight_) rootY = screenHeight_ - level->deviceHeight;
  rootY = std::max(0, rootY);
  level->rootX = rootX;
  level->rootY = rootY;
  const long mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                    KeyPressMask | StructureNotifyMask;
  // When the window cannot be made the level is not added; run checks levels_ for that.
  if (!level->surface.create(RootWindow(d, DefaultScreen(d)), rootX, rootY, level->deviceWidth,
                             level->deviceHeight, mask, true))
    return;
  XMapRaised(d, level->surface.window());
  levels_.push_back(std::move(level));
  redraw(*levels_.back());
}

// Drops every level from index on and clears the parent's openChild, so hovering the same item
// again reopens its submenu.
void X11PopupMenu::closeLevelsFrom(size_t index) {
  while (levels_.size() > index) levels_.pop_back();
  if (index > 0 && index - 1 < levels_.size()) levels_[index - 1]->openChild = -1;
}

void X11PopupMenu::redraw(Level& level) {
  drawMenu(level.canvas, *level.items, level.layout, scale_, level.hover, level.scroll,
           level.visibleHeight);
  // The canvas pixels are handed over together with the level's device size.
  level.surface.put(level.canvas.pixels.data(), level.canvas.pixelWidth,
                    level.canvas.pixelHeight, level.deviceWidth, level.deviceHeight);
}

// Searches from the deepest level so a submenu overlapping its parent wins.
int X11PopupMenu::levelAt(int rootX, int rootY) const {
  for (size_t i = levels_.size(); i-- > 0;) {
    const Level& l = *levels_[i];
    if (rootX >= l.rootX && rootX < l.rootX + l.deviceWidth && rootY >= l.rootY &&
        rootY < l.rootY + l.deviceHeight)
      return int(i);
  }
  return -1;
}

// The padding bands above and below the items give −1.
int X11PopupMenu::hoverItem(Level& level, int rootY) const {
  const float y = float(rootY - level.rootY) / scale_;
  if (y < kPadding || y >= level.visibleHeight - kPadding) return -1;
  return menuItemAt(*level.items, level.layout, y + level.scroll);
}

void X11PopupMenu::setHover(size_t levelIndex, int item) {
  Level& level = *levels_[levelIndex];
  // Redraws only when the hover changes.
  if (level.hover != item) {
    level.hover = item;
    redraw(level);
  }
  // Hovering an item with children opens its submenu; hovering anything else closes one.
  if (item >= 0 && level.openChild == item) return;
  closeLevelsFrom(levelIndex + 1);
  // Disabled items with children open nothing.
  if (item >= 0 && !(*level.items)[size_t(item)].children.empty() &&
      (*level.items)[size_t(item)].enabled) {
    level.openChild = item;
    // Lines the submenu's first item up with the hovered item: itemTop 44, no scroll, scale 1.5
    // gives rootY + 60.
    const int top = level.rootY + toDevice(level.layout.itemTop[size_t(item)] - level.scroll - kPadding, scale_);
    // The submenu overlaps its parent by 2 device pixels; rootX + 2 is where it ends if it must
    // flip to the left.
    openLevel(&(*level.items)[size_t(item)].children, level.rootX + level.deviceWidth - 2, top,
              level.rootX + 2);
  }
}

// 0 means no choice, so an item whose id is 0 cannot end the menu.
int X11PopupMenu::choose(size_t levelIndex) {
  const Level& level = *levels_[levelIndex];
  if (level.hover < 0) return 0;
  const MenuItem& item = (*level.items)[size_t(level.hover)];
  if (item.separator || !item.enabled || !item.children.empty()) return 0;
  return item.id;
}

// Up to 50 tries 4 ms apart; owner events keep presses and motion over the submenu windows
// reported to them. The keyboard grab's result is not checked.
bool X11PopupMenu::grab() {
  Display* d = connection_.display();
  const Window w = levels_.front()->surface.window();
  // The window must be viewable before it can be grabbed; the map takes a round trip or two.
  for (int attempt = 0; attempt < 50; ++attempt) {
    XSync(d, False);
    if (XGrabPointer(d, w, True, ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                     GrabModeAsync, GrabModeAsync, None, None, CurrentTime) == GrabSuccess) {
      XGrabKeyboard(d, w, True, GrabModeAsync, GrabModeAsync, CurrentTime);
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(4));
  }
  return false;
}

// Runs modally on this connection until a choice, Escape, a press outside every level, or
// otherEvent refusing an event; returns the chosen id or 0.
int X11PopupMenu::run(const std::vector<MenuItem>& menu, int rootX, int rootY) {
  Display* d = connection_.display();
  if (!d || menu.empty()) return 0;
  openLevel(&menu, rootX, rootY, -1);
  if (levels_.empty()) return 0;
  if (!grab()) {
    closeLevelsFrom(0);
    XSync(d, False);
    return 0;
  }
  const auto openedAt = std::chrono::steady_clock::now();
  bool armed = false;  // a release chooses only after the pointer moved, a press, or a moment
  int result = 0;
  bool done = false;
  while (!done) {
    // Waits at most 100 ms for the server instead of spinning, then checks again.
    if (!XPending(d)) {
      pollfd p{connection_.fd(), POLLIN, 0};
      poll(&p, 1, 100);
      if (!XPending(d)) continue;
    }
    XEvent event;
    XNextEvent(d, &event);
    int levelIndex = -1;
    for (size_t i = 0; i < levels_.size(); ++i)
      if (levels_[i]->surface.window() == event.xany.window) levelIndex = int(i);
    switch (event.type) {
      case Expose:
        if (levelIndex >= 0) {
          // Redraws once per batch of exposures, at the last one.
          if (event.xexpose.count == 0) redraw(*levels_[size_t(levelIndex)]);
        } else if (!otherEvent_(event)) {
          done = true;
        }
        break;
      case MotionNotify: {
        const int at = levelAt(event.xmotion.x_root, event.xmotion.y_root);
        // Motion arms the menu only after 60 ms, so jitter from the opening click does not.
        if (std::chrono::steady_clock::now() - openedAt > std::chrono::milliseconds(60)) armed = true;
        if (at >= 0) setHover(size_t(at), hoverItem(*levels_[size_t(at)], event.xmotion.y_root));
        break;
      }
      case ButtonPress: {
        const int at = levelAt(event.xbutton.x_root, event.xbutton.y_root);
        // The pointer grab delivers presses outside the menus here too, so any such press
        // dismisses it.
        if (at < 0) {
          done = true;  // a press anywhere else dismisses the menu
          break;
        }
        armed = true;
        // Wheel buttons scroll by three items, clamped: a 500-high layout in 300 visible allows at
        // most 200.
        if (event.xbutton.button == Button4 || event.xbutton.button == Button5) {
          Level& l = *levels_[size_t(at)];
          const float maxScroll = std::max(0.f, l.layout.height - l.visibleHeight);
          l.scroll = std::clamp(l.scroll + (event.xbutton.button == Button4 ? -3 : 3) * kItemHeight,
                                0.f, maxScroll);
          // Open submenus are closed, since their position followed the item before the scroll.
          closeLevelsFrom(size_t(at) + 1);
          l.hover = hoverItem(l, event.xbutton.y_root);
          redraw(l);
        }
        break;
      }
      case ButtonRelease: {
        if (event.xbutton.button != Button1 && event.xbutton.button != Button3) break;
        // An unarmed release within 250 ms is the release of the opening click; after that, a
        // release chooses even without motion.
        if (!armed && std::chrono::steady_clock::now() - openedAt < kArmDelay) break;
        const int at = levelAt(event.xbutton.x_root, event.xbutton.y_root);
        // A release outside every level, or on a separator, disabled or submenu item, leaves the
        // menu open.
        if (at < 0) break;
        setHover(size_t(at), hoverItem(*levels_[size_t(at)], event.xbutton.y_root));
        result = choose(size_t(at));
        if (result != 0) done = true;
        break;
      }
      case KeyPress: {
        // Index 0 looks up the unshifted keysym.
        const KeySym key = XLookupKeysym(&event.xkey, 0);
        // Keys act on the deepest level only.
        const size_t deepest = levels_.size() - 1;
        Level& l = *levels_[deepest];
        const auto& items = *l.items;
        // Walks cyclically past separators and disabled items: with A, separator, B and A hovered,
        // Down lands on B.
        auto step = [&](int dir) {
          int i = l.hover;
          for (size_t n = 0; n < items.size(); ++n) {
            i = (i + dir + int(items.size())) % int(items.size());
            if (i < 0) i = 0;
            if (!items[size_t(i)].separator && items[size_t(i)].enabled) break;
          }
          l.hover = i;
          redraw(l);
        };
        // Escape closes only the deepest submenu; at the top level it ends the menu with 0.
        if (key == XK_Escape) {
          if (deepest == 0) done = true;
          else closeLevelsFrom(deepest);
        } else if (key == XK_Down) {
          step(1);
        } else if (key == XK_Up) {
          step(-1);
        } else if (key == XK_Left && deepest > 0) {
          closeLevelsFrom(deepest);
        } else if ((key == XK_Right || key == XK_Return || key == XK_KP_Enter) && l.hover >= 0) {
          if (!items[size_t(l.hover)].children.empty()) {
            // Clearing hover first makes setHover see a change, redraw and open the submenu, which
            // becomes the deepest level and takes the keys.
            const int h = l.hover;
            l.hover = -1;
            setHover(deepest, h);
          } else if (key != XK_Right) {
            result = choose(deepest);
            done = result != 0;
          }
        }
        break;
      }
      default:
        // Events for other windows go to otherEvent; its false ends the menu.
        if (levelIndex < 0 && !otherEvent_(event)) done = true;
        break;
    }
  }
  XUngrabPointer(d, CurrentTime);
  XUngrabKeyboard(d, CurrentTime);
  closeLevelsFrom(0);
  // Waits until the server has taken the ungrabs and the closed windows before returning.
  XSync(d, False);
  return result;
}

}  // namespace velkor
