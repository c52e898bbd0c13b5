// IMdigAlloc and IMdigFree: a camera of the interface becomes a digitizer,
// and back.
#include "api/app_context.h"
#include "api/digitizer_setup.h"
#include "api/hooks.h"
#include "base/scope_exit.h"
#include "base/status.h"
#include "grab/grab.h"

namespace vortane {

int32_t AppContext::allocDigitizer(int32_t systemId, int32_t digitizerNumber, int32_t* digitizerId) noexcept {
  if (digitizerNumber < 0 || digitizerNumber >= kDigitizerCount) return status::kInvalidArgument;
  if (!awaitRelease(digitizerNumber)) return status::kWrongState;
  platform::ScopedLock guard(lifecycleLock);
  DigitizerSlot& slot = digitizers[digitizerNumber];
  if (slot.inUse || gates[digitizerNumber].load() != 0) return status::kWrongState;
  int32_t result = ensureCameraManager();
  if (result != 0) return result;  // a failed open answers any non-zero status unchanged
  CameraManager& manager = *cameraManager;

  uint32_t cameraCount = 0;
  result = manager.countCameras(cameraCount);
  if (result < 0) return result;
  if (cameraCount <= static_cast<uint32_t>(digitizerNumber)) return status::kWrongState;

  int32_t buffers[2] = {0, 0};
  result = allocateSlot(digitizerNumber, systemId, buffers, 2, {}, true);
  if (result >= 0 && digitizerId != nullptr) *digitizerId = digitizerNumber;
  return result;
}

int32_t AppContext::allocateSlot(int32_t number, int32_t systemId, int32_t* buffers, int bufferCount,
                                 BuffersMade made, bool bandPool) noexcept {
  CameraManager& manager = *cameraManager;
  DigitizerCamera camera;
  int32_t result = openDigitizerCamera(manager, number, camera);
  if (result < 0) return result;
  bool buffersMade = false;
  ScopeExit rollback([&] {
    manager.closeCamera(camera.cameraIndex);
    if (buffersMade) freeImageBuffers(buffers, bufferCount);
  });
  if (!allocateImageBuffers(camera, systemId, buffers, bufferCount)) return status::kAllocationFailed;
  buffersMade = true;
  if (made.use != nullptr) made.use(buffers, made.argument);
  DigitizerSlot& slot = digitizers[number];
  result = fillDigitizerSlot(slot, *this, number, camera, buffers + bufferCount - 2);
  if (result < 0) return result;
  rollback.dismiss();
  if (bandPool) slot.bandPool = bandPoolFor(slot.frameSize);
  openGate(number);
  return camera.triggerSourceStatus;
}

void AppContext::freeDigitizer(int32_t digitizerId) noexcept {
  if (digitizerId < 0 || digitizerId >= kDigitizerCount) return;
  // Shutting the gate makes this call the digitizer's one release.
  const uint32_t before = gates[digitizerId].fetch_and(~kGateOpen);
  if ((before & kGateOpen) == 0) {
    // Not allocated, or another release runs: that one finishes it.
    (void)awaitRelease(digitizerId);
    return;
  }
  DigitizerSlot& slot = digitizers[digitizerId];
  if (insideHookCallback()) {
    // Another digitizer's grab puts nothing into its destination once this
    // returns; the digitizer's own grab ends after this callback.
    if (!insideCallbackOf(slot)) {
      endWaitsOf(slot);
      endGrabPasses(slot);
    }
    handReleaseToHookThread(slot);
    return;
  }
  releaseDigitizer(slot);
}

void AppContext::handReleaseToHookThread(DigitizerSlot& slot) noexcept {
  callsInFlight.fetch_add(1);  // until the hook thread's release has ended
  slot.releaseOnQuit.store(true);
  askGrabToStop(slot);
  slot.hookEvents[kHookQuitEvent].set();
}

bool AppContext::isReleaseHandedOver(DigitizerSlot& slot) noexcept {
  platform::ScopedLock guard(lifecycleLock);
  return slot.releaseOnQuit.load();
}

void AppContext::releaseFromHookThread(DigitizerSlot& slot) noexcept {
  releaseDigitizer(slot);
  callsInFlight.fetch_sub(1);  // the last touch of the context
}

void AppContext::endWaitsOf(DigitizerSlot& slot) noexcept {
  askGrabToStop(slot);
  cameraManager->endFetches(slot.cameraIndex);
}

void AppContext::endWaitsForRelease() noexcept {
  platform::ScopedLock guard(lifecycleLock);
  for (DigitizerSlot& slot : digitizers) {
    if (slot.inUse) endWaitsOf(slot);
  }
}

void AppContext::releaseDigitizer(DigitizerSlot& slot) noexcept {
  const int32_t digitizerNumber = slot.digitizerNumber;
  std::atomic<uint32_t>& gate = gates[digitizerNumber];
  endWaitsOf(slot);
  // The calls that passed the gate before it shut end first; none can start
  // a grab after the join below.
  while (gate.load() >= kGateCall) platform::sleepMs(1);
  joinGrab(slot);
  if (!slot.hookThread.isCurrent()) {
    // Let a running callback finish, then ask the thread to quit. A thread
    // that destroys the retired context waits for this release, and touches
    // the slot no more.
    (void)slot.hookIdleEvent.wait(platform::kInfinite);
    slot.hookEvents[kHookQuitEvent].set();
    while (!slot.hookThread.hasEnded() && !slot.hookThreadDestroysContext.load()) platform::sleepMs(1);
  }
  platform::ScopedLock guard(lifecycleLock);
  const int32_t cameraIndex = slot.cameraIndex;
  const int32_t buffers[2] = {slot.hookBuffers[0], slot.hookBuffers[1]};
  // The hook thread's own handle goes with the slot when it is the caller.
  clearDigitizerSlot(slot);
  cameraManager->closeCamera(cameraIndex);
  freeImageBuffers(buffers, 2);
  gate.store(0);
  shutdownSharedIfUnused();
}

bool AppContext::awaitRelease(int32_t digitizerNumber) noexcept {
  // In use but shut: another release runs.
  for (uint32_t gate = gates[digitizerNumber].load(); gate != 0 && (gate & kGateOpen) == 0;
       gate = gates[digitizerNumber].load()) {
    if (insideHookCallback()) return false;
    platform::sleepMs(1);
  }
  return true;
}

}  // namespace vortane
