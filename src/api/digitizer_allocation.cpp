// IMdigAlloc and IMdigFree: a camera of the interface becomes a digitizer,
// and back.
#include "api/app_context.h"
#include "api/digitizer_setup.h"
#include "api/status.h"

namespace vortane {

int32_t AppContext::allocDigitizer(int32_t systemId, int32_t digitizerNumber, int32_t* digitizerId) noexcept {
  if (digitizerNumber < 0 || digitizerNumber >= kDigitizerCount) return status::kInvalidArgument;
  if (!awaitPendingRelease(digitizerNumber)) return status::kWrongState;
  platform::ScopedLock guard(lifecycleLock);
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
  if (digitizerId < 0 || digitizerId >= kDigitizerCount || releasePending[digitizerId].load()) return;
  DigitizerSlot& slot = digitizers[digitizerId];
  if (!slot.inUse || !cameraManager) return;
  if (slot.hookThread.isCurrent()) {
    // Called from this digitizer's own callback: the hook thread releases
    // the slot once the callback has returned. Until then the digitizer is
    // gone for every caller, and a running grab is asked to stop.
    pendingReleases.fetch_add(1);
    releasePending[digitizerId].store(true);
    slot.grabStopEvent.set();
    return;
  }
  stopDigitizerThreads(slot);
  platform::ScopedLock guard(lifecycleLock);
  releaseDigitizerResources(slot);
  shutdownManagerIfUnused();
}

void AppContext::stopDigitizerThreads(DigitizerSlot& slot) noexcept {
  joinGrab(slot);
  slot.grabStopEvent.close();
  if (slot.hookThread.valid()) {
    // Let a running callback finish, then ask the thread to quit.
    (void)slot.hookIdleEvent.wait(platform::kInfinite);
    slot.hookEvents[kHookQuitEvent].set();
    while (!slot.hookThread.hasEnded()) platform::sleepMs(1);
    slot.hookThread.close();
  }
}

void AppContext::releaseDigitizerResources(DigitizerSlot& slot) noexcept {
  const int32_t cameraIndex = slot.cameraIndex;
  const int32_t buffers[2] = {slot.hookBuffers[0], slot.hookBuffers[1]};
  clearDigitizerSlot(slot);
  cameraManager->closeCamera(cameraIndex);
  freeImageBuffers(buffers, 2);
}

// A digitizer freed from its own callback is released by its hook thread
// once the callback has returned. While the release is pending it has not
// begun, so the slot may be read under lifecycleLock.
bool AppContext::awaitPendingRelease(int32_t digitizerNumber) noexcept {
  while (releasePending[digitizerNumber].load()) {
    {
      platform::ScopedLock guard(lifecycleLock);
      if (releasePending[digitizerNumber].load() && digitizers[digitizerNumber].hookThread.isCurrent()) return false;
    }
    platform::sleepMs(1);
  }
  return true;
}

}  // namespace vortane
