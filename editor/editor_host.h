// The window host as the platform-free editor sees it: menus, the WAV file dialog, warnings,
// the native text field, resizing, and the files and folders of the user's machine (the user
// folder, reading a file the user picked). One implementation per window system. UI thread only.
#pragma once

#include <string>
#include <vector>

#include "editor/menu_item.h"

namespace velkor {

class EditorHost {
 public:
  virtual ~EditorHost() = default;
  // Shows the menu at the logical point, modally; the chosen item's id, 0 when dismissed.
  virtual int popupMenu(const std::vector<MenuItem>& menu, float x, float y) = 0;
  // Changes the scale to width / 1200 and asks the plug-in host to resize the view
  // (device pixels; the height is not used).
  virtual void requestResize(int width, int height) = 0;
  virtual float scale() = 0;
  // A file-open dialog for a WAV file: true and the UTF-8 path when the user picked one.
  virtual bool chooseWavFile(std::string& path) = 0;
  // The same for a Scala scale (.scl), or with mapping a keyboard mapping (.kbm). A host
  // without a chooser keeps this body.
  virtual bool chooseTuningFile(bool mapping, std::string& path) {
    (void)mapping, (void)path;
    return false;
  }
  virtual void showWarning(const std::string& title, const std::string& text) = 0;
  // Shows (or moves) and fills the native one-line text field at a logical rectangle, or
  // removes it when show is false. A host without one keeps this empty body.
  virtual void showTextField(bool show, float x, float y, float w, float h,
                             const std::string& text) {
    (void)show, (void)x, (void)y, (void)w, (void)h, (void)text;
  }
  // Whether the native text field currently exists.
  virtual bool textFieldActive() { return false; }
  // The folder of the user's programs, favourites and options, as the Options overlay shows it,
  // and opening it in the file manager (false when that could not be started). A host without
  // a file system (headless drawing) keeps these bodies.
  virtual std::string userFolder() { return {}; }
  virtual bool openUserFolder() { return false; }
  // Reads the whole file at path (one the user picked in a chooser) into text; false when it
  // cannot be read.
  virtual bool readFile(const std::string& path, std::string& text) {
    (void)path, (void)text;
    return false;
  }
};

}  // namespace velkor
