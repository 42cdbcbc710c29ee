// The editor's two typed texts: the entry dialog's text (a name or a value, at most 24 bytes)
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

}  // namespace velkor
