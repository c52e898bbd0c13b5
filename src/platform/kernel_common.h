// Internal to the kernel layer's implementations.
#pragma once

#include "platform/kernel.h"

namespace vortane::platform {

// True (and counts down) when a test asked for this creation to fail.
bool consumeInjectedFailure(ResourceKind kind) noexcept;
// The operating system's wall clock.
WallTime systemWallClock() noexcept;

}  // namespace vortane::platform
