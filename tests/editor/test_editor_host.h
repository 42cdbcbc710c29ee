// An EditorHost without a window, so the whole editor runs in tests: it records the menus,
// resize requests, warnings and text-field calls the editor makes, and answers menus and the
// WAV dialog from a script; the user folder and file reads are the platform's. Resizing behaves like the window host: scale = width / 1200,
// clamped to 0.5…3.
#pragma once

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "editor/editor_host.h"
#include "library/platform/file_io.h"
#include "library/platform/user_folder.h"

namespace velkor::test {

class TestEditorHost : public EditorHost {
 public:
  struct Popup {
    std::vector<MenuItem> menu;
    float x = 0, y = 0;
  };
  struct Resize {
    int width = 0, height = 0;
  };
  struct TextFieldCall {
    bool show = false;
    float x = 0, y = 0, w = 0, h = 0;
    std::string text;
  };

  // Script: the answers the next menus give (0, dismissed, once it runs out).
  std::deque<int> menuAnswers;
  // Script: the paths the next WAV dialogs return (cancelled once it runs out).
  std::deque<std::string> wavChoices;
  // Script: the paths the next scale or mapping dialogs return, and which kind each asked for.
  std::deque<std::string> tuningChoices;
  std::vector<bool> tuningAsks;
  // Whether this host has a native text field (else the editor draws its own caret).
  bool nativeTextField = false;

  std::vector<Popup> popups;
  std::vector<Resize> resizes;
  std::vector<std::pair<std::string, std::string>> warnings;
  std::vector<TextFieldCall> textFieldCalls;
  float currentScale = 1.0f;
  bool fieldShown = false;

  int popupMenu(const std::vector<MenuItem>& menu, float x, float y) override {
    popups.push_back({menu, x, y});
    if (menuAnswers.empty()) return 0;
    const int answer = menuAnswers.front();
    menuAnswers.pop_front();
    return answer;
  }
  void requestResize(int width, int height) override {
    resizes.push_back({width, height});
    currentScale = std::clamp(static_cast<float>(width) / 1200.0f, 0.5f, 3.0f);
  }
  float scale() override { return currentScale; }
  bool chooseWavFile(std::string& path) override {
    if (wavChoices.empty()) return false;
    path = wavChoices.front();
    wavChoices.pop_front();
    return true;
  }
  bool chooseTuningFile(bool mapping, std::string& path) override {
    tuningAsks.push_back(mapping);
    if (tuningChoices.empty()) return false;
    path = tuningChoices.front();
    tuningChoices.pop_front();
    return true;
  }
  void showWarning(const std::string& title, const std::string& text) override {
    warnings.emplace_back(title, text);
  }
  void showTextField(bool show, float x, float y, float w, float h,
                     const std::string& text) override {
    textFieldCalls.push_back({show, x, y, w, h, text});
    fieldShown = show && nativeTextField;
  }
  bool textFieldActive() override { return fieldShown; }
  // The user folder and file reads are the real ones, as in the window host (the tests run
  // with their own HOME).
  std::string userFolder() override { return velkor::userFolder(); }
  bool openUserFolder() override { return velkor::openUserFolder(); }
  bool readFile(const std::string& path, std::string& text) override {
    return readWholeFile(path, text);
  }
};

}  // namespace velkor::test
