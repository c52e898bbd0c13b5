// IMdigHookFunction and each digitizer's hook dispatch thread.
#include "api/hooks.h"

#include "api/app_context.h"
#include "api/digitizer_setup.h"
#include "api/status.h"

namespace vortane {

int32_t AppContext::hookFunction(int32_t digitizerId, int32_t hookType, VtHookFunction callback,
                                 void* userData) noexcept {
  const int32_t check = checkDigitizer(digitizerId);
  if (check != status::kOk) return check;
  DigitizerSlot& slot = digitizers[digitizerId];
  platform::ScopedLock guard(slot.hookLock);
  if ((hookType & VT_HOOK_REMOVE) != 0) {
    const int pair = hookPairOf(hookType & ~VT_HOOK_REMOVE);
    if (pair < 0 || slot.hookFunctions[pair] != callback || slot.hookUserData[pair] != userData) {
      return status::kInvalidArgument;
    }
    slot.hookFunctions[pair] = nullptr;
    slot.hookUserData[pair] = nullptr;
    return status::kOk;
  }
  const int pair = hookPairOf(hookType);
  if (pair < 0) return status::kInvalidArgument;
  slot.hookTypes[pair] = hookType;
  slot.hookFunctions[pair] = callback;
  slot.hookUserData[pair] = userData;
  return status::kOk;
}

// Hook dispatch thread, one per allocated digitizer (H): waits for the
// quit event and the four hook events, lowest index first, and runs the
// pair's callback with hookIdleEvent reset around it. The pair is copied
// under hookLock after the event is taken up, so a callback removed in the
// meantime is not called. Ends with exit code 0 on quit, or after releasing
// its own digitizer when a callback freed it.
uint32_t hookDispatchThread(void* argument) {
  DigitizerSlot& slot = *static_cast<DigitizerSlot*>(argument);
  const platform::Event* events[kHookEventCount];
  for (int i = 0; i < kHookEventCount; ++i) events[i] = &slot.hookEvents[i];
  for (;;) {
    const int index = platform::waitForAny(events, kHookEventCount, platform::kInfinite);
    if (index == kHookQuitEvent) return 0;
    if (index < 1) continue;
    const int pair = index - 1;
    slot.hookIdleEvent.reset();
    slot.hookEvents[index].reset();
    int32_t type = 0;
    VtHookFunction function = nullptr;
    void* userData = nullptr;
    {
      platform::ScopedLock guard(slot.hookLock);
      type = slot.hookTypes[pair];
      function = slot.hookFunctions[pair];
      userData = slot.hookUserData[pair];
    }
    if (function != nullptr && type != 0) function(type, slot.digitizerNumber, userData);
    slot.hookIdleEvent.set();
    if (slot.context->isReleasePending(slot)) {
      slot.context->releaseFromHookThread(slot);
      return 0;  // the slot, and perhaps the context, are gone
    }
  }
}

void AppContext::releaseFromHookThread(DigitizerSlot& slot) noexcept {
  const int32_t digitizerNumber = slot.digitizerNumber;
  {
    platform::ScopedLock guard(lifecycleLock);
    // The callback has returned and hookIdleEvent is set, so a grab that
    // waits for it ends now; the halt joins it. The hook thread is this
    // thread: its handle is closed with the slot.
    joinGrab(slot);
    releaseDigitizerResources(slot);
    shutdownManagerIfUnused();
    releasePending[digitizerNumber].store(false);
  }
  if (destroyingDigitizer.load() == digitizerNumber) {
    // The context goes once the releases pending on other hook threads have
    // ended.
    while (pendingReleases.load() > 1) platform::sleepMs(1);
    delete this;
    return;
  }
  pendingReleases.fetch_sub(1);  // the last touch of the context
}

}  // namespace vortane
