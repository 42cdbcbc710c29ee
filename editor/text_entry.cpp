// Keys and characters for the entry dialog and the browser search, and the native text
// field's changes. The window host delivers them only while text entry is active.
#include "editor/text_entry.h"

#include <algorithm>

#include "editor/editor_ui.h"
#include "editor/overlay_pages.h"
#include "engine/qz_engine.h"

namespace velkor {

namespace {

constexpr int kModShift = 1;

bool continuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// offset pulled back into the text and onto the start of a character.
size_t boundary(const std::string& text, size_t offset) {
  offset = std::min(offset, text.size());
  while (offset > 0 && offset < text.size() && continuationByte(text[offset])) --offset;
  return offset;
}

size_t previousBoundary(const std::string& text, size_t offset) {
  if (offset == 0) return 0;
  --offset;
  while (offset > 0 && continuationByte(text[offset])) --offset;
  return offset;
}

size_t nextBoundary(const std::string& text, size_t offset) {
  if (offset >= text.size()) return text.size();
  ++offset;
  while (offset < text.size() && continuationByte(text[offset])) ++offset;
  return offset;
}

void clampCursor(const std::string& text, TextCursor& cursor) {
  cursor.caret = boundary(text, cursor.caret);
  cursor.anchor = boundary(text, cursor.anchor);
}

// Removes the selection; the caret (and anchor) land where it began.
void eraseSelection(std::string& text, TextCursor& cursor) {
  const size_t from = std::min(cursor.caret, cursor.anchor);
  const size_t to = std::max(cursor.caret, cursor.anchor);
  text.erase(from, to - from);
  cursor.caret = cursor.anchor = from;
}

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

void insertText(std::string& text, TextCursor& cursor, std::string_view add, size_t maxBytes) {
  clampCursor(text, cursor);
  eraseSelection(text, cursor);
  const size_t room = text.size() < maxBytes ? maxBytes - text.size() : 0;
  const std::string fitting = clipUtf8(add, room);
  text.insert(cursor.caret, fitting);
  cursor.caret += fitting.size();
  cursor.anchor = cursor.caret;
}

void eraseText(std::string& text, TextCursor& cursor, bool forward) {
  clampCursor(text, cursor);
  if (!cursor.hasSelection()) {
    cursor.anchor = forward ? nextBoundary(text, cursor.caret) : previousBoundary(text, cursor.caret);
  }
  eraseSelection(text, cursor);
}

void moveCursor(const std::string& text, TextCursor& cursor, int key, bool extend) {
  clampCursor(text, cursor);
  if (key == kKeySelectAll) {
    cursor.selectAll(text);
    return;
  }
  const size_t from = std::min(cursor.caret, cursor.anchor);
  const size_t to = std::max(cursor.caret, cursor.anchor);
  size_t caret = cursor.caret;
  if (key == kKeyHome) {
    caret = 0;
  } else if (key == kKeyEnd) {
    caret = text.size();
  } else if (key == kKeyLeft) {
    // Without Shift, Left on a selection goes to its start rather than one further.
    caret = !extend && cursor.hasSelection() ? from : previousBoundary(text, caret);
  } else if (key == kKeyRight) {
    caret = !extend && cursor.hasSelection() ? to : nextBoundary(text, caret);
  } else {
    return;
  }
  cursor.caret = caret;
  if (!extend) cursor.anchor = caret;
}

bool EditorUI::textEntryActive() const {
  return overlay == kOverlayEntry || (overlay == kOverlayBrowser && (searchActive || browserFocus));
}

void EditorUI::onKey(int code, int modifiers) {
  history.breakMerge();
  const EditStepScope step(*this);
  if (overlay == kOverlayEntry) {
    dirty = true;
    if (entryConfirm) {
      // Asking whether to overwrite: Enter overwrites, Escape goes back to the name.
      if (code == kKeyEnter) {
        commitEntry();
      } else if (code == kKeyEscape) {
        entryConfirm = false;
      }
      return;
    }
    if (code == kKeyEnter) {
      commitEntry();
    } else if (code == kKeyEscape) {
      overlay = kOverlayNone;
      entryMode = 0;
    } else if (code == kKeyBackspace || code == kKeyDelete) {
      eraseText(entryText, entryCursor, code == kKeyDelete);
      entryError.clear();
    } else {
      moveCursor(entryText, entryCursor, code, (modifiers & kModShift) != 0);
    }
  } else if (overlay == kOverlayBrowser) {
    if (browserNavigationKey(*this, code)) {
      searchActive = false;  // the list takes the keys from here on
      browserFocus = true;
    } else if (code == kKeyBackspace) {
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
      // From the search: load the first match. From the list: the entry reached is loaded
      // already, so Enter closes the browser on it.
      const bool listed = std::find(browserList.begin(), browserList.end(),
                                    engine.currentProgram.load()) != browserList.end();
      if (browserFocus && !searchActive && listed) {
        overlay = kOverlayNone;
        browserFocus = false;
      } else if (!browserList.empty()) {
        leaveTo(browserList.front());
      }
    }
    dirty = true;
  }
}

void EditorUI::onChar(int code) {
  dirty = true;
  if (code < 32 || code > 126) return;
  const char c = static_cast<char>(code);
  if (overlay == kOverlayEntry) {
    if (entryConfirm) return;
    insertText(entryText, entryCursor, std::string_view(&c, 1), kEntryTextMax);
    entryError.clear();
  } else if (overlay == kOverlayBrowser) {
    if (searchText.size() < kSearchTextMax) searchText += c;
    browserScroll = 0;
    searchActive = true;  // typing in the focused list moves to the search (Enter: first match)
    browserFocus = false;
  }
}

void EditorUI::onTextFieldChanged(const std::string& text) {
  if (overlay == kOverlayBrowser) {
    searchText = clipUtf8(text, kSearchTextMax);
    browserScroll = 0;
  } else if (overlay == kOverlayEntry) {
    entryText = clipUtf8(text, kEntryTextMax);
    entryCursor.caret = entryCursor.anchor = entryText.size();
    entryError.clear();
  }
  dirty = true;
}

}  // namespace velkor
