// Dialog windows transient for the host's window.
#include "editor/x11/x11_dialog_window.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <algorithm>

#include "editor/x11/x11_connection.h"
#include "editor/x11/x11_surface.h"

namespace velkor {

// Clamps the requested centre so the whole window stays on the screen, creates the surface as a
// child of the root window, marks it as a fixed-size dialog with a UTF-8 title and a close
// protocol, makes it transient when transientFor is nonzero, then maps it raised.
bool createDialogWindow(X11Connection& connection, X11Surface& surface, Window transientFor,
                        int centreX, int centreY, int width, int height,
                        const std::string& title, long eventMask) {
  Display* d = connection.display();
  const int screen = DefaultScreen(d);
  // On a 1920-wide screen, width 400 and centreX 1900 give 1700, clamped to 1520; a dialog wider
  // than the screen gets the range 0…0, so the max keeps clamp's bounds ordered and x becomes 0.
  const int x = std::clamp(centreX - width / 2, 0, std::max(0, DisplayWidth(d, screen) - width));
  const int y = std::clamp(centreY - height / 2, 0, std::max(0, DisplayHeight(d, screen) - height));
  if (!surface.create(RootWindow(d, screen), x, y, width, height, eventMask, false)) return false;
  const Window w = surface.window();
  XSizeHints* hints = XAllocSizeHints();
  if (hints) {
    // Equal minimum and maximum sizes ask the window manager not to resize it; USPosition asks it
    // to keep x and y.
    hints->flags = PPosition | USPosition | PMinSize | PMaxSize;
    hints->x = x;
    hints->y = y;
    hints->min_width = hints->max_width = width;
    hints->min_height = hints->max_height = height;
    XSetWMNormalHints(d, w, hints);
    XFree(hints);
  }
  XStoreName(d, w, title.c_str());
  XChangeProperty(d, w, connection.netWmName, connection.utf8String, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(title.data()), int(title.size()));
  XChangeProperty(d, w, connection.netWmWindowType, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&connection.netWmWindowTypeDialog), 1);
  Atom protocols[] = {connection.wmDeleteWindow};
  // With WM_DELETE_WINDOW registered, the close button arrives as a ClientMessage that
  // isCloseRequest recognises.
  XSetWMProtocols(d, w, protocols, 1);
  if (transientFor) XSetTransientForHint(d, w, transientFor);
  XMapRaised(d, w);
  XFlush(d);
  return true;
}

// Only a WM_PROTOCOLS message to this very window whose first data word is WM_DELETE_WINDOW
// counts.
bool isCloseRequest(const X11Connection& connection, const XEvent& event, Window window) {
  return event.type == ClientMessage && event.xclient.window == window &&
         event.xclient.message_type == connection.wmProtocols &&
         Atom(event.xclient.data.l[0]) == connection.wmDeleteWindow;
}

}  // namespace velkor
