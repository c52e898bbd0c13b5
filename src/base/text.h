// Bounded text routines. Camera texts arrive in fixed buffers that the
// transport layer may fill to the last byte without a terminator, so nothing
// here reads past the capacity it is given, and every destination is left
// terminated.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

namespace vortane {

// The text in a buffer of `capacity` bytes: up to its first zero byte, or
// all `capacity` bytes when there is none.
inline std::string_view boundedText(const char* buffer, size_t capacity) noexcept {
  const void* end = std::memchr(buffer, 0, capacity);
  return {buffer, end != nullptr ? static_cast<size_t>(static_cast<const char*>(end) - buffer) : capacity};
}

// Copies at most capacity - 1 characters of `source` and terminates the
// destination. A capacity of 0 writes nothing.
inline void copyText(char* destination, size_t capacity, std::string_view source) noexcept {
  if (capacity == 0) return;
  const size_t count = source.size() < capacity - 1 ? source.size() : capacity - 1;
  if (count != 0) std::memcpy(destination, source.data(), count);
  destination[count] = '\0';
}

inline void copyText(char* destination, size_t capacity, const char* source) noexcept {
  copyText(destination, capacity, std::string_view(source));
}

// Appends `source` to the terminated text in `destination`, keeping at most
// capacity - 1 characters in all; a destination without a terminator within
// its capacity is cut to capacity - 1 characters first.
inline void appendText(char* destination, size_t capacity, std::string_view source) noexcept {
  if (capacity == 0) return;
  const size_t used = boundedText(destination, capacity).size();
  if (used == capacity) {
    destination[capacity - 1] = '\0';
    return;
  }
  copyText(destination + used, capacity - used, source);
}

inline void appendText(char* destination, size_t capacity, const char* source) noexcept {
  appendText(destination, capacity, std::string_view(source));
}

}  // namespace vortane
