// IMdigGrab and IMdigGrabWait.
#include "base/status.h"
#include "grab/frame_pipeline.h"
#include "grab/grab.h"

namespace vortane {

int32_t grabOnce(DigitizerSlot& slot, CameraManager& manager, int32_t bufferId) noexcept {
  // The continuous grab owns the frame memory and the camera's one fetch.
  if (!isGrabStopped(slot)) return status::kBusy;

  const GrabSettings settings = readGrabSettings(slot);
  const FrameSteps steps = readFrameSteps(slot, settings);
  if (settings.softwareTrigger) {
    // The request exists before the trigger fires: a camera that answers at
    // once must find it. A trigger that fails changes nothing: the request
    // state goes back to what it was.
    FrameRequestState before;
    const int32_t requested = manager.requestFrameForTrigger(settings.cameraIndex, settings.rearm, &before);
    const int32_t triggered = manager.executeSoftwareTrigger(settings.cameraIndex);
    if (triggered < 0) {
      if (requested == 1) manager.restoreFrameRequest(settings.cameraIndex, before);
      return triggered;
    }
  }
  const int32_t fetched = fetchGrabFrame(manager, settings, steps);
  if (fetched < 0) return fetched;
  putGrabFrame(settings, bufferId);
  return fetched;
}

int32_t waitForGrab(DigitizerSlot& slot, CameraManager& manager, int32_t waitType) noexcept {
  if (waitType != VT_GRAB_END) return status::kInvalidArgument;
  const int32_t cameraIndex = slot.cameraIndex;

  int32_t timeoutMs = 0;
  (void)manager.getGrabTimeout(cameraIndex, timeoutMs);  // a bad slot shows in the next call
  const uint32_t start = platform::tickCount();
  int32_t ready = 0;
  int32_t result = manager.isFrameReady(cameraIndex, ready);
  if (result < 0) return result;
  for (;;) {
    if (ready == 1) return result;
    // Modulo 2^32, compared signed: a time-out of 2^31 or more counts as
    // negative and ends the wait at once.
    const auto elapsed = static_cast<int32_t>(platform::tickCount() - start);
    if (elapsed > timeoutMs) return status::kTimeout;
    platform::sleepMs(1);
    result = manager.isFrameReady(cameraIndex, ready);
    if (result < 0) return result;
  }
}

}  // namespace vortane
