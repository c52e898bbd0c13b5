// IMdigAlloc and IMdigFree: a camera of the interface becomes a digitizer,
// and back.
#include "api/app_context.h"
#include "api/digitizer_setup.h"
#include "api/status.h"

namespace vortane {

int32_t AppContext::allocDigitizer(int32_t systemId, int32_t digitizerNumber, int32_t* digitizerId) noexcept {
  if (digitizerNumber < 0 || digitizerNumber >= kDigitizerCount) return status::kInvalidArgument;
  DigitizerSlot& slot = digitizers[digitizerNumber];
  if (slot.inUse) return status::kWrongState;
  int32_t result = ensureCameraManager();
  if (result != 0) return result;  // a failed open answers any non-zero status unchanged
  CameraManager& manager = *cameraManager;

  uint32_t cameraCount = 0;
  result = manager.countCameras(cameraCount);
  if (result < 0) return result;
  if (cameraCount <= static_cast<uint32_t>(digitizerNumber)) return status::kWrongState;

  DigitizerCamera camera;
  result = openDigitizerCamera(manager, digitizerNumber, camera);
  if (result < 0) return result;

  int32_t buffers[2] = {0, 0};
  if (!allocateImageBuffers(camera, systemId, buffers, 2)) {
    manager.closeCamera(camera.cameraIndex);
    return status::kAllocationFailed;
  }
  result = fillDigitizerSlot(slot, *this, digitizerNumber, camera, buffers);
  if (result < 0) {
    manager.closeCamera(camera.cameraIndex);
    freeImageBuffers(buffers, 2);
    return result;
  }
  if (digitizerId != nullptr) *digitizerId = digitizerNumber;
  return camera.triggerSourceStatus;
}

void AppContext::freeDigitizer(int32_t digitizerId) noexcept {
  if (digitizerId < 0 || digitizerId >= kDigitizerCount || !cameraManager) return;
  DigitizerSlot& slot = digitizers[digitizerId];
  if (!slot.inUse || slot.releaseAfterCallback.load()) return;
  if (slot.hookThread.isCurrent()) {
    // Called from this digitizer's own callback: the hook thread releases
    // the slot once the callback has returned. Until then the digitizer is
    // gone for every caller, and a running grab is asked to stop.
    slot.releaseAfterCallback = true;
    slot.grabStopEvent.set();
    return;
  }
  releaseDigitizer(slot);
  shutdownManagerIfUnused();
}

void AppContext::releaseDigitizer(DigitizerSlot& slot) noexcept {
  joinGrab(slot);
  slot.grabStopEvent.close();
  if (slot.hookThread.valid()) {
    // Let a running callback finish, then ask the thread to quit.
    (void)slot.hookIdleEvent.wait(platform::kInfinite);
    slot.hookEvents[kHookQuitEvent].set();
    while (!slot.hookThread.hasEnded()) platform::sleepMs(1);
    slot.hookThread.close();
  }
  const int32_t cameraIndex = slot.cameraIndex;
  const int32_t buffers[2] = {slot.hookBuffers[0], slot.hookBuffers[1]};
  clearDigitizerSlot(slot);
  cameraManager->closeCamera(cameraIndex);
  freeImageBuffers(buffers, 2);
}

}  // namespace vortane
