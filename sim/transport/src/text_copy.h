// How the simulated transport layer hands texts out and takes identifiers in.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace transport_sim {

// Copies as many bytes as fit into `out`, then a terminator only where one
// still fits, and answers the bytes written in `*size`. A text longer than
// the buffer fills it whole, unterminated. Without `out`, `*size` becomes the
// size the whole text needs with its terminator.
inline void copyTextOut(std::string_view text, char* out, uint32_t* size) {
  if (out == nullptr) {
    *size = static_cast<uint32_t>(text.size() + 1);
    return;
  }
  const size_t copied = std::min<size_t>(text.size(), *size);
  std::memcpy(out, text.data(), copied);
  if (copied < *size) {
    out[copied] = '\0';
    *size = static_cast<uint32_t>(copied + 1);
  } else {
    *size = static_cast<uint32_t>(copied);
  }
}

// The longest identifier a caller passes, as the largest buffer it reads
// identifiers into: a longer identifier matches on its first kIdBytes bytes.
inline constexpr size_t kIdBytes = 1024;

// Whether the caller's terminated identifier names `text` (up to its first
// zero byte). Reads no byte of `id` past its terminator or past kIdBytes.
inline bool idNames(const char* id, std::string_view text) {
  text = text.substr(0, std::min(text.find('\0'), kIdBytes));
  for (size_t i = 0; i < text.size(); ++i) {
    if (id[i] != text[i]) return false;
  }
  return text.size() == kIdBytes || id[text.size()] == '\0';
}

}  // namespace transport_sim
