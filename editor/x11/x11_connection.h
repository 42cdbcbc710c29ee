// One editor's own X connection. Each open editor talks to the server through its own Display,
// used only on the host's UI thread, so nothing the host does with its own connection can
// interleave with ours. X errors on our connections (a parent window the host destroyed
// first, a shared-memory attach the server refuses) are recorded, never fatal; errors on
// anybody else's connection go on to the handler that was installed before ours.
#pragma once

#include <X11/Xlib.h>

namespace velkor {

class X11Connection {
 public:
  // UI thread. Opens the display named by DISPLAY; valid() tells whether that worked.
  X11Connection();
  ~X11Connection();
  X11Connection(const X11Connection&) = delete;
  X11Connection& operator=(const X11Connection&) = delete;

  bool valid() const { return display_ != nullptr; }
  Display* display() const { return display_; }
  int fd() const;

  // Runs XSync and reports whether any X error arrived on this connection since the last
  // call (the flag is cleared).
  bool syncAndTakeError();

  // Interned atoms this host uses.
  Atom xembedInfo = None;
  Atom xembed = None;
  Atom wmProtocols = None;
  Atom wmDeleteWindow = None;
  Atom netWmName = None;
  Atom netWmWindowType = None;
  Atom netWmWindowTypeDialog = None;
  Atom utf8String = None;

 private:
  Display* display_ = nullptr;
};

}  // namespace velkor
