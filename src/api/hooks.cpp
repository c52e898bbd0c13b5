// IMdigHookFunction's registration and each digitizer's hook dispatch
// thread.
#include "api/hooks.h"

#include "api/app_context.h"
#include "api/context_registry.h"
#include "api/digitizer_setup.h"
#include "base/status.h"

namespace vortane {

int32_t registerHook(DigitizerSlot& slot, int32_t hookType, VtHookFunction callback, void* userData) noexcept {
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

namespace {

// A retired context this hook thread is to destroy after its callback.
thread_local AppContext* tContextToDestroy = nullptr;

}  // namespace

void destroyContextAfterCallback(AppContext* context) noexcept { tContextToDestroy = context; }

// Hook dispatch thread, one per allocated digitizer (H): waits for the
// quit event and the four hook events, lowest index first, and runs the
// pair's callback with hookIdleEvent reset around it. The pair is copied
// under hookLock after the event is taken up, so a callback removed in the
// meantime is not called. Ends with exit code 0 on quit; when a callback
// asked for the digitizer's release, the thread carries it out first. A
// thread that is to destroy the retired context after its callback does so
// and ends, carrying out its digitizer's pending release before.
uint32_t hookDispatchThread(void* argument) {
  DigitizerSlot& slot = *static_cast<DigitizerSlot*>(argument);
  const platform::Event* events[kHookEventCount];
  for (int i = 0; i < kHookEventCount; ++i) events[i] = &slot.hookEvents[i];
  for (;;) {
    const int index = platform::waitForAny(events, kHookEventCount, platform::kInfinite);
    if (index == kHookQuitEvent) {
      if (slot.releaseOnQuit.load()) slot.context->releaseFromHookThread(slot);
      return 0;  // after a release the slot, and perhaps the context, are gone
    }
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
    if (function != nullptr && type != 0) {
      const CallbackScope running(slot);
      function(type, slot.digitizerNumber, userData);
    }
    slot.hookIdleEvent.set();
    if (AppContext* context = tContextToDestroy) {
      // The destruction waits for a release handed to this very thread:
      // that one goes first.
      if (slot.releaseOnQuit.load()) {
        slot.context->releaseFromHookThread(slot);
      } else {
        slot.hookThreadDestroysContext.store(true);
      }
      // A free from another digitizer's callback may still hand this
      // thread its digitizer's release while the destruction waits.
      destroyRetiredContext(context, &slot);
      return 0;  // the slot went with the context
    }
  }
}

}  // namespace vortane
