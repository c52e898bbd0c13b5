// The system's status codes, for internal use. Any other negative value is a
// transport-layer status passed on unchanged.
#pragma once

#include <cstdint>

#include "vortane/vortane.h"

namespace vortane::status {
inline constexpr int32_t kOk = VT_STATUS_OK;
inline constexpr int32_t kWrongState = VT_STATUS_WRONG_STATE;
inline constexpr int32_t kSlotNotOpen = VT_STATUS_SLOT_NOT_OPEN;
inline constexpr int32_t kBusy = VT_STATUS_BUSY;
inline constexpr int32_t kNotInitialised = VT_STATUS_NOT_INITIALISED;
inline constexpr int32_t kAllocationFailed = VT_STATUS_ALLOCATION_FAILED;
inline constexpr int32_t kTimeout = VT_STATUS_TIMEOUT;
inline constexpr int32_t kInvalidArgument = VT_STATUS_INVALID_ARGUMENT;
inline constexpr int32_t kUnsupported = VT_STATUS_UNSUPPORTED;
}  // namespace vortane::status
