// Text conversions at the VST3 boundary.
#include "vst3/host_strings.h"

#include <algorithm>
#include <cstring>

namespace vst3 {
namespace {

// Decodes one UTF-8 character at text[i] and moves i past it; a malformed byte reads as
// U+FFFD and is skipped alone.
char32_t decodeUtf8(const std::string& text, size_t& i) {
  // The lead byte sets the length: below 0x80 is ASCII, and 110xxxxx, 1110xxxx or 11110xxx
  // announce 1 to 3 continuation bytes; anything else, such as a stray continuation byte, is
  // malformed.
  const unsigned char lead = static_cast<unsigned char>(text[i]);
  size_t extra = 0;
  if (lead < 0x80) {
    ++i;
    return lead;
  } else if ((lead & 0xE0) == 0xC0) {
    extra = 1;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3;
  } else {
    ++i;
    return 0xFFFD;
  }
  // A sequence cut short by the end of the text consumes only its lead, so decoding resumes at the
  // next byte.
  if (i + extra >= text.size()) {
    ++i;
    return 0xFFFD;
  }
  // Keeps the lead's payload bits: 0x3F >> 1 = 0x1F for two bytes, 0x0F for three, 0x07 for four.
  char32_t c = lead & (0x3F >> extra);
  for (size_t k = 1; k <= extra; ++k) {
    const unsigned char next = static_cast<unsigned char>(text[i + k]);
    // Only the lead is consumed, so the offending byte is decoded again as the start of its own
    // character.
    if ((next & 0xC0) != 0x80) {
      ++i;
      return 0xFFFD;
    }
    c = (c << 6) | (next & 0x3F);
  }
  i += extra + 1;
  // Values above U+10FFFF and surrogate values cannot be encoded in UTF-16 and read as U+FFFD.
  return c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF) ? 0xFFFD : c;
}

void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

void copyUtf16(const std::string& text, char16* out, size_t capacity) {
  if (out == nullptr || capacity == 0) return;
  size_t n = 0;
  for (size_t i = 0; i < text.size();) {
    const char32_t c = decodeUtf8(text, i);
    const size_t units = c >= 0x10000 ? 2 : 1;
    // The >= keeps one unit for the terminator, and the first character that does not fit ends the
    // copy: at capacity 3 with n = 1, a pair needs 1 + 2 >= 3, so it is left out.
    if (n + units >= capacity) break;
    if (units == 2) {
      out[n++] = static_cast<char16>(0xD800 + ((c - 0x10000) >> 10));
      out[n++] = static_cast<char16>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      out[n++] = static_cast<char16>(c);
    }
  }
  out[n] = 0;
}

void copyUtf8(const std::string& text, char8* out, size_t capacity) {
  if (out == nullptr || capacity == 0) return;
  size_t n = std::min(text.size(), capacity - 1);
  while (n > 0 && n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  std::memcpy(out, text.data(), n);
  out[n] = 0;
}

std::string toUtf8(const char16* text, size_t maxUnits) {
  std::string out;
  if (text == nullptr) return out;
  for (size_t i = 0; i < maxUnits && text[i] != 0; ++i) {
    char32_t c = text[i];
    // A high surrogate joins a following low one; i + 1 < maxUnits keeps the partner within the
    // allowed units, and a lone surrogate becomes U+FFFD.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < maxUnits && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    appendUtf8(out, c);
  }
  return out;
}

}  // namespace vst3
