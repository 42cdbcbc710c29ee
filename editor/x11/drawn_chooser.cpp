// The WAV chooser drawn by us: a dialog window listing the parent folder, the folders and the
// .wav files of one folder, with a typed path, OPEN and CANCEL.
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cmath>

#include "editor/canvas.h"
#include "editor/color.h"
#include "editor/text.h"
#include "editor/x11/wav_chooser.h"
#include "editor/x11/x11_connection.h"
#include "editor/x11/x11_dialog_window.h"
#include "editor/x11/x11_surface.h"

namespace velkor {

namespace {

// Logical units. The canvas multiplies them by scale_ to get pixels.
constexpr int kWidth = 520, kHeight = 420;
// The list shows 288 / 18 = 16 rows.
constexpr float kListX = 16, kListY = 72, kListW = 488, kListH = 288, kRowH = 18;
constexpr float kPathX = 16, kPathY = 38, kPathW = 488, kPathH = 24;
constexpr float kButtonY = 376, kButtonW = 76, kButtonH = 26;
constexpr float kOpenX = 344, kCancelX = 428;
// Compared with X event timestamps, which are in milliseconds.
constexpr unsigned long kDoubleClickMs = 500;

// stat follows symbolic links, so a link to a folder counts as a folder.
bool isFolder(const std::string& path) {
  struct stat st{};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool isFile(const std::string& path) {
  struct stat st{};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Byte-wise order after tolower, so "apple" sorts before "Banana". Bytes outside ASCII compare by
// their unsigned value.
bool lessNoCase(const ChooserEntry& a, const ChooserEntry& b) {
  return std::lexicographical_compare(
      a.name.begin(), a.name.end(), b.name.begin(), b.name.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) <
               std::tolower(static_cast<unsigned char>(y));
      });
}

// The name must be longer than the extension. Only the name's tail is lowered, so "Kick.WAV"
// matches ".wav" only when the extension is given in lower case.
bool endsWith(const std::string& name, const std::string& extension) {
  if (name.size() <= extension.size()) return false;
  std::string tail = name.substr(name.size() - extension.size());
  for (char& c : tail) c = char(std::tolower(static_cast<unsigned char>(c)));
  return tail == extension;
}

// A modal-like dialog that runs as a state machine. The caller feeds its events through
// handleEvent and polls state(). It stays Running until a file is picked (path() then holds it) or
// the dialog is cancelled, and then it destroys its window.
class DrawnChooser final : public WavChooser {
 public:
  DrawnChooser(X11Connection& connection, float scale, const ChooserFiles& files)
      : connection_(connection), surface_(connection), scale_(scale), files_(files) {}

  // The canvas is sized first because the window takes its pixel size from it. Returns false if
  // the window cannot be created. A start folder that does not exist falls back to "/".
  bool open(Window transientFor, int centreX, int centreY, const std::string& startFolder) {
    canvas_.resize(kWidth, kHeight, scale_);
    const long mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                      KeyPressMask | StructureNotifyMask;
    if (!createDialogWindow(connection_, surface_, transientFor, centreX, centreY,
                            canvas_.pixelWidth, canvas_.pixelHeight, files_.title, mask))
      return false;
    enter(isFolder(startFolder) ? startFolder : "/");
    return true;
  }

  State state() const override { return state_; }
  const std::string& path() const override { return path_; }
  Window window() const override { return surface_.window(); }

  // Events for other windows return false, so the caller can route them elsewhere. Every event of
  // this window is consumed.
  bool handleEvent(XEvent& event) override {
    const Window w = surface_.window();
    if (!w || event.xany.window != w) return false;
    switch (event.type) {
      case Expose:
        // Only the last Expose of a series, where count is 0, redraws, so one exposure paints
        // once.
        if (event.xexpose.count == 0) {
          if (!focused_) {
            // Without a window manager nobody gives the dialog the keyboard; take it once.
            XSetInputFocus(connection_.display(), w, RevertToParent, CurrentTime);
            focused_ = true;
          }
          draw();
        }
        break;
      case ButtonPress:
        // Pointer positions come in pixels and are divided by the scale to match the layout
        // constants.
        press(float(event.xbutton.x) / scale_, float(event.xbutton.y) / scale_,
              event.xbutton.button, event.xbutton.time);
        break;
      case KeyPress:
        key(event);
        break;
      case DestroyNotify:
        // A window destroyed from outside while still running counts as a cancel.
        if (state_ == State::Running) state_ = State::Cancelled;
        break;
      default:
        if (isCloseRequest(connection_, event, w)) state_ = State::Cancelled;
        break;
    }
    // The window is removed as soon as the dialog has an outcome, whether picked or cancelled.
    if (state_ != State::Running) surface_.destroy();
    return true;
  }

 private:
  int visibleRows() const { return int(kListH / kRowH); }

  // A folder that cannot be opened lists nothing. Every other folder except "/" lists at least
  // "..", so an empty listing means the folder is unreadable. The root may be empty and still
  // readable. Selection and scroll start over, and the typed path shows the folder with a trailing
  // slash.
  void enter(const std::string& folder) {
    folder_ = folder;
    entries_ = listChooserFolder(folder, files_.extension);
    readable_ = !entries_.empty() || folder == "/";
    if (!readable_) entries_.push_back({"..", true});  // the way back out
    selected_ = -1;
    scroll_ = 0;
    typed_ = folder == "/" ? "/" : folder + "/";
    draw();
  }

  // Trailing slashes are stripped, but a lone "/" is kept. A folder is entered. Any regular file
  // is picked, whatever its extension. Anything else outlines the path field in red.
  void openTyped() {
    std::string p = typed_;
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    if (isFolder(p)) {
      enter(p);
    } else if (isFile(p)) {
      path_ = p;
      state_ = State::Picked;
    } else {
      notFound_ = true;
      draw();
    }
  }

  // Reached only by a double click. ".." goes up, a folder is entered, and a file ends the dialog
  // as Picked.
  void activate(int row) {
    const ChooserEntry& e = entries_[size_t(row)];
    if (e.name == "..") enter(parentFolder(folder_));
    else if (e.folder) enter(joinPath(folder_, e.name));
    else {
      path_ = joinPath(folder_, e.name);
      state_ = State::Picked;
    }
  }

  void select(int row) {
    selected_ = row;
    const ChooserEntry& e = entries_[size_t(row)];
    // The typed path follows the selection. Folders get a trailing slash, except the root.
    typed_ = e.name == ".." ? parentFolder(folder_) : joinPath(folder_, e.name);
    if (e.folder && typed_ != "/") typed_ += "/";
    // Scrolls just enough to keep the row visible. For row 20 with scroll 0: clamp(0, 5, 20) gives
    // 5, making row 20 the last visible row.
    scroll_ = std::clamp(scroll_, row - visibleRows() + 1, row);
    notFound_ = false;
    draw();
  }

  void press(float x, float y, unsigned int button, unsigned long time) {
    const bool inList = x >= kListX && x < kListX + kListW && y >= kListY && y < kListY + kListH;
    if (button == Button4 || button == Button5) {
      if (inList) {
        // The wheel moves 3 rows at a time, clamped so the last page stays full. With 20 entries,
        // maxScroll is 4.
        const int maxScroll = std::max(0, int(entries_.size()) - visibleRows());
        scroll_ = std::clamp(scroll_ + (button == Button4 ? -3 : 3), 0, maxScroll);
        draw();
      }
      return;
    }
    if (button != Button1) return;
    if (inList) {
      const int row = scroll_ + int((y - kListY) / kRowH);
      // Clicks below the last entry are ignored and leave the double-click state untouched.
      if (row >= int(entries_.size())) return;
      // A double click means the same row twice within 500 ms. lastRow_ is −1 before the first
      // click, so that click never matches.
      const bool twice = row == lastRow_ && time - lastTime_ < kDoubleClickMs;
      lastRow_ = row;
      lastTime_ = time;
      select(row);
      if (twice) {
        // Reset so that a third quick click starts a new pair instead of activating again.
        lastRow_ = -1;
        activate(row);
      }
    } else if (y >= kButtonY && y < kButtonY + kButtonH) {
      if (x >= kOpenX && x < kOpenX + kButtonW) openTyped();
      else if (x >= kCancelX && x < kCancelX + kButtonW) state_ = State::Cancelled;
    }
  }

  void key(XEvent& event) {
    char text[16];
    KeySym sym = 0;
    // XLookupString does not end text with a null. n is the number of bytes written.
    const int n = XLookupString(&event.xkey, text, sizeof text, &sym, nullptr);
    if (sym == XK_Escape) {
      state_ = State::Cancelled;
    } else if (sym == XK_Return || sym == XK_KP_Enter) {
      openTyped();
    } else if (sym == XK_BackSpace) {
      // Remove one whole UTF-8 character.
      while (!typed_.empty() && (static_cast<unsigned char>(typed_.back()) & 0xC0) == 0x80)
        typed_.pop_back();
      if (!typed_.empty()) typed_.pop_back();
      notFound_ = false;
      draw();
    } else if ((sym == XK_Down || sym == XK_Up) && !entries_.empty()) {
      // With nothing selected (−1), both Down and Up land on row 0.
      const int row = std::clamp(selected_ + (sym == XK_Down ? 1 : -1), 0, int(entries_.size()) - 1);
      select(row);
    } else if (n == 1 && text[0] >= 32 && text[0] < 127 && typed_.size() < 4096) {
      typed_ += text[0];
      notFound_ = false;
      draw();
    }
  }

  // Does nothing once the window is gone, for example when entering a folder after the dialog has
  // ended.
  void draw() {
    Canvas& c = canvas_;
    if (!surface_.window()) return;
    c.clear(kColorWindow);
    c.fillRect(0, 0, kWidth, 3, kColorAccent);
    drawText(c, 16, 12, files_.title, kFaceBold12, kColorAccent, kAlignLeft);
    // Typed path, its end kept in view.
    c.fillRoundRectSolid(kPathX, kPathY, kPathW, kPathH, 4, kColorFieldWell);
    c.strokeRoundRect(kPathX, kPathY, kPathW, kPathH, 4, 1, notFound_ ? kColorRed : kColorAccent);
    c.pushClip(kPathX + 4, kPathY, kPathW - 8, kPathH);
    const float textW = measureText(c, typed_, kFace12);
    // The text stays left-aligned while it fits. A longer path has its end pinned 10 units inside
    // the field's right edge: a width of 600 gives tx = 16 + 488 − 10 − 600 = −106. The clip hides
    // the beginning.
    const float tx = std::min(kPathX + 6, kPathX + kPathW - 10 - textW);
    drawText(c, tx, kPathY + (kPathH - lineHeight(c, kFace12)) / 2, typed_, kFace12, kColorBright,
             kAlignLeft);
    // A one-unit bar just after the text marks where typing goes.
    c.fillRect(tx + textW + 1, kPathY + 5, 1, kPathH - 10, kColorLight);
    c.popClip();
    // The list.
    c.fillRoundRectSolid(kListX, kListY, kListW, kListH, 4, kColorInset);
    c.strokeRoundRect(kListX, kListY, kListW, kListH, 4, 1, kColorOutline);
    c.pushClip(kListX + 1, kListY + 1, kListW - 2, kListH - 2);
    // Drawn on the second row, below the lone ".." entry.
    if (!readable_) {
      drawText(c, kListX + 10, kListY + kRowH + 3, "(this folder cannot be read)", kFace11,
               kColorGrey, kAlignLeft);
    }
    for (int i = 0; i < visibleRows() && scroll_ + i < int(entries_.size()); ++i) {
      const int row = scroll_ + i;
      const ChooserEntry& e = entries_[size_t(row)];
      const float y = kListY + float(i) * kRowH;
      if (row == selected_) c.fillRect(kListX + 2, y + 1, kListW - 4, kRowH, kColorSelected);
      // Folders show a trailing slash, except "..".
      const std::string label = e.folder && e.name != ".." ? e.name + "/" : e.name;
      drawText(c, kListX + 10, y + 3, label, kFace11, e.folder ? kColorLight : kColorBright,
               kAlignLeft);
    }
    c.popClip();
    if (notFound_)
      drawText(c, kListX, kButtonY + 6, "No such file or folder", kFace11, kColorRed, kAlignLeft);
    auto button = [&](float x, const char* text) {
      c.fillRoundRect(x, kButtonY, kButtonW, kButtonH, 5, kColorButtonTop, kColorButtonBottom);
      c.strokeRoundRect(x, kButtonY, kButtonW, kButtonH, 5, 1, kColorOutline);
      drawText(c, x + kButtonW / 2, kButtonY + (kButtonH - lineHeight(c, kFaceBold12)) / 2 + 1,
               text, kFaceBold12, kColorBright, kAlignCenter);
    };
    button(kOpenX, "OPEN");
    button(kCancelX, "CANCEL");
    // The whole canvas is pushed on every draw.
    surface_.put(c.pixels.data(), c.pixelWidth, c.pixelHeight, c.pixelWidth, c.pixelHeight);
  }

  X11Connection& connection_;
  X11Surface surface_;
  Canvas canvas_;
  float scale_;
  std::string folder_;
  std::vector<ChooserEntry> entries_;
  bool readable_ = true;
  // Index into entries_, or −1 for no selection.
  int selected_ = -1;
  // Index of the first visible row.
  int scroll_ = 0;
  std::string typed_;
  bool notFound_ = false;
  bool focused_ = false;
  int lastRow_ = -1;
  unsigned long lastTime_ = 0;
  // Meaningful only once the state is Picked.
  std::string path_;
  State state_ = State::Running;
  ChooserFiles files_;
};

}  // namespace

// Entries whose names start with '.' are skipped, which also removes "." and "..". Folders come
// first, then matching files, each group sorted without regard to case. ".." heads the list except
// at the root. A folder that cannot be opened returns an empty list, with not even "..".
std::vector<ChooserEntry> listChooserFolder(const std::string& folder, const char* extension) {
  std::vector<ChooserEntry> folders, files;
  DIR* dir = opendir(folder.c_str());
  if (!dir) return {};
  while (dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name.empty() || name[0] == '.') continue;
    const std::string full = joinPath(folder, name);
    if (isFolder(full)) folders.push_back({name, true});
    else if (endsWith(name, extension) && isFile(full)) files.push_back({name, false});
  }
  closedir(dir);
  std::sort(folders.begin(), folders.end(), lessNoCase);
  std::sort(files.begin(), files.end(), lessNoCase);
  std::vector<ChooserEntry> rows;
  if (folder != "/") rows.push_back({"..", true});
  rows.insert(rows.end(), folders.begin(), folders.end());
  rows.insert(rows.end(), files.begin(), files.end());
  return rows;
}

// "/a/b/" gives "/a", "/a" gives "/", and a path with no slash gives "/".
std::string parentFolder(const std::string& folder) {
  std::string f = folder;
  while (f.size() > 1 && f.back() == '/') f.pop_back();
  const size_t slash = f.rfind('/');
  if (slash == std::string::npos || slash == 0) return "/";
  return f.substr(0, slash);
}

// Avoids a double slash: "/" with "x" gives "/x", "/a" with "x" gives "/a/x".
std::string joinPath(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

std::unique_ptr<WavChooser> startDrawnChooser(X11Connection& connection, Window transientFor,
                                              int centreX, int centreY, float scale,
                                              const std::string& startFolder, const ChooserFiles& files) {
  auto chooser = std::make_unique<DrawnChooser>(connection, scale, files);
  // Returns null when the dialog window cannot be created.
  if (!chooser->open(transientFor, centreX, centreY, startFolder)) return nullptr;
  return chooser;
}

}  // namespace velkor
