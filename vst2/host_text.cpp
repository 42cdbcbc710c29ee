// Bounded text exchange with VST 2.4 hosts.
#include "vst2/host_text.h"

#include <cstring>

namespace velkor {

void copyHostText(char* dst, std::string_view text, size_t maxBytes) {
  if (dst == nullptr) return;
  size_t n = text.size() < maxBytes ? text.size() : maxBytes;
  if (n < text.size()) {
    // Step back over continuation bytes (10xxxxxx) to the start of the cut sequence.
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  }
  std::memcpy(dst, text.data(), n);
  dst[n] = '\0';
}

std::string_view readHostText(const char* src, size_t maxBytes) {
  if (src == nullptr) return {};
  return {src, strnlen(src, maxBytes)};
}

}  // namespace velkor
