// The grabs of one digitizer, after the digitizer check: the single grab and
// the grab wait, the continuous grab and its halt. The exports' layer checks
// the digitizer and calls one of these.
#pragma once

#include <cstdint>

#include "camera/camera_manager.h"
#include "digitizer/digitizer_slot.h"

namespace vortane {

// One frame into `bufferId`: trigger (with the request made first), fetch,
// post-processing, put. 0; -10002 while a continuous grab runs; a failing
// trigger's or fetch's status (-8 on time-out).
int32_t grabOnce(DigitizerSlot& slot, CameraManager& manager, int32_t bufferId) noexcept;

// Polls every millisecond until the last requested frame has been
// delivered or the grab time-out has passed. 0, -8, -7 for a wait type
// other than 3, a failing readiness test's status.
int32_t waitForGrab(DigitizerSlot& slot, CameraManager& manager, int32_t waitType) noexcept;

// Starts the continuous-grab thread into `bufferId` and returns at once. 0;
// -10002 while a grab thread still runs; -10004 when the thread cannot be
// created.
int32_t startContinuousGrab(DigitizerSlot& slot, CameraManager& manager, int32_t bufferId) noexcept;

// The halt: stops the continuous grab and waits until the thread it stopped
// has ended. From a callback of the digitizer it only asks the grab to stop,
// since the grab's end waits for that very callback; from a callback of
// another digitizer it waits as endGrabPasses does. Always 0.
int32_t haltContinuousGrab(DigitizerSlot& slot) noexcept;

// Asks a continuous grab to stop, without waiting for it.
void askGrabToStop(DigitizerSlot& slot) noexcept;

// Stops a continuous grab and waits until its thread has left its passes,
// after its last put, hook-buffer copy and request withdrawal; its end step,
// which may wait for a running callback, is not waited for. The passes wait
// for no callback, so this is safe from any callback but the digitizer's
// own, and takes as long as the pass under way.
void endGrabPasses(DigitizerSlot& slot) noexcept;

// Stops a continuous grab and waits until the thread it stopped has ended;
// a grab that a callback starts meanwhile runs on. Not from a callback.
void joinGrab(DigitizerSlot& slot) noexcept;

// True when the digitizer has no running continuous-grab thread; closes
// the handle of one that has ended.
bool isGrabStopped(DigitizerSlot& slot) noexcept;

// Whether a continuous grab puts into `bufferId`.
bool isGrabbingInto(DigitizerSlot& slot, int32_t bufferId) noexcept;

}  // namespace vortane
