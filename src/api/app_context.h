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
  AppContext() noexcept = default;
  // Releases every digitizer still allocated, then the camera manager.
  virtual ~AppContext();
  AppContext(const AppContext&) = delete;
  AppContext& operator=(const AppContext&) = delete;

  // The digitizer check with which the digitizer calls begin: -7 outside
  // 0..63, -10000 not allocated, -10003 no camera manager.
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

  std::unique_ptr<CameraManager> cameraManager;
  DigitizerSlot digitizers[kDigitizerCount];
  // Set when the context was destroyed from a hook callback: the hook thread
  // of that digitizer deletes the context after releasing its slot.
  std::atomic<bool> destroyAfterCallback{false};

 private:
  // Creates the camera manager on first use and opens it.
  int32_t ensureCameraManager() noexcept;
  // Shuts the camera manager down once no digitizer is allocated.
  void shutdownManagerIfUnused() noexcept;
  // Stops a continuous grab and waits until its thread has ended, then
  // withdraws the outstanding frame request.
  void joinGrab(DigitizerSlot& slot) noexcept;
  // The release steps of one allocated digitizer.
  void releaseDigitizer(DigitizerSlot& slot) noexcept;
};

// The one context of the process; null while none exists. Read by the
// exports on any thread, written by the allocating and releasing exports.
extern std::atomic<AppContext*> gAppContext;

}  // namespace vortane
