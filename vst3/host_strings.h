// Text conversions at the VST3 boundary: UTF-8 inside, UTF-16 String128 and fixed char8
// arrays in the host's structures.
#pragma once

#include <cstddef>
#include <string>

#include "vst3/vst3_abi.h"

namespace vst3 {

// Copies UTF-8 text into a UTF-16 buffer of capacity units, always NUL-terminated; characters
// that do not fit are left out whole (a surrogate pair is never split).
void copyUtf16(const std::string& text, char16* out, size_t capacity);
// Copies text into a char8 array of capacity bytes, always NUL-terminated, cut at a UTF-8
// character boundary.
void copyUtf8(const std::string& text, char8* out, size_t capacity);
// A host's NUL-terminated UTF-16 text (at most maxUnits units read) as UTF-8; null gives "".
std::string toUtf8(const char16* text, size_t maxUnits);

}  // namespace vst3
