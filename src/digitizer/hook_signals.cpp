#include "digitizer/hook_signals.h"

namespace vortane {
namespace {

// The slot whose callback runs on this thread, or null outside callbacks.
thread_local const DigitizerSlot* tCallbackSlot = nullptr;

}  // namespace

bool insideHookCallback() noexcept { return tCallbackSlot != nullptr; }

bool insideCallbackOf(const DigitizerSlot& slot) noexcept { return tCallbackSlot == &slot; }

CallbackScope::CallbackScope(const DigitizerSlot& slot) noexcept { tCallbackSlot = &slot; }

CallbackScope::~CallbackScope() { tCallbackSlot = nullptr; }

}  // namespace vortane
