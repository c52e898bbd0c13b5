// The extension block of stream statistics (VT_INQ_STAT_BASE up): inquire
// types that read the counters of the digitizer's camera, one at a time or
// all at once, and the control type that resets them. The control and
// inquire dispatchers hand every code of the block here, so that no code of
// the block reaches the setting table and no code outside it comes here.
#pragma once

#include <cstdint>

#include "camera/camera_manager.h"
#include "digitizer/digitizer_slot.h"
#include "vortane/vortane.h"

namespace vortane {

constexpr bool isStatisticsType(int32_t type) noexcept {
  return type >= VT_INQ_STAT_BASE && type <= VT_STAT_BLOCK_LAST;
}

// VT_CTL_STAT_RESET resets the camera's counters: the reset's status. Any
// other code of the block: -7.
int32_t controlStatistics(const DigitizerSlot& slot, CameraManager& camera, int32_t controlType) noexcept;

// A counter as an int64 or int32, or VT_INQ_STAT_ALL as a
// VtStreamStatistics, into the caller's memory, which may be unaligned: the
// read's status. A code of the block that no row serves, and a null result:
// -7, nothing written.
int32_t inquireStatistics(const DigitizerSlot& slot, CameraManager& camera, int32_t inquireType,
                          void* result) noexcept;

}  // namespace vortane
