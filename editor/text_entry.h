// The editor's two typed texts and the editing of the dialog's text (caret, selection): the entry dialog's text (a name or a value, at most 24 bytes)
// and the browser's search text (at most 32 bytes). Both are UTF-8 and are never cut inside a
// character.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace velkor {

inline constexpr size_t kEntryTextMax = 24;
inline constexpr size_t kSearchTextMax = 32;

// The longest prefix of text of at most maxBytes bytes that ends on a character boundary.
std::string clipUtf8(std::string_view text, size_t maxBytes);
// Removes the last character (one byte for ASCII, the whole sequence otherwise).
void removeLastChar(std::string& text);

// Keys the editor takes while it holds the keyboard (EditorUI::onKey); the first four are the
// characters' own codes. Up, Down, Page Up and Page Down move through the browser's list.
enum EditorKey : int {
  kKeyBackspace = 8,
  kKeyEnter = 13,
  kKeyEscape = 27,
  kKeyDelete = 127,
  kKeyLeft = 0x10000,
  kKeyRight,
  kKeyHome,
  kKeyEnd,
  kKeySelectAll,
  kKeyUp,
  kKeyDown,
  kKeyPageUp,
  kKeyPageDown,
};

// A caret and the other end of the selection in a UTF-8 text, as byte offsets. Offsets past
// the end or inside a character (the text was replaced under them) are pulled back first.
struct TextCursor {
  size_t caret = 0;
  size_t anchor = 0;

  void selectAll(const std::string& text) { anchor = 0, caret = text.size(); }
  bool hasSelection() const { return caret != anchor; }
};

// Replaces the selection (or inserts at the caret) with add, as far as maxBytes allow whole
// characters of it; the caret follows the insertion.
void insertText(std::string& text, TextCursor& cursor, std::string_view add, size_t maxBytes);
// Backspace (forward false) or Delete (true): the selection, else one character.
void eraseText(std::string& text, TextCursor& cursor, bool forward);
// Left, Right, Home, End or SelectAll; extend (Shift) moves the caret only, keeping the anchor.
void moveCursor(const std::string& text, TextCursor& cursor, int key, bool extend);

}  // namespace velkor
