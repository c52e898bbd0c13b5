/*
 * Admits calls to digitizers through one atomic word each, and manages the lifetime of the camera
 * manager and band pool they share. A DigitizerCall counts itself in at the gate before it looks
 * at the slot, and its destructor counts it out. The shared objects are made on demand and dropped
 * once no slot is in use.
 */
#include "api/app_context.h"

#include <new>

#include "base/status.h"
#include "grab/frame_pipeline.h"

namespace vortane {

AppContext::AppContext() noexcept { (void)platform::CriticalSection::create(lifecycleLock); }

AppContext::~AppContext() {
  for (int32_t d = 0; d < kDigitizerCount; ++d) freeDigitizer(d);
  bandPool.reset();
  cameraManager.reset();  // its destructor shuts the transport layer down
}

int32_t AppContext::enterDigitizer(int32_t digitizerId) noexcept {
  if (digitizerId < 0 || digitizerId >= kDigitizerCount) return status::kInvalidArgument;
  std::atomic<uint32_t>& gate = gates[digitizerId];
  uint32_t state = gate.load();
  do {
    // A failed exchange reloads state, so the open bit is tested again before each attempt and no
    // call is counted in after the gate shuts. An open, idle gate is 3; one call makes it 7, and
    // leaving restores 3.
    if ((state & kGateOpen) == 0) return status::kWrongState;
  } while (!gate.compare_exchange_weak(state, state + kGateCall));
  return status::kOk;
}

void AppContext::leaveDigitizer(int32_t digitizerId) noexcept { gates[digitizerId].fetch_sub(kGateCall); }

int32_t AppContext::checkDigitizer(int32_t digitizerId) const noexcept {
  if (digitizerId < 0 || digitizerId >= kDigitizerCount) return status::kInvalidArgument;
  if (!digitizers[digitizerId].inUse) return status::kWrongState;
  if (!cameraManager) return status::kNotInitialised;
  return status::kOk;
}

DigitizerCall::DigitizerCall(AppContext& context, int32_t digitizerId) noexcept
    : context_(context), digitizerId_(digitizerId) {
  status_ = context_.enterDigitizer(digitizerId);
  // Kept apart from status_: a call that passes the gate but fails the check below must still
  // leave it.
  entered_ = status_ == status::kOk;
  if (entered_) status_ = context_.checkDigitizer(digitizerId);
}

DigitizerCall::~DigitizerCall() {
  if (entered_) context_.leaveDigitizer(digitizerId_);
}

int32_t AppContext::ensureCameraManager() noexcept {
  if (cameraManager) return status::kOk;
  cameraManager.reset(new (std::nothrow) CameraManager);
  if (!cameraManager) return status::kAllocationFailed;
  // A manager whose open fails stays, unopened, and is not opened again.
  return cameraManager->open();
}

RowBandPool* AppContext::bandPoolFor(int32_t frameSize) noexcept {
  if (!gainsFromBands(frameSize)) return nullptr;
  // A pool that could not be made stays null, so the next call that needs one tries again.
  if (!bandPool) {
    const int32_t workers = RowBandPool::spareProcessors();
    if (workers > 0) bandPool = RowBandPool::create(workers);
  }
  return bandPool.get();
}

void AppContext::shutdownSharedIfUnused() noexcept {
  for (const DigitizerSlot& slot : digitizers) {
    if (slot.inUse) return;
  }
  bandPool.reset();
  cameraManager.reset();
}

}  // namespace vortane
