// The pseudo-random bytes that the benchmarks' source frames hold.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vortane::bench {

// Byte i over the whole byte range.
inline uint8_t fullRangeByte(size_t i) { return static_cast<uint8_t>(i * 2654435761u >> 13); }

// Byte i such that, read as 16-bit samples, every sample stays below 1024,
// as a Mono10 camera sends them (sharpening's speed depends on that; no other
// transform's does).
inline uint8_t tenBitSampleByte(size_t i) {
  const uint8_t byte = fullRangeByte(i);
  return (i & 1) != 0 ? byte & 3 : byte;
}

}  // namespace vortane::bench
