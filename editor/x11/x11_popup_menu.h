// Popup menus drawn by us: override-redirect windows on the editor's own connection, painted
// with the editor's canvas and fonts, with submenus, check marks, greyed items and separators.
// The menu runs modally (the editor asks for the chosen id as an answer), holding the pointer
// and keyboard grab until an item is chosen or the menu is dismissed. UI thread only.
#pragma once

#include <X11/Xlib.h>

#include <functional>
#include <memory>
#include <vector>

#include "editor/canvas.h"
#include "editor/menu_item.h"

namespace velkor {

class X11Connection;
class X11Surface;

// Layout of one menu level in logical units.
struct MenuLayout {
  float width = 0;
  float height = 0;
  std::vector<float> itemTop;  // top of each item
  std::vector<float> itemHeight;
};

// Measures a menu at a scale (the fonts' advances depend on the atlas the scale picks).
MenuLayout layoutMenu(const std::vector<MenuItem>& menu, float scale);
// The index of the item at logical y (scroll already applied), −1 for none or a separator.
int menuItemAt(const std::vector<MenuItem>& menu, const MenuLayout& layout, float y);
// Draws one level into canvas (resized to the visible part); hover −1 for none.
void drawMenu(Canvas& canvas, const std::vector<MenuItem>& menu, const MenuLayout& layout,
              float scale, int hover, float scroll, float visibleHeight);

class X11PopupMenu {
 public:
  // otherEvent receives every event for windows that are not the menu's; returning false
  // dismisses the menu (the editor's window went away).
  X11PopupMenu(X11Connection& connection, float scale,
               std::function<bool(XEvent&)> otherEvent);
  ~X11PopupMenu();

  // Shows menu with its top-left corner at root coordinates and returns the chosen id, or 0.
  int run(const std::vector<MenuItem>& menu, int rootX, int rootY);

 private:
  struct Level;
  void openLevel(const std::vector<MenuItem>* items, int rootX, int rootY, int parentLeft);
  void closeLevelsFrom(size_t index);
  void redraw(Level& level);
  int levelAt(int rootX, int rootY) const;
  int hoverItem(Level& level, int rootY) const;
  void setHover(size_t levelIndex, int item);
  bool grab();
  // The id for a release or Return on the hovered item of a level; 0 when nothing is chosen.
  int choose(size_t levelIndex);

  X11Connection& connection_;
  float scale_;
  std::function<bool(XEvent&)> otherEvent_;
  std::vector<std::unique_ptr<Level>> levels_;
  int screenWidth_ = 0, screenHeight_ = 0;
};

}  // namespace velkor
