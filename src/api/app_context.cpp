#include "api/app_context.h"

#include <new>

#include "api/status.h"

namespace vortane {

std::atomic<AppContext*> gAppContext{nullptr};

AppContext::AppContext() noexcept { (void)platform::CriticalSection::create(lifecycleLock); }

AppContext::~AppContext() {
  for (int32_t d = 0; d < kDigitizerCount; ++d) freeDigitizer(d);
  cameraManager.reset();  // its destructor shuts the transport layer down
}

int32_t AppContext::checkDigitizer(int32_t digitizerId) const noexcept {
  if (digitizerId < 0 || digitizerId >= kDigitizerCount) return status::kInvalidArgument;
  // A digitizer whose callback freed it is already gone for every caller;
  // its slot is not read while its hook thread releases it.
  if (releasePending[digitizerId].load()) return status::kWrongState;
  if (!digitizers[digitizerId].inUse) return status::kWrongState;
  if (!cameraManager) return status::kNotInitialised;
  return status::kOk;
}

bool AppContext::prepareDestruction() noexcept {
  int32_t caller = -1;
  {
    platform::ScopedLock guard(lifecycleLock);
    for (int32_t d = 0; d < kDigitizerCount; ++d) {
      if (digitizers[d].inUse && digitizers[d].hookThread.isCurrent()) caller = d;
    }
  }
  if (caller >= 0) {
    destroyingDigitizer.store(caller);
    for (int32_t d = 0; d < kDigitizerCount; ++d) freeDigitizer(d);
    return false;
  }
  while (pendingReleases.load() != 0) platform::sleepMs(1);
  return true;
}

int32_t AppContext::ensureCameraManager() noexcept {
  if (cameraManager) return status::kOk;
  cameraManager.reset(new (std::nothrow) CameraManager);
  if (!cameraManager) return status::kAllocationFailed;
  // A manager whose open fails stays, unopened, and is not opened again.
  return cameraManager->open();
}

void AppContext::shutdownManagerIfUnused() noexcept {
  for (const DigitizerSlot& slot : digitizers) {
    if (slot.inUse) return;
  }
  cameraManager.reset();
}

}  // namespace vortane
