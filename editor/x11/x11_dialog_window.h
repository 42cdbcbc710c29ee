// A small top-level window of ours that belongs to the host's window: transient for it, typed
// as a dialog, with a title, a fixed size and the window manager's close button reported as
// WM_DELETE_WINDOW. The warning box and the drawn WAV chooser live in one. UI thread only.
#pragma once

#include <X11/Xlib.h>

#include <string>

namespace velkor {

class X11Connection;
class X11Surface;

// Creates and maps surface as such a dialog of width × height, centred on the screen point
// (centreX, centreY). False when the window cannot be made.
bool createDialogWindow(X11Connection& connection, X11Surface& surface, Window transientFor,
                        int centreX, int centreY, int width, int height,
                        const std::string& title, long eventMask);

// True when event asks to close window (the window manager's close button).
bool isCloseRequest(const X11Connection& connection, const XEvent& event, Window window);

}  // namespace velkor
