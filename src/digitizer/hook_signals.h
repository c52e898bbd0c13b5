// The hook pairs of a digitizer, as the continuous grab signals them, and
// which thread runs a callback.
#pragma once

#include <cstdint>

#include "digitizer/digitizer_slot.h"

namespace vortane {

// Hook pair indices, each with its event hookEvents[pair + 1].
inline constexpr int kHookPairGrabStart = 0;
inline constexpr int kHookPairGrabEnd = 1;
inline constexpr int kHookPairFrameStart = 2;
inline constexpr int kHookPairFrameEnd = 3;

// The pair of a hook type (4, 3, 13, 5), or -1.
constexpr int hookPairOf(int32_t hookType) {
  switch (hookType) {
    case VT_HOOK_GRAB_START: return kHookPairGrabStart;
    case VT_HOOK_GRAB_END: return kHookPairGrabEnd;
    case VT_HOOK_FRAME_START: return kHookPairFrameStart;
    case VT_HOOK_FRAME_END: return kHookPairFrameEnd;
    default: return -1;
  }
}

// Signals the pair's event if the pair is active; called under hookLock.
inline void signalHookLocked(DigitizerSlot& slot, int pair) noexcept {
  if (slot.hookFunctions[pair] != nullptr && slot.hookTypes[pair] != 0) slot.hookEvents[pair + 1].set();
}

// Takes hookLock and signals the pair's event if the pair is active.
inline void signalHook(DigitizerSlot& slot, int pair) noexcept {
  platform::ScopedLock guard(slot.hookLock);
  signalHookLocked(slot, pair);
}

// Whether the calling thread is running a hook callback: such a thread never
// waits for a callback, nor for anything that may wait for one.
[[nodiscard]] bool insideHookCallback() noexcept;
// Whether the calling thread is running a callback of `slot`.
[[nodiscard]] bool insideCallbackOf(const DigitizerSlot& slot) noexcept;

// Marks the calling hook thread as running a callback of `slot` for its
// scope.
class [[nodiscard]] CallbackScope {
 public:
  explicit CallbackScope(const DigitizerSlot& slot) noexcept;
  ~CallbackScope();
  CallbackScope(const CallbackScope&) = delete;
  CallbackScope& operator=(const CallbackScope&) = delete;
};

}  // namespace vortane
