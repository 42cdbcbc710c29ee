// Layout, drawing and input of the warning box.
#include "editor/x11/x11_warning_box.h"

#include <X11/keysym.h>

#include <cmath>

#include "editor/color.h"
#include "editor/text.h"
#include "editor/x11/x11_connection.h"
#include "editor/x11/x11_dialog_window.h"

namespace velkor {

namespace {

// These sizes are logical units; the canvas scales them to pixels.
constexpr float kBoxWidth = 400;
constexpr float kTextLeft = 64;
// The text column runs from 64 to 20 units before the right edge, which gives 316.
constexpr float kTextWidth = kBoxWidth - kTextLeft - 20;
constexpr float kLineHeight = 16;
constexpr float kButtonWidth = 84, kButtonHeight = 24;
constexpr Face kTextFace = kFace11;

// The height is a 28-unit top margin, at least two text lines, and 56 units for the button row.
// Five lines give 28 + 80 + 56 = 164, and one line gives 116.
float boxHeight(size_t lines) { return 28 + std::max<float>(2, float(lines)) * kLineHeight + 56; }

}  // namespace

std::vector<std::string> wrapText(const Canvas& canvas, const std::string& text, Face face,
                                  float width) {
  std::vector<std::string> lines;
  size_t start = 0;
  // Using <= means a text that ends in a newline, or an empty text, still yields one final empty
  // line.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string paragraph = text.substr(start, end - start);
    std::string line;
    size_t i = 0;
    while (i < paragraph.size()) {
      // Consecutive spaces yield empty words, which add a space to the current line.
      size_t j = paragraph.find(' ', i);
      if (j == std::string::npos) j = paragraph.size();
      std::string word = paragraph.substr(i, j - i);
      std::string candidate = line.empty() ? word : line + " " + word;
      if (measureText(canvas, candidate, face) <= width) {
        line = candidate;
      } else {
        // A word that does not fit ends the current line and starts the next one.
        if (!line.empty()) lines.push_back(line);
        // A word wider than the line is cut where it no longer fits.
        while (measureText(canvas, word, face) > width && word.size() > 1) {
          size_t cut = word.size() - 1;
          while (cut > 1 && measureText(canvas, word.substr(0, cut), face) > width) --cut;
          lines.push_back(word.substr(0, cut));
          word = word.substr(cut);
        }
        line = word;
      }
      // Adding one skips the space that ended the word.
      i = j + 1;
    }
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

X11WarningBox::X11WarningBox(X11Connection& connection, Window transientFor, int centreX,
                             int centreY, float scale, const std::string& title,
                             const std::string& text)
    : connection_(connection), surface_(connection), scale_(scale) {
  // A bare canvas with only the scale set is enough to measure text before the real canvas is
  // sized.
  Canvas measure;
  measure.scale = scale;
  lines_ = wrapText(measure, text, kTextFace, kTextWidth);
  const float h = boxHeight(lines_.size());
  canvas_.resize(int(kBoxWidth), int(std::ceil(h)), scale);
  const long mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                    KeyPressMask | StructureNotifyMask;
  // The box is only drawn when its window could be made; otherwise isOpen stays false.
  if (createDialogWindow(connection_, surface_, transientFor, centreX, centreY,
                         canvas_.pixelWidth, canvas_.pixelHeight, title, mask))
    draw();
}

void X11WarningBox::draw() {
  Canvas& c = canvas_;
  const float w = float(c.baseWidth), h = float(c.baseHeight);
  c.clear(kColorWindow);
  c.fillRect(0, 0, w, 3, kColorRed);
  // The warning sign: a red disc with an exclamation mark.
  c.fillCircle(34, 42, 16, kColorRed);
  // The glyph's top is placed half a line above the disc centre, so the mark is centred on the
  // disc.
  drawText(c, 34, 42 - lineHeight(c, kFaceBold16) / 2, "!", kFaceBold16, kColorWhite, kAlignCenter);
  float y = 28;
  for (const std::string& line : lines_) {
    drawText(c, kTextLeft, y, line, kTextFace, kColorBright, kAlignLeft);
    y += kLineHeight;
  }
  // The button sits 20 units from the right and 16 from the bottom; onButton in handleEvent tests
  // the same rectangle.
  const float bx = w - kButtonWidth - 20, by = h - kButtonHeight - 16;
  c.fillRoundRect(bx, by, kButtonWidth, kButtonHeight, 5,
                  buttonHover_ ? kColorRaised : kColorButtonTop, kColorButtonBottom);
  c.strokeRoundRect(bx, by, kButtonWidth, kButtonHeight, 5, 1,
                    buttonHover_ ? kColorAccent : kColorOutline);
  drawText(c, bx + kButtonWidth / 2, by + (kButtonHeight - lineHeight(c, kFaceBold12)) / 2 + 1,
           "OK", kFaceBold12, kColorBright, kAlignCenter);
  surface_.put(c.pixels.data(), c.pixelWidth, c.pixelHeight, c.pixelWidth, c.pixelHeight);
}

bool X11WarningBox::handleEvent(XEvent& event) {
  const Window w = surface_.window();
  // Events for any other window return false, so the caller can route them elsewhere.
  if (!w || event.xany.window != w) return false;
  const float bw = float(canvas_.baseWidth), bh = float(canvas_.baseHeight);
  auto onButton = [&](int px, int py) {
    // Pointer positions arrive in pixels and are divided by the scale to compare them with the
    // logical layout.
    const float x = float(px) / scale_, y = float(py) / scale_;
    return x >= bw - kButtonWidth - 20 && x < bw - 20 && y >= bh - kButtonHeight - 16 &&
           y < bh - 16;
  };
  switch (event.type) {
    case Expose:
      // Only the last Expose of a series repaints, and it repaints the whole canvas.
      if (event.xexpose.count == 0 && !closed_) draw();
      break;
    case MotionNotify: {
      const bool hover = onButton(event.xmotion.x, event.xmotion.y);
      if (hover != buttonHover_) {
        buttonHover_ = hover;
        draw();
      }
      break;
    }
    case ButtonRelease:
      // Only a release of the left button over OK closes the box, wherever the press happened.
      if (event.xbutton.button == Button1 && onButton(event.xbutton.x, event.xbutton.y))
        closed_ = true;
      break;
    case KeyPress: {
      // Index 0 gives the unshifted keysym, so the modifiers do not matter.
      const KeySym key = XLookupKeysym(&event.xkey, 0);
      if (key == XK_Return || key == XK_KP_Enter || key == XK_Escape || key == XK_space)
        closed_ = true;
      break;
    }
    case DestroyNotify:
      closed_ = true;
      break;
    default:
      if (isCloseRequest(connection_, event, w)) closed_ = true;
      break;
  }
  // Once closed, the window is destroyed, and isOpen reports false from then on.
  if (closed_) surface_.destroy();
  return true;
}

}  // namespace velkor
