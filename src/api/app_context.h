// The process-wide context: the camera manager and the 64 digitizers, and
// every digitizer operation the exports forward to. Each operation returns a
// signed status (0 or positive success) and never throws.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "api/digitizer_slot.h"
#include "camera/camera_manager.h"

namespace vortane {

class AppContext {
 public:
  // Creates lifecycleLock; a context whose lock could not be created is not
  // valid() and must not be used.
  AppContext() noexcept;
  // Releases every digitizer still allocated, then the camera manager.
  virtual ~AppContext();
  AppContext(const AppContext&) = delete;
  AppContext& operator=(const AppContext&) = delete;

  [[nodiscard]] bool valid() const noexcept { return lifecycleLock.valid(); }

  // The digitizer check with which the digitizer calls begin: -7 outside
  // 0..63, -10000 not allocated (or freed from its own callback), -10003 no
  // camera manager.
  int32_t checkDigitizer(int32_t digitizerId) const noexcept;

  // Allocation and release (digitizer_allocation.cpp).
  int32_t allocDigitizer(int32_t systemId, int32_t digitizerNumber, int32_t* digitizerId) noexcept;
  void freeDigitizer(int32_t digitizerId) noexcept;
  // Application defaults (application_defaults.cpp).
  int32_t allocDefault(int32_t initFlag, int32_t* applicationId, int32_t* systemId, int32_t* displayId,
                       int32_t* digitizerId, int32_t* imageId) noexcept;
  // Frees the given imaging-library objects and digitizer; the caller then
  // destroys the context.
  void freeDefault(int32_t applicationId, int32_t systemId, int32_t displayId, int32_t digitizerId,
                   int32_t imageId) noexcept;

  // Hooks (hooks.cpp).
  int32_t hookFunction(int32_t digitizerId, int32_t hookType, VtHookFunction callback, void* userData) noexcept;

  // Grabs (grab/).
  int32_t grab(int32_t digitizerId, int32_t bufferId) noexcept;
  int32_t grabWait(int32_t digitizerId, int32_t waitType) noexcept;
  int32_t grabContinuous(int32_t digitizerId, int32_t bufferId) noexcept;
  int32_t halt(int32_t digitizerId) noexcept;
  // The halt itself, after the digitizer check (also for control). From the
  // digitizer's own hook callback it only asks the grab to stop: the grab's
  // end waits for that very callback to return.
  int32_t haltGrab(DigitizerSlot& slot) noexcept;
  // True when the digitizer has no running continuous-grab thread; closes
  // the handle of one that has ended.
  bool isGrabStopped(DigitizerSlot& slot) noexcept;

  // Control and inquire (features/).
  int32_t control(int32_t digitizerId, int32_t controlType, double value) noexcept;
  int32_t inquire(int32_t digitizerId, int32_t inquireType, void* result) noexcept;

  // Releases a digitizer whose callback freed it, on its own hook thread
  // once the callback has returned (hooks.cpp).
  void releaseFromHookThread(DigitizerSlot& slot) noexcept;
  // Whether the callback running on this thread freed its own digitizer,
  // which this hook thread is now to release.
  [[nodiscard]] bool isReleasePending(const DigitizerSlot& slot) const noexcept {
    return releasePending[slot.digitizerNumber].load();
  }

  // Before the context is deleted: releases every digitizer. From a hook
  // callback it answers false, and that digitizer's hook thread deletes the
  // context once the callback has returned. Otherwise it waits until the
  // releases that hook threads carry out have ended and answers true: the
  // caller deletes the context.
  bool prepareDestruction() noexcept;

  std::unique_ptr<CameraManager> cameraManager;
  DigitizerSlot digitizers[kDigitizerCount];

 private:
  // Serialises allocation and release: the application's calls, and the
  // releases that hook threads carry out for callbacks that freed their own
  // digitizer, which would otherwise overlap the application's next calls.
  // Held over waits for a digitizer's own threads, never over a callback.
  platform::CriticalSection lifecycleLock;
  // Set on a digitizer's hook thread when its callback frees it; cleared by
  // that thread's release once the slot is free again. Every check reads it
  // before the slot, which is not read while it is being released.
  std::atomic<bool> releasePending[kDigitizerCount] = {};
  // Releases that hook threads are to carry out and have not ended; the
  // context is deleted only when none is left.
  std::atomic<int32_t> pendingReleases{0};
  // The digitizer whose callback destroyed the context, or -1: its hook
  // thread deletes the context after releasing its slot.
  std::atomic<int32_t> destroyingDigitizer{-1};

  // Creates the camera manager on first use and opens it.
  int32_t ensureCameraManager() noexcept;
  // Shuts the camera manager down once no digitizer is allocated.
  void shutdownManagerIfUnused() noexcept;
  // Stops a continuous grab and waits until its thread has ended, then
  // withdraws the outstanding frame request.
  void joinGrab(DigitizerSlot& slot) noexcept;
  // The first release steps of an allocated digitizer: its continuous grab
  // and its hook thread stop, after a running callback has returned. Made
  // without lifecycleLock, which that callback may need.
  void stopDigitizerThreads(DigitizerSlot& slot) noexcept;
  // The last release steps, under lifecycleLock: the slot, its camera and
  // its imaging-library buffers.
  void releaseDigitizerResources(DigitizerSlot& slot) noexcept;
  // Waits until a release that digitizer `digitizerNumber`'s hook thread is
  // to carry out has ended; false when the caller is that hook thread.
  bool awaitPendingRelease(int32_t digitizerNumber) noexcept;
};

// The one context of the process; null while none exists. Read by the
// exports on any thread, written by the allocating and releasing exports.
extern std::atomic<AppContext*> gAppContext;

}  // namespace vortane
