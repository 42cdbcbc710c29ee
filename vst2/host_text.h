// Texts written into host buffers: at most a given number of bytes plus the terminating NUL,
// cut before a UTF-8 sequence that would not fit whole, so a host never shows a broken letter.
#pragma once

#include <cstddef>
#include <string_view>

namespace velkor {

// Writes text into dst (which holds maxBytes + 1 bytes). Null dst writes nothing.
void copyHostText(char* dst, std::string_view text, size_t maxBytes);

// A NUL-terminated host text read up to maxBytes bytes (hosts may fill a whole buffer).
std::string_view readHostText(const char* src, size_t maxBytes);

}  // namespace velkor
