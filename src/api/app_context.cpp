#include "api/app_context.h"

#include <new>

#include "api/status.h"

namespace vortane {

std::atomic<AppContext*> gAppContext{nullptr};

AppContext::~AppContext() {
  for (int32_t d = 0; d < kDigitizerCount; ++d) freeDigitizer(d);
  cameraManager.reset();  // its destructor shuts the transport layer down
}

int32_t AppContext::checkDigitizer(int32_t digitizerId) const noexcept {
  if (digitizerId < 0 || digitizerId >= kDigitizerCount) return status::kInvalidArgument;
  const DigitizerSlot& slot = digitizers[digitizerId];
  // A digitizer whose callback freed it is already gone for every caller.
  if (!slot.inUse || slot.releaseAfterCallback.load()) return status::kWrongState;
  if (!cameraManager) return status::kNotInitialised;
  return status::kOk;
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
