// Keys and characters for the entry dialog and the browser search, and the native text
// field's changes. The window host delivers them only while text entry is active.
#include "editor/text_entry.h"

#include "editor/editor_ui.h"
#include "engine/qz_engine.h"

namespace velkor {

namespace {

constexpr int kKeyEnter = 13;
constexpr int kKeyEscape = 27;
constexpr int kKeyBackspace = 8;

bool continuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

std::string clipUtf8(std::string_view text, size_t maxBytes) {
  if (text.size() <= maxBytes) return std::string(text);
  size_t end = maxBytes;
  while (end > 0 && continuationByte(text[end])) --end;
  return std::string(text.substr(0, end));
}

void removeLastChar(std::string& text) {
  while (!text.empty() && continuationByte(text.back())) text.pop_back();
  if (!text.empty()) text.pop_back();
}

bool EditorUI::textEntryActive() const {
  return overlay == kOverlayEntry || (overlay == kOverlayBrowser && searchActive);
}

void EditorUI::onKey(int code) {
  if (overlay == kOverlayEntry) {
    if (code == kKeyEnter) {
      commitEntry();
    } else if (code == kKeyEscape) {
      overlay = kOverlayNone;
      entryMode = 0;
    } else if (code == kKeyBackspace) {
      removeLastChar(entryText);
    }
    dirty = true;
  } else if (overlay == kOverlayBrowser) {
    if (code == kKeyBackspace) {
      removeLastChar(searchText);
      browserScroll = 0;
    } else if (code == kKeyEscape) {
      if (!searchText.empty()) {
        searchText.clear();
        textFieldMode = 0;  // the native field, if shown, is refilled with the empty text
      } else {
        overlay = kOverlayNone;
      }
    } else if (code == kKeyEnter) {
      if (!browserList.empty()) engine.selectProgram(browserList.front());
    }
    dirty = true;
  }
}

void EditorUI::onChar(int code) {
  dirty = true;
  if (code < 32 || code > 126) return;
  const char c = static_cast<char>(code);
  if (overlay == kOverlayEntry) {
    if (entryText.size() < kEntryTextMax) entryText += c;
  } else if (overlay == kOverlayBrowser) {
    if (searchText.size() < kSearchTextMax) searchText += c;
    browserScroll = 0;
  }
}

void EditorUI::onTextFieldChanged(const std::string& text) {
  if (overlay == kOverlayBrowser) {
    searchText = clipUtf8(text, kSearchTextMax);
    browserScroll = 0;
  } else if (overlay == kOverlayEntry) {
    entryText = clipUtf8(text, kEntryTextMax);
  }
  dirty = true;
}

}  // namespace velkor
