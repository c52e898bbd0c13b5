// IMdigControl and IMdigInquire for an allocated digitizer: the dispatch of
// the setting table's rows to the digitizer's own fields and its camera.
// Both run on the application's thread (or in a hook callback), after the
// digitizer check.
#pragma once

#include <cstdint>

#include "camera/camera_manager.h"
#include "digitizer/digitizer_slot.h"

namespace vortane {

// The row of the type (-7 when no row serves control), the value check (-7
// for a value the row does not accept; nothing is changed in either case),
// the row's action and the slot field it stores. Returns the action's
// status: the camera's, the frame-handoff setter's or the halt's; 0 for a
// row that only stores a field. The codes of the stream statistics block
// are not in the table: they go to controlStatistics.
int32_t controlDigitizer(DigitizerSlot& slot, CameraManager& camera, int32_t controlType, double value) noexcept;

// -7 for a null result and for a type no row serves with an inquire
// (nothing is read or written then), then the row's answer. Returns the
// read's status, 0 for the digitizer's own fields, -6 for a camera text the
// system does not know. The codes of the stream statistics block go to
// inquireStatistics.
int32_t inquireDigitizer(const DigitizerSlot& slot, CameraManager& camera, int32_t inquireType,
                         void* result) noexcept;

}  // namespace vortane
