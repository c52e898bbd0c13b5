// Milliseconds between two wall-clock stamps, as the frame-delay and
// frame-age tests measure them.
#pragma once

#include <cstdint>

#include "platform/kernel.h"

namespace vortane {

// 1000 * (to.seconds - from.seconds) + to.milliseconds - from.milliseconds,
// in 32 bits (wrapping). Negative when the clock stepped back; the delay test
// compares it signed, the age test unsigned.
inline int32_t elapsedMs(const platform::WallTime& from, const platform::WallTime& to) noexcept {
  const uint32_t seconds = static_cast<uint32_t>(to.seconds) - static_cast<uint32_t>(from.seconds);
  return static_cast<int32_t>(1000u * seconds + to.milliseconds - from.milliseconds);
}

}  // namespace vortane
