// Window creation and the blit of one surface.
#include "editor/x11/x11_surface.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <bit>
#include <cstring>

#include "editor/x11/x11_connection.h"

namespace velkor {

namespace {

// Bilinear stretch of a w × h buffer onto dw × dh, 16.16 fixed point, centres aligned.
void stretch(const uint32_t* src, int w, int h, uint32_t* dst, int dw, int dh) {
  // Each step is how far one destination pixel moves in the source, in 16.16 fixed point; for
  // example, w = 100 and dw = 200 give 32768, which is half a source pixel. The put method only
  // calls this with positive sizes, so there is no division by zero.
  const int64_t stepX = (int64_t(w) << 16) / dw, stepY = (int64_t(h) << 16) / dh;
  for (int y = 0; y < dh; ++y) {
    // This maps the centre of destination row y, (y + ½) · stepY, into source coordinates, less
    // half a source pixel so that the value falls between source pixel centres. With stepY =
    // 32768, y = 0 gives −16384, which is clamped to 0, and y = 1 gives 16384, which is row 0 with
    // weight 64.
    int64_t fy = ((int64_t(y) * 2 + 1) * stepY) / 2 - 32768;
    // The clamp keeps the edge rows inside the buffer; at row h − 1 both y0 and y1 are the last
    // row.
    fy = std::clamp<int64_t>(fy, 0, (int64_t(h - 1) << 16));
    const int y0 = int(fy >> 16), y1 = std::min(y0 + 1, h - 1);
    // The weights are cut to 8 bits so the products fit in 32 bits: top is at most 255 · 256, and
    // that times 256 stays below 2^24.
    const uint32_t wy = uint32_t(fy & 0xFFFF) >> 8;
    const uint32_t* r0 = src + size_t(y0) * w;
    const uint32_t* r1 = src + size_t(y1) * w;
    uint32_t* out = dst + size_t(y) * dw;
    for (int x = 0; x < dw; ++x) {
      int64_t fx = ((int64_t(x) * 2 + 1) * stepX) / 2 - 32768;
      fx = std::clamp<int64_t>(fx, 0, (int64_t(w - 1) << 16));
      const int x0 = int(fx >> 16), x1 = std::min(x0 + 1, w - 1);
      const uint32_t wx = uint32_t(fx & 0xFFFF) >> 8;
      // Alpha is always opaque; only the three colour bytes are interpolated.
      uint32_t result = 0xFF000000u;
      for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t a = (r0[x0] >> shift) & 0xFF, b = (r0[x1] >> shift) & 0xFF;
        const uint32_t c = (r1[x0] >> shift) & 0xFF, d = (r1[x1] >> shift) & 0xFF;
        const uint32_t top = a * (256 - wx) + b * wx, bottom = c * (256 - wx) + d * wx;
        // The two 8-bit weights each sum to 256, so the result carries 16 fraction bits; adding
        // 32768 rounds to nearest before the shift.
        result |= (((top * (256 - wy) + bottom * wy) + 32768) >> 16) << shift;
      }
      out[x] = result;
    }
  }
}

}  // namespace

X11Surface::X11Surface(X11Connection& connection) : connection_(connection) {}

// The destructor goes through destroy, so the image, shared segment, GC, window and any own
// colormap are released.
X11Surface::~X11Surface() { destroy(); }

bool X11Surface::create(Window parent, int x, int y, int width, int height, long eventMask,
                        bool overrideRedirect) {
  // Any earlier window goes first, so create can be called again on the same surface.
  destroy();
  Display* d = connection_.display();
  if (!d) return false;
  const int screen = DefaultScreen(d);
  XVisualInfo info{};
  if (!XMatchVisualInfo(d, screen, 24, TrueColor, &info) &&
      !XMatchVisualInfo(d, screen, 32, TrueColor, &info))
    return false;
  // Only 8-bit channels are drawn; anything narrower would need dithering we do not do.
  if (std::popcount(info.red_mask) != 8 || std::popcount(info.green_mask) != 8 ||
      std::popcount(info.blue_mask) != 8)
    return false;
  visual_ = info.visual;
  depth_ = info.depth;
  // Each shift is the lowest set bit of its 8-bit mask, which is where convertInto places that
  // channel's byte.
  redShift_ = std::countr_zero(info.red_mask);
  greenShift_ = std::countr_zero(info.green_mask);
  blueShift_ = std::countr_zero(info.blue_mask);
  // This holds only for masks 0xFF0000, 0xFF00 and 0xFF. Rows are then copied unchanged, with the
  // 0xFF alpha byte landing in bits the visual ignores.
  directLayout_ = redShift_ == 16 && greenShift_ == 8 && blueShift_ == 0;
  const Window root = RootWindow(d, screen);
  // A window whose visual differs from the default needs a colormap of that visual, so one is
  // created and later freed by destroy.
  if (visual_ == DefaultVisual(d, screen)) {
    colormap_ = DefaultColormap(d, screen);
    ownColormap_ = false;
  } else {
    colormap_ = XCreateColormap(d, root, visual_, AllocNone);
    ownColormap_ = true;
  }
  XSetWindowAttributes attributes{};
  attributes.background_pixmap = None;  // never erased: every paint covers the whole window
  attributes.border_pixel = 0;
  attributes.colormap = colormap_;
  attributes.event_mask = eventMask;
  attributes.override_redirect = overrideRedirect ? True : False;
  attributes.bit_gravity = NorthWestGravity;
  // X rejects windows of zero size, so each side is at least 1.
  window_ = XCreateWindow(d, parent, x, y, unsigned(std::max(width, 1)),
                          unsigned(std::max(height, 1)), 0, depth_, InputOutput, visual_,
                          CWBackPixmap | CWBorderPixel | CWColormap | CWEventMask |
                              CWOverrideRedirect | CWBitGravity,
                          &attributes);
  if (window_) {
    gc_ = XCreateGC(d, window_, 0, nullptr);
    // With graphics exposures off, puts through this GC do not send GraphicsExpose or NoExpose
    // events to the window.
    XSetGraphicsExposures(d, gc_, False);
  }
  // Errors from window creation only show up after a sync, so any error taken here counts as
  // failure. destroy then frees the GC and window that were already made.
  if (!window_ || connection_.syncAndTakeError()) {
    destroy();
    return false;
  }
  return true;
}

// The image is released first, then the GC, window and colormap. Each handle is zeroed, so
// repeated calls do nothing more.
void X11Surface::destroy() {
  Display* d = connection_.display();
  releaseImage();
  if (!d) return;
  if (gc_) XFreeGC(d, gc_);
  gc_ = nullptr;
  if (window_) XDestroyWindow(d, window_);
  window_ = 0;
  if (ownColormap_ && colormap_) XFreeColormap(d, colormap_);
  colormap_ = 0;
  ownColormap_ = false;
  // The sync collects errors from these frees now, and the next line discards them.
  XSync(d, False);
  connection_.syncAndTakeError();  // a window the host already destroyed is no failure
}

void X11Surface::releaseImage() {
  Display* d = connection_.display();
  if (!image_) return;
  // The server is detached and synced before shmdt, so it never reads memory this process has
  // unmapped.
  if (shmAttached_) {
    XShmDetach(d, &shm_);
    XSync(d, False);
    shmdt(shm_.shmaddr);
    shmAttached_ = false;
  }
  // The data is cleared first because XDestroyImage frees it, and it is either the shared segment
  // or a buffer that belongs to the caller.
  image_->data = nullptr;
  XDestroyImage(image_);
  image_ = nullptr;
  imageWidth_ = imageHeight_ = 0;
}

bool X11Surface::ensureImage(int width, int height) {
  if (image_ && imageWidth_ == width && imageHeight_ == height) return true;
  releaseImage();
  Display* d = connection_.display();
  // Shared memory is probed once per surface. The shared image is written with our 32-bit words,
  // which Xlib cannot swap, so only an LSBFirst server is used.
  if (!shmTried_) {
    shmTried_ = true;
    shmUsable_ = XShmQueryExtension(d) && ImageByteOrder(d) == LSBFirst;
  }
  if (shmUsable_) {
    image_ = XShmCreateImage(d, visual_, unsigned(depth_), ZPixmap, nullptr, &shm_,
                             unsigned(width), unsigned(height));
    // Rows are written as uint32_t, so only a 32-bit-per-pixel layout is accepted.
    if (image_ && image_->bits_per_pixel == 32) {
      shm_.shmid = shmget(IPC_PRIVATE, size_t(image_->bytes_per_line) * height, IPC_CREAT | 0600);
      if (shm_.shmid >= 0) {
        shm_.shmaddr = static_cast<char*>(shmat(shm_.shmid, nullptr, 0));
        // shmat reports failure as (void*)−1, not as a null pointer.
        if (shm_.shmaddr != reinterpret_cast<char*>(-1)) {
          image_->data = shm_.shmaddr;
          shm_.readOnly = False;
          XShmAttach(d, &shm_);
          // Attachment is refused asynchronously, for example by a server that cannot reach the
          // segment; the sync reveals it.
          const bool failed = connection_.syncAndTakeError();
          // Marked for removal now: the segment goes away when both sides have detached.
          shmctl(shm_.shmid, IPC_RMID, nullptr);
          if (!failed) {
            shmAttached_ = true;
            imageWidth_ = width;
            imageHeight_ = height;
            return true;
          }
          // Our side detaches; since the segment is already marked for removal, it disappears.
          shmdt(shm_.shmaddr);
        } else {
          shmctl(shm_.shmid, IPC_RMID, nullptr);
        }
      }
    }
    if (image_) {
      image_->data = nullptr;
      XDestroyImage(image_);
      image_ = nullptr;
    }
    shmUsable_ = false;  // a server that refused once (remote, other IPC namespace) refuses again
  }
  // The data stays null here; put and putRects point it at a buffer only for the length of the
  // request. The rows use 32-bit padding and a stride of width · 4.
  image_ = XCreateImage(d, visual_, unsigned(depth_), ZPixmap, 0, nullptr, unsigned(width),
                        unsigned(height), 32, width * 4);
  if (!image_) return false;
  if (image_->bits_per_pixel != 32) {
    XDestroyImage(image_);
    image_ = nullptr;
    return false;
  }
  // The byte order is LSBFirst to match how our words lie in memory.
  image_->byte_order = LSBFirst;  // our words in memory; Xlib swaps for a big-endian server
  imageWidth_ = width;
  imageHeight_ = height;
  return true;
}

// This turns 0xFFRRGGBB into the visual's layout and drops the alpha byte. For example, with red
// at shift 0 and blue at shift 16, 0xFF112233 becomes 0x00332211.
void X11Surface::convertInto(uint32_t* dst, const uint32_t* src, int count) const {
  if (directLayout_) {
    std::memcpy(dst, src, size_t(count) * 4);
    return;
  }
  for (int i = 0; i < count; ++i) {
    const uint32_t p = src[i];
    dst[i] = (((p >> 16) & 0xFF) << redShift_) | (((p >> 8) & 0xFF) << greenShift_) |
             ((p & 0xFF) << blueShift_);
  }
}

void X11Surface::put(const uint32_t* pixels, int width, int height, int destWidth,
                     int destHeight) {
  Display* d = connection_.display();
  if (!d || !window_ || width <= 0 || height <= 0 || destWidth <= 0 || destHeight <= 0) return;
  std::vector<uint32_t> stretched;
  // The stretched copy is temporary; from here on, width and height are the destination size.
  if (destWidth != width || destHeight != height) {
    stretched.resize(size_t(destWidth) * destHeight);
    stretch(pixels, width, height, stretched.data(), destWidth, destHeight);
    pixels = stretched.data();
    width = destWidth;
    height = destHeight;
  }
  if (!ensureImage(width, height)) return;
  if (shmAttached_) {
    // Rows are converted into the image's own stride, since bytes_per_line can be larger than
    // width · 4.
    for (int y = 0; y < height; ++y)
      convertInto(reinterpret_cast<uint32_t*>(image_->data + size_t(y) * image_->bytes_per_line),
                  pixels + size_t(y) * width, width);
    XShmPutImage(d, window_, gc_, image_, 0, 0, 0, 0, unsigned(width), unsigned(height), False);
    // The server reads the segment asynchronously; the next frame may only write it after this.
    XSync(d, False);
    return;
  }
  const uint32_t* rows = pixels;
  if (!directLayout_) {
    scratch_.resize(size_t(width) * height);
    convertInto(scratch_.data(), pixels, width * height);
    rows = scratch_.data();
  }
  // The image borrows the caller's buffer or scratch_ for this request only. The pointer is
  // cleared again so XDestroyImage never frees it.
  image_->data = reinterpret_cast<char*>(const_cast<uint32_t*>(rows));
  XPutImage(d, window_, gc_, image_, 0, 0, 0, 0, unsigned(width), unsigned(height));
  image_->data = nullptr;
  // A flush suffices here: Xlib copies the pixels into its request buffer before XPutImage
  // returns.
  XFlush(d);
}

}  // namespace velkor

namespace velkor {

void X11Surface::putRects(const uint32_t* pixels, int width, int height,
                          const std::vector<ClipRect>& rects) {
  Display* d = connection_.display();
  if (!d || !window_ || width <= 0 || height <= 0 || rects.empty()) return;
  if (!ensureImage(width, height)) return;
  // Each rectangle is clipped to the buffer; a rectangle that ends up empty is skipped.
  const auto inside = [&](const ClipRect& r) {
    return ClipRect{std::max(r.x0, 0), std::max(r.y0, 0), std::min(r.x1, width),
                    std::min(r.y1, height)};
  };
  if (shmAttached_) {
    for (const ClipRect& rect : rects) {
      const ClipRect r = inside(rect);
      if (r.x0 >= r.x1 || r.y0 >= r.y1) continue;
      for (int y = r.y0; y < r.y1; ++y)
        convertInto(reinterpret_cast<uint32_t*>(image_->data + size_t(y) * image_->bytes_per_line) + r.x0,
                    pixels + size_t(y) * width + r.x0, r.x1 - r.x0);
      // Only the rectangle is sent, so parts of the shared image outside every rectangle may hold
      // older pixels without harm.
      XShmPutImage(d, window_, gc_, image_, r.x0, r.y0, r.x0, r.y0, unsigned(r.x1 - r.x0),
                   unsigned(r.y1 - r.y0), False);
    }
    // The server reads the segment asynchronously; the next frame may only write it after this.
    XSync(d, False);
    return;
  }
  const uint32_t* rows = pixels;
  // Only the rectangles are converted into scratch_; the rest of scratch_ is left as it was and is
  // never sent.
  if (!directLayout_) {
    scratch_.resize(size_t(width) * height);
    for (const ClipRect& rect : rects) {
      const ClipRect r = inside(rect);
      for (int y = r.y0; y < r.y1; ++y)
        convertInto(scratch_.data() + size_t(y) * width + r.x0, pixels + size_t(y) * width + r.x0,
                    r.x1 - r.x0);
    }
    rows = scratch_.data();
  }
  image_->data = reinterpret_cast<char*>(const_cast<uint32_t*>(rows));
  // Each clipped rectangle is a separate request from the same offset of the full-size image.
  for (const ClipRect& rect : rects) {
    const ClipRect r = inside(rect);
    if (r.x0 >= r.x1 || r.y0 >= r.y1) continue;
    XPutImage(d, window_, gc_, image_, r.x0, r.y0, r.x0, r.y0, unsigned(r.x1 - r.x0),
              unsigned(r.y1 - r.y0));
  }
  image_->data = nullptr;
  XFlush(d);
}

}  // namespace velkor
