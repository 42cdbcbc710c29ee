// A window of ours that shows a pixel buffer: the visual it was made with and the image that
// carries 0xFFRRGGBB rows to the server — through shared memory (MIT-SHM) when the server is
// on this machine and offers it, else through XPutImage. On the usual 24/32-bit TrueColor
// visual with red in bits 16–23 the rows go out as they are; other channel layouts are
// converted on the way. UI thread only.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include <cstdint>
#include <vector>

#include "editor/canvas.h"

namespace velkor {

class X11Connection;

class X11Surface {
 public:
  explicit X11Surface(X11Connection& connection);
  ~X11Surface();
  X11Surface(const X11Surface&) = delete;
  X11Surface& operator=(const X11Surface&) = delete;

  // Creates the window as a child of parent (a top-level window when parent is the root),
  // with the given event mask; override-redirect for menus. False when the server refuses.
  bool create(Window parent, int x, int y, int width, int height, long eventMask,
              bool overrideRedirect);
  void destroy();
  Window window() const { return window_; }

  // Copies a width × height buffer (stride = width) onto the window at (0, 0): 1:1 when
  // destWidth × destHeight equals the buffer's size, otherwise stretched (bilinear) onto
  // destWidth × destHeight.
  void put(const uint32_t* pixels, int width, int height, int destWidth, int destHeight);
  // Copies only the given rectangles of a width × height buffer that has the window's size,
  // each to the same place on the window, and waits until the server has them.
  void putRects(const uint32_t* pixels, int width, int height, const std::vector<ClipRect>& rects);

  bool usesSharedMemory() const { return shmAttached_; }

 private:
  bool ensureImage(int width, int height);
  void releaseImage();
  void convertInto(uint32_t* dst, const uint32_t* src, int count) const;

  X11Connection& connection_;
  Window window_ = 0;
  Visual* visual_ = nullptr;
  int depth_ = 0;
  Colormap colormap_ = 0;
  bool ownColormap_ = false;
  GC gc_ = nullptr;
  bool directLayout_ = false;  // the visual takes 0x00RRGGBB in 32-bit little-endian words
  int redShift_ = 16, greenShift_ = 8, blueShift_ = 0;
  bool shmTried_ = false;
  bool shmUsable_ = false;
  bool shmAttached_ = false;
  XShmSegmentInfo shm_{};
  XImage* image_ = nullptr;
  int imageWidth_ = 0, imageHeight_ = 0;
  std::vector<uint32_t> scratch_;  // stretched or converted rows when no shared image is used
};

}  // namespace velkor
